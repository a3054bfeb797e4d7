# A printer report from Print to its job request reaching the printer
# simulator, side by side with libcurl sending the same requests (discovery
# tree, internal print capability, the POST) in the same run.
find_package(CURL REQUIRED)
steward_executable(bench_tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/ReportJobBench.cpp
  DEPS tools printer_simulator CURL::libcurl
)

# A printer web page from its row chosen in the advanced settings to the
# page saying it loaded (authentication check, pinned certificate, WebKit
# load), side by side with the engine alone loading the same page
# unchecked. Starts its own Xvfb without a display.
steward_executable(bench_tools_web_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools/WebPageBench.cpp
  DEPS tools printer_simulator platform_ui_webkit_testing
)
target_compile_definitions(bench_tools_web_page PRIVATE STEWARD_XVFB_FIXTURE="${CMAKE_SOURCE_DIR}/platform/ui/testing/xvfb-fixture.sh")
