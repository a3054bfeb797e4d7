# The iCloud service played locally for the documents storage's tests.
steward_library(documents_testing
  SOURCES UbiquitySimulator.cpp
  PUBLIC_DEPS platform_files platform_foundation
)
