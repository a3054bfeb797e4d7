# A quarter turn of a 12-MP JPEG file (decode, turn, encode) against
# jpegtran's lossless turn: time and peak resident memory of each side.
steward_executable(bench_capture_rotation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture/RotationBench.cpp
  DEPS capture)
