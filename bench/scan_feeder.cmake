# A 100-sheet feeder scan held in the scan task's preview: the peak
# resident memory of the run beside the pages' total file size and the
# size of 100 fully decoded pages.
steward_executable(bench_scan_feeder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_feeder/ScanFeederMemoryBench.cpp
  DEPS scanning_task scanning_screens_testing scanning_testing devices_testing printer_simulator
    platform_graphics platform_foundation platform_ui)
