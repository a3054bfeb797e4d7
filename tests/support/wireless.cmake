# A test tool: the wireless set-up's network choice and connecting stages
# hosted in a window over a simulated set-up printer (the window walk
# drives it, tests/walk/).
steward_executable(steward-wireless-setup-host
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wireless-setup-host/main.cpp
  DEPS setup_wireless printer_simulator app_shell ui core platform_ui_host
)

# A test tool: the simulated set-up printer as a program of its own, served
# in the private service-discovery namespace by
# tests/support/wireless-setup-window.sh.
steward_executable(steward-wireless-setup-printer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wireless-setup-printer/main.cpp
  DEPS printer_simulator platform_net_testing
)
