# Web-page archiving: a page of 100 images from nginx on loopback, against
# wget fetching the same page with its requisites.
steward_executable(bench_webarchive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webarchive/PageArchivingBench.cpp
  DEPS printservice_webarchive printservice_webarchive_testing
)
