# A 100 MiB Evernote note through the note store against md5sum and curl -T
# of the same bytes on the same simulator.
steward_executable(bench_cloud_evernote
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_evernote.cpp
  DEPS platform_cloud_evernote evernote_simulator
)
