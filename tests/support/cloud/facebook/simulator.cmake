# The Facebook Graph API on the cloud simulator core.
steward_library(cloud_facebook_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FacebookSimulator.cpp
  PUBLIC_DEPS cloud_service_simulator
  PRIVATE_DEPS platform_foundation
)
