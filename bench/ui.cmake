# The user-interface toolkit: a 200-row grouped table screen laid out and
# drawn at phone size, and incremental constraint solving.
steward_executable(bench_ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp
  DEPS platform_ui)

# A 1,000-row table flung with momentum: layout and drawing per frame of
# the glide.
steward_executable(bench_ui_fling
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_fling_bench.cpp
  DEPS platform_ui)

# The pull-to-refresh list and the search display over 1,000 rows: layout
# and drawing per frame while pulling and while filtering as typed.
steward_executable(bench_ui_refresh
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_refresh_bench.cpp
  DEPS ui)
