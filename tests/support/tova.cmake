# The printer simulator: the printers' XML data model over HTTP on loopback,
# serving the documents of resources/VirtualPrinter.
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PRINTER_SIMULATOR_DEPS REQUIRED IMPORTED_TARGET libxml-2.0)
steward_library(printer_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printer-simulator/PrinterSimulator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/printer-simulator/WirelessSetupPrinter.cpp
  PRIVATE_DEPS OpenSSL::SSL OpenSSL::Crypto PkgConfig::PRINTER_SIMULATOR_DEPS
)
target_compile_definitions(printer_simulator PRIVATE STEWARD_SOURCE_TREE="${CMAKE_SOURCE_DIR}")

find_package(CURL REQUIRED)
steward_test(printer_simulator_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printer-simulator/PrinterSimulator_test.cpp
  DEPS printer_simulator CURL::libcurl
)

# The simulator's web firmware update check through the data-model client.
steward_test(printer_simulator_firmware_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printer-simulator/FirmwareUpdateCheck_test.cpp
  DEPS tova tova_testing printer_simulator
)
