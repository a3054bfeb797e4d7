# Keyed XML decoding against a bare libxml2 parse of the same bytes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CORE_LIBXML REQUIRED IMPORTED_TARGET libxml-2.0)
steward_executable(bench_core_xml
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_xml.cpp
  DEPS core PkgConfig::BENCH_CORE_LIBXML
)
