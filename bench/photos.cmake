# Photo library: a walk of the whole library (albums and their photos)
# against reading the photos' dates with libexif alone.
pkg_check_modules(BENCH_LIBEXIF REQUIRED IMPORTED_TARGET libexif)
steward_executable(bench_photos_walk
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/photos/PhotoLibraryWalkBench.cpp
  DEPS documents_storage photos_testing platform_ui PkgConfig::BENCH_LIBEXIF
)
