# The raster driver kit: whole-page pipelines, compressors and halftoning,
# side by side with zlib and Ghostscript.
find_package(ZLIB REQUIRED)
steward_executable(bench_trux
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trux/TRUXBench.cpp
  DEPS trux_kit ZLIB::ZLIB
)
