# A 10,000-entry Drive folder listed in pages of 1,000 through the Drive
# client (every page fetched, decoded and merged) against curl fetching the
# same ten pages, and a 1 GiB download against curl -L -o, from the same
# simulator (in a child process).
steward_executable(bench_cloud_drive_transfer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_drive_transfer.cpp
  DEPS platform_cloud_google cloud_drive_simulator
)
