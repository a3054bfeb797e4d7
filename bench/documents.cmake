# Documents storage: folder refresh against find, shared-folder creation in
# small and large folders, merging against rsync, event delay against
# inotifywait.
steward_executable(bench_documents_refresh
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/FolderRefreshBench.cpp
  DEPS documents_storage
)
steward_executable(bench_documents_shared_create
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/SharedCreateBench.cpp
  DEPS documents_storage
)
steward_executable(bench_documents_merge
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/MergeBench.cpp
  DEPS documents_storage
)
steward_executable(bench_documents_event_delay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/EventDelayBench.cpp
  DEPS documents_storage
)
# Thumbnails of 12 MP JPEGs against vipsthumbnail; idle CPU of a watched
# 100,000-entry tree, kernel monitors against the five-second walk.
steward_executable(bench_documents_thumbnails
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/ThumbnailBench.cpp
  DEPS documents_storage
)
steward_executable(bench_documents_idle_watch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/IdleWatchBench.cpp
  DEPS documents_storage platform_files
)
# The document list: search of a 100,000-entry tree against find -iname;
# first frame and scroll frames of a 10,000-entry folder against 16.7 ms.
steward_executable(bench_documents_search
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/SearchBench.cpp
  DEPS documents_storage
)
steward_executable(bench_documents_list_frames
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/ListFramesBench.cpp
  DEPS documents_screens documents_storage platform_ui
)
# The stored document viewer: page 1 of a 1,000-page PDF against pdftoppm
# at the same width, and the peak memory scrolling through every page.
steward_executable(bench_documents_viewer_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/ViewerPagesBench.cpp
  DEPS documents_screens documents_storage platform_ui
)
# E-mail: 200 MB of attachments written as the Outbox message against mpack,
# with the peak memory of each.
steward_executable(bench_documents_mail_attachments
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents/MailAttachmentsBench.cpp
  DEPS documents_screens documents_storage platform_ui
)
