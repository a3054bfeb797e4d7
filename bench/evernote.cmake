# A note of 100 MiB uploaded to the Evernote simulator through the
# one-note upload (notebook, title, MD5, ENML, the note store's request),
# against md5sum of the file plus curl -T of its bytes to the same
# simulator, with the longest stall of the main loop while ours runs.
steward_executable(bench_evernote_note
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/evernote_note.cpp
  DEPS cloud_storage_evernote evernote_simulator documents_testing platform_net_testing
)
# Evernote: a new note's unique title among 10,000 notes, 100 taken, against
# a one-pass pick.
steward_executable(bench_evernote_unique_title
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud/EvernoteUniqueTitleBench.cpp
  DEPS cloud_storage_evernote
)
