# Scanned page previews: a 300-dpi and a 600-dpi letter page read and
# scaled to a 1024 x 1366 preview as the scan screen makes it, against
# `djpeg -scale 1/4` on the same file (djpeg must be installed).
steward_executable(bench_scan_preview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_preview/ScanPreviewBench.cpp
  DEPS scanning capture platform_graphics platform_foundation)
