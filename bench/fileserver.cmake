# The WebDAV server against nginx's dav modules and Apache's mod_dav on
# loopback: large and small transfers, PROPFIND of a large folder, peak
# memory, 100 clients at once, and the run loop's longest stall.
steward_executable(bench_fileserver_webdav
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fileserver/WebDAVBenchServers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fileserver/WebDAVServerBench.cpp
  DEPS fileserver_server platform_net_testing
)
