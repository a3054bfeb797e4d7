# A quarter turn of a 12-MP JPEG file (decode, turn, encode) against
# jpegtran's lossless turn: time and peak resident memory of each side.
steward_executable(bench_capture_rotation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture/RotationBench.cpp
  DEPS capture)
# The boundary screen's Next to page (and photo to page) on a 3264 x 2448
# photo of a page, against the kernel facade alone on the same photo:
# time, processor time and peak memory, rounds taking turns.
steward_executable(bench_capture_next_to_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture/NextToPageBench.cpp
  DEPS capture_screens capture quadrix_kernel quadrix_kernel_testing platform_ui platform_graphics platform_foundation)
