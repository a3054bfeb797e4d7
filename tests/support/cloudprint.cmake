# The cloud print service: its XML resources, jobs, printers and the
# account's tokens on the printer simulator's HTTPS server.
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(CLOUD_PRINT_SIMULATOR_DEPS REQUIRED IMPORTED_TARGET libxml-2.0)
steward_library(cloud_print_simulator
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cloud-print-simulator/CloudPrintSimulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cloud-print-simulator/OAuthWire.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cloud-print-simulator/AccountTokenSimulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cloud-print-simulator/AccountPortalSimulator.cpp
  PUBLIC_DEPS printer_simulator
  PRIVATE_DEPS PkgConfig::CLOUD_PRINT_SIMULATOR_DEPS OpenSSL::Crypto
)

# A test tool: the application's account in a given state, every endpoint
# on a refused loopback port (the window walk uses it, tests/walk/).
steward_executable(steward-cloudprint-account
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud-print-simulator/account-state/main.cpp
  DEPS cloudprint platform_foundation
)

# A test tool: the token service and the cloud print service on loopback,
# with a few jobs, and the account portal, for the window walk's sign-ins
# (tests/walk/).
steward_executable(steward-cloud-print-service
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud-print-simulator/service-tool/main.cpp
  DEPS cloud_print_simulator cloudprint platform_foundation
)
