# The Dropbox service: account information, metadata with listings, search,
# downloads and uploads over an account in memory, on the common core.
steward_library(dropbox_simulator
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DropboxSimulator.cpp
  PUBLIC_DEPS cloud_service_simulator
)
