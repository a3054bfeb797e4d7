# The onboarding web service's simulator (tests/support/onboarding-simulator).
steward_library(onboarding_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding-simulator/OnboardingSimulator.cpp
  PUBLIC_DEPS printer_simulator platform_foundation
)

# A test tool: one set-up session hosted in a window over the simulator
# (the window walk drives it, tests/walk/).
steward_executable(steward-onboarding-host
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/onboarding-host/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/onboarding-host/OnboardingHostScreen.cpp
  DEPS onboarding onboarding_testing onboarding_simulator app_shell ui core platform_ui_webkit platform_ui_web platform_ui_host
)
