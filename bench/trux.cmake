# The raster driver kit: whole-page pipelines, compressors and halftoning,
# side by side with zlib and Ghostscript.
find_package(ZLIB REQUIRED)
steward_executable(bench_trux
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trux/TRUXBench.cpp
  DEPS trux_kit ZLIB::ZLIB
)
# The raster print path end to end (a 12 MP photo on 4x6, a 20-page PDF) to
# a loopback raw listener: pages per minute and peak memory; the PDF's
# rasterisation alone against pdftoppm at the printer's resolution.
steward_executable(bench_trux_print
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trux/RasterPrintBench.cpp
  DEPS trux_print printservice_stream_testing platform_net_testing
)
