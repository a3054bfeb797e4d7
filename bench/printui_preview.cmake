# Photo preview on paper: a 12-MP JPEG decoded and scaled to the preview's
# size as the preview does it, against `djpeg -scale 1/4` on the same file;
# and the longest stall of the main run loop while the pages of a
# multi-photo run read their full-resolution photos.
steward_executable(bench_printui_preview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printui_preview/PreviewBench.cpp
  DEPS printui_preview
)
