# The device model: discovery churn of 200 printers (time to settle, peak
# memory) and status polling of 50 devices (processor time per poll).
steward_executable(bench_devices
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/devices/DevicesBench.cpp
  DEPS devices devices_testing tova_holders printer_simulator
)
