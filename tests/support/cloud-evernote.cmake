# The Evernote service (OAuth 1.0 sign-in, user and note store) on the
# printer simulator's HTTPS server.
find_package(OpenSSL REQUIRED)
steward_library(evernote_simulator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud/evernote/EvernoteSimulator.cpp
  PUBLIC_DEPS printer_simulator
  PRIVATE_DEPS cloud_print_simulator platform_foundation OpenSSL::Crypto
)
