# Run-loop performs and timers against the same done directly with GLib.
# (platform/'s PkgConfig::GLIB is not visible in this folder.)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::BENCH_FOUNDATION_GLIB)
  pkg_check_modules(BENCH_FOUNDATION_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
endif()
steward_executable(bench_foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_bench.cpp
  DEPS platform_foundation benchmark::benchmark PkgConfig::BENCH_FOUNDATION_GLIB)
