# Box's API on the cloud simulator core.
steward_library(box_service_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BoxSimulator.cpp
  PUBLIC_DEPS cloud_service_simulator
  PRIVATE_DEPS platform_foundation
)
