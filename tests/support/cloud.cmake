# The cloud service simulators: the common core (OAuth 2 sign-in form,
# token, refresh, revocation, bearer-checked routes, faults, log) on the
# printer simulator's HTTPS server; each service's simulator in a folder
# of its own under cloud/, with a "simulator.cmake" of its own that this
# file includes.
find_package(OpenSSL REQUIRED)
steward_library(cloud_service_simulator
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cloud/CloudServiceSimulator.cpp
  PUBLIC_DEPS printer_simulator
  PRIVATE_DEPS cloud_print_simulator platform_foundation OpenSSL::Crypto
)

file(GLOB STEWARD_CLOUD_SIMULATORS ${CMAKE_CURRENT_LIST_DIR}/cloud/*/simulator.cmake)
list(SORT STEWARD_CLOUD_SIMULATORS)
foreach(simulator IN LISTS STEWARD_CLOUD_SIMULATORS)
  include(${simulator})
endforeach()
