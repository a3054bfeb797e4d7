# Photo libraries made at run time for the photo library's tests.
pkg_check_modules(FIXTURE_LIBEXIF REQUIRED IMPORTED_TARGET libexif)
steward_library(photos_testing
  SOURCES PhotoLibraryFixture.cpp
  PUBLIC_DEPS platform_graphics platform_foundation
  PRIVATE_DEPS PkgConfig::FIXTURE_LIBEXIF
)
