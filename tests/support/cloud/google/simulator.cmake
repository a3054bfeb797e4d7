# The Google Drive service: files, folders, Google's own documents, paged
# lists, the 303 of a download, exports and resumable uploads.
steward_library(cloud_drive_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriveSimulator.cpp
  PUBLIC_DEPS cloud_service_simulator
  PRIVATE_DEPS platform_foundation
)
