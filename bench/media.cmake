# The camera on GStreamer against gst-launch-1.0 with the same source:
# preview frames per second and processor time per frame, and shutter to
# JPEG bytes.
steward_executable(bench_camera
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/media/CameraBench.cpp
  DEPS platform_media platform_foundation)
