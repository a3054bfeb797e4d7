# 1,000 status requests through the data-model scheduler to the printer
# simulator (one printer, then ten), side by side with bare libcurl GETs of
# the same document in the same run.
find_package(CURL REQUIRED)
steward_executable(bench_tova
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tova/TOVABench.cpp
  DEPS tova tova_testing printer_simulator CURL::libcurl
)
