# Cloud print resources decoded and encoded against a bare libxml2 parse of
# the same bytes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CLOUDPRINT_LIBXML REQUIRED IMPORTED_TARGET libxml-2.0)
steward_executable(bench_cloudprint_resources
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudprint_resources.cpp
  DEPS cloudprint PkgConfig::BENCH_CLOUDPRINT_LIBXML
)

# Status requests of a scrolled job history against the refresh floor.
steward_executable(bench_cloudprint_history
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudprint_history.cpp
  DEPS cloudprint cloud_print_simulator
)

# A 200 MB upload and download through the service manager against curl on
# the same simulator.
steward_executable(bench_cloudprint_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudprint_transfer.cpp
  DEPS cloudprint cloud_print_simulator
)

# Requests and processor time of one browse cycle over 200 registered cloud
# printers against the floor of one resolution chain per printer.
steward_executable(bench_cloudprint_favorites
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudprint_favorites.cpp
  DEPS cloudprint cloud_print_simulator
)

# A 100-page PDF from submission to the service's acceptance through the
# cloud print job, against curl sending the same requests to the same
# simulator.
steward_executable(bench_cloudprint_job
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudprint_job.cpp
  DEPS cloudprint cloud_print_simulator
)

# A 48-megapixel JPEG to the one-page PDF of a cloud printer's photo
# against img2pdf on the same file (time, size, the JPEG embedded as it is).
steward_executable(bench_cloudprint_image
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloudprint_image.cpp
  DEPS cloudprint platform_photos
)
