# The onboarding web service's simulator (tests/support/onboarding-simulator).
steward_library(onboarding_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding-simulator/OnboardingSimulator.cpp
  PUBLIC_DEPS printer_simulator platform_foundation
)
