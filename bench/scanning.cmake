# Scanning: a 50 MB eSCL page to its page file against curl (nginx serving
# the page in front of the printer simulator), the same page as a DIME
# attachment against curl posting the same request (the WS-Scan simulator),
# and 20 pages at 300 dpi into one PDF against img2pdf (time and file
# size). Each prints both sides and the ratio in one run; curl, nginx and
# img2pdf must be installed.
steward_executable(bench_scanning_escl_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scanning/ESCLPageBench.cpp
  DEPS scanning scanning_testing devices_testing printer_simulator platform_net_testing)
steward_executable(bench_scanning_dime_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scanning/DIMEPageBench.cpp
  DEPS scanning scanning_soap wsscan_simulator)
steward_executable(bench_scanning_pdf
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scanning/ScanPDFBench.cpp
  DEPS scanning devices)
