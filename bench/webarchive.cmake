# Web-page archiving of a page of 100 images from nginx on loopback: on the
# WebKit engine, archiving it and printing the archived copy against the
# engine's direct print of the live page (and the DOM iterator's cost per
# call); for context, rebuilding the page folder against wget -p. Starts
# its own Xvfb without a display.
steward_executable(bench_webarchive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webarchive/PageArchivingBench.cpp
  DEPS printservice_webarchive printservice_webarchive_testing printservice_web platform_ui_webkit_testing
)
target_compile_definitions(bench_webarchive PRIVATE STEWARD_XVFB_FIXTURE="${CMAKE_SOURCE_DIR}/platform/ui/testing/xvfb-fixture.sh")
