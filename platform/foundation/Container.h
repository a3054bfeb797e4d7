#pragma once
// The application's container: one root folder holding Documents,
// Library (with Caches and Preferences) and tmp, as the object model lays
// them out. The root is, in this order: the one set with setRoot (tests use
// a fresh temporary folder), the environment variable STEWARD_CONTAINER,
// $XDG_DATA_HOME/steward, ~/.local/share/steward.
//
// The folder accessors create their folder on first use; they are safe
// from any thread.

#include <string>
#include <string_view>

namespace platform {

class Container {
public:
    static std::string root();
    // Moves the container; an empty path goes back to the environment's.
    static void setRoot(std::string_view path);

    static std::string documentsDirectory();
    static std::string libraryDirectory();
    static std::string cachesDirectory();
    static std::string preferencesDirectory();
    static std::string temporaryDirectory();
};

} // namespace platform
