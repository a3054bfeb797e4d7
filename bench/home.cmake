# The home screen: cold start to its first frame on the demo printer,
# against a bare toolkit window started the same way.
steward_executable(steward-home-first-frame
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/home/HomeFirstFrame.cpp
  DEPS app_home tova_holders)

steward_executable(bench_home_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/home/HomeStartBench.cpp
  DEPS platform_foundation)
target_compile_definitions(bench_home_start PRIVATE
  STEWARD_HOME_FIRST_FRAME="$<TARGET_FILE:steward-home-first-frame>"
  STEWARD_UI_DEMO="$<TARGET_FILE:steward-ui-demo>")
# Both programs are built with the benchmark (the compile-only check links
# nothing, so it leaves them out).
if(NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "check-compile")
  add_dependencies(bench_home_start steward-home-first-frame steward-ui-demo)
endif()
