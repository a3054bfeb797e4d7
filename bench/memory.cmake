# Memory given back after use: the home screen on the demo printer, then
# scans through the scan task and prints through the job processors; the
# resident memory idle, at the peak and after, with the ratio after / idle.
steward_executable(bench_memory_after_use
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory/MemoryAfterUseBench.cpp
  DEPS app_home tova_holders scanning_task scanning_screens_testing printui_jobs printui_testing documents_storage
    photos_testing platform_graphics platform_foundation platform_ui)
