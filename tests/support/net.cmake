# Peers for networking tests: child processes, free loopback ports, nginx
# and lighttpd on loopback, Apache's mod_dav, and the private
# service-discovery daemon.
find_package(OpenSSL REQUIRED)
steward_library(platform_net_testing
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ApacheDAVServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServiceDiscoveryFixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnmpAgent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebServers.cpp
  PUBLIC_DEPS platform_foundation platform_net
  PRIVATE_DEPS OpenSSL::Crypto
)
