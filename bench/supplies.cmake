# Supplies: a ConsumableConfigDyn of 4 and of 64 cartridges into cartridge
# records, side by side with xmllint --stream reading the same body.
steward_executable(bench_supplies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/supplies/SuppliesBench.cpp
  DEPS supplies_consumables tova
)
