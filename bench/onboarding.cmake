# The onboarding client against its simulator: the action loop beside one
# curl process sending the same requests, reading a large actions answer
# beside the JSON library alone (and jq), and a refused service beside
# curl's own retries.
steward_executable(bench_onboarding
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/onboarding/OnboardingBench.cpp
  DEPS onboarding onboarding_simulator
)
