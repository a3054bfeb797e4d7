# Cloud services: Box's free upload name in a 10,000-name root against a
# one-pass pick.
steward_executable(bench_cloud_box_free_name
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud/BoxFreeNameBench.cpp
  DEPS cloud_storage_box
)
# Box: a 1 GiB download through the Box client against curl -o on the same
# simulator (in a child process).
steward_executable(bench_cloud_box_download
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud/BoxDownloadBench.cpp
  DEPS platform_cloud_box box_service_simulator
)
