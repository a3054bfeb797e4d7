# The scan screens: the pages strip dragged with auto-scroll over 200
# pages against the frame budget; the crop card's minimum selection
# against libjpeg-turbo reading the page's header; saving 50 pages as a
# folder of pictures against cp and mv.
steward_executable(bench_scan_strip_drag
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_screens/ScanStripDragBench.cpp
  DEPS scanning_pages platform_ui platform_graphics platform_foundation)

find_package(JPEG REQUIRED)
steward_executable(bench_scan_min_size
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_screens/ScanMinSizeBench.cpp
  DEPS scanning_pages platform_ui platform_graphics platform_foundation JPEG::JPEG)

steward_executable(bench_scan_save_images
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_screens/ScanSaveImagesBench.cpp
  DEPS scanning_task scanning_screens_testing platform_ui platform_graphics platform_foundation)
