# A 1 GiB temporary copy (time against std::filesystem::copy_file, peak
# resident memory).
steward_executable(bench_core_tempcopy
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/core/TemporaryCopyBench.cpp
  DEPS core
)
