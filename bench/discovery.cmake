# SNMP answers and IPP Get-Printer-Attributes answers (fixtures taken from
# snmpd and ippeveprinter) decoded by the discovery codecs; the IPP decoding
# side by side with libcups's ippRead on the same bytes. libcups is used
# here only (Debian's libcups2-dev ships no pkg-config file).
find_library(BENCH_DISCOVERY_CUPS_LIBRARY cups)
find_path(BENCH_DISCOVERY_CUPS_INCLUDE cups/ipp.h)
if(BENCH_DISCOVERY_CUPS_LIBRARY AND BENCH_DISCOVERY_CUPS_INCLUDE)
  steward_executable(bench_discovery
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/discovery/DiscoveryBench.cpp
    DEPS discovery ${BENCH_DISCOVERY_CUPS_LIBRARY})
  target_include_directories(bench_discovery SYSTEM PRIVATE ${BENCH_DISCOVERY_CUPS_INCLUDE})
  target_compile_definitions(bench_discovery PRIVATE
    DISCOVERY_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures/discovery")
else()
  message(STATUS "bench_discovery not built: libcups not found")
endif()
