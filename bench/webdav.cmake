# The WebDAV client's multistatus decoder on a 10,000-entry listing of
# Apache's mod_dav, against xmllint reading the same bytes.
steward_executable(bench_webdav_multistatus
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/webdav_multistatus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fileserver/WebDAVBenchServers.cpp
  DEPS cloud_storage_webdav fileserver_server platform_net_testing
)

# The WebDAV client's download, upload (with its listing and temporary
# copy) and name choice, against curl and a std::unordered_set, on the same
# Apache mod_dav in one run.
steward_executable(bench_webdav_operations
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webdav_operations.cpp
  DEPS cloud_storage_webdav platform_net_testing
)

# Listing a 10,000-file folder on Apache's mod_dav through the WebDAV
# client, against `rclone lsf` of the same folder.
steward_executable(bench_webdav_client_listing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webdav_client_listing.cpp
  DEPS cloud_storage_webdav platform_net_testing
)
