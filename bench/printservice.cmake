# Model information: lookups of 10,000 names no model matches, against a
# plain linear scan of the same table with the same compiled expressions.
steward_executable(bench_printservice_model_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printservice/ModelInfoLookupBench.cpp
  DEPS printservice
)
