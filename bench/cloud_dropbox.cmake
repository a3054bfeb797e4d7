# Dropbox: the free name of an upload against a one-pass pick; a 10,000-entry
# folder listing and a 1 GiB download through the REST client against curl
# on the same simulator.
steward_executable(bench_dropbox_free_name
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_dropbox/FreeNameBench.cpp
  DEPS cloud_storage_dropbox
)
steward_executable(bench_dropbox_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_dropbox/TransferBench.cpp
  DEPS platform_cloud_dropbox dropbox_simulator
)
