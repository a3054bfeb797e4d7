# Web pages on the WebKitGTK engine: the web-view spool generator on 20- and
# 200-page articles (A4, Letter, a tiled background) and the presentation
# generator on 30 slides, each against the engine's direct print to PDF of
# the same loaded page. Starts its own Xvfb without a display.
steward_executable(bench_web_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webpages/WebPagesBench.cpp
  DEPS printservice_web platform_ui_webkit_testing
)
target_compile_definitions(bench_web_pages PRIVATE STEWARD_XVFB_FIXTURE="${CMAKE_SOURCE_DIR}/platform/ui/testing/xvfb-fixture.sh")
