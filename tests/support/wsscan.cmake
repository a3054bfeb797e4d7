# The WS-Scan simulator: a scanner's SOAP endpoint (HTTP/1.1 POST on port
# 8289 of a loopback address of its own) with canned SOAP 1.1 and 1.2
# replies, faults and DIME messages it writes byte by byte itself.
steward_library(wsscan_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wsscan-simulator/WSScanSimulator.cpp
)
