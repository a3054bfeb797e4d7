# Supplies: a ConsumableConfigDyn of 4 and of 64 cartridges into cartridge
# records, side by side with xmllint --stream reading the same body.
steward_executable(bench_supplies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/supplies/SuppliesBench.cpp
  DEPS supplies_consumables tova
)

# A status update of 500 alerts in the notifications controller (carrying
# the opened marks), side by side with the decode of that alerts document.
steward_executable(bench_notifications
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/supplies/NotificationsBench.cpp
  DEPS supplies_notifications tova_holders
)

# The supplies screen from appearing to drawn on the printer simulator,
# side by side with a bare libcurl GET of the same consumables document.
find_package(CURL REQUIRED)
steward_executable(bench_supplies_screen
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/supplies/SuppliesScreenBench.cpp
  DEPS supplies_screens tova_holders printer_simulator platform_ui_host CURL::libcurl
)

# The shop-for-supplies ticket from the printer simulator, against curl
# fetching the tree and then the five documents with --parallel; the
# ticket's reader on a 5 MB ConsumableConfigDyn, against xmllint --stream.
steward_executable(bench_shop_for_supplies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/supplies/ShopForSuppliesBench.cpp
  DEPS supplies_shopping tova printer_simulator
)
