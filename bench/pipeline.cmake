# The imaging pipeline kit: JPEG decoding and encoding beside djpeg and
# cjpeg, T.6 coding beside libtiff's Group 4 coder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
steward_executable(bench_pipeline
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeline/PipelineBench.cpp
  DEPS imaging_pipeline PkgConfig::BENCH_TIFF
)
