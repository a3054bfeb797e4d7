# A printer report from Print to its job request reaching the printer
# simulator, side by side with libcurl sending the same requests (discovery
# tree, internal print capability, the POST) in the same run.
find_package(CURL REQUIRED)
steward_executable(bench_tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/ReportJobBench.cpp
  DEPS tools printer_simulator CURL::libcurl
)
