# The wireless set-up: WifiNetworks documents of 200 and 1,000 networks
# decoded, against libxml2's streaming reader (xmllint --stream) on the
# same body in the same run.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_SETUP_XML REQUIRED IMPORTED_TARGET libxml-2.0)
steward_executable(bench_setup_wifi_networks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup/WifiNetworksBench.cpp
  DEPS tova printer_simulator PkgConfig::BENCH_SETUP_XML
)

# The wizard's connection series under the held test clock against the
# simulated set-up printer, against bare libcurl sending the same requests
# to a set-up printer in the same state (STEWARD_BENCH_SIDE=ours|reference|
# warmup runs one side, or neither, for whole-process instruction counts).
find_package(CURL REQUIRED)
steward_executable(bench_setup_connection_series
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup/ConnectionSeriesBench.cpp
  DEPS setup_wireless printer_simulator CURL::libcurl
)

# The network list's row-by-row merge of 1,000 shuffled networks against a
# plain reload of the same list, in the same run.
steward_executable(bench_setup_network_list_merge
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup/NetworkListMergeBench.cpp
  DEPS setup_wireless platform_ui
)

# The onboarding step's printer side: the printer facts' nine reads, and
# 100 runs each of the web-services and usage-data operations under the
# test clock, each beside libcurl sending the same requests in the same run.
steward_executable(bench_setup_onboarding
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup/OnboardingPrinterBench.cpp
  DEPS setup_onboarding printer_simulator CURL::libcurl
)
