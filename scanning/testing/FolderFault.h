#pragma once
// Test equipment: a folder that refuses writes, or has no room left, as a
// read-only or full disk would. Each is a file system of its own mounted
// over the folder in a mount namespace private to the test program, so
// nothing outside the program sees it. Needs the right to mount (root);
// where the system refuses, nothing is mounted and `active()` is false.

#include <string>

namespace scanning_testing {

// Gives this program mount points of its own. Call it before any thread
// starts (from a static initialiser of the test file); false when the
// system refuses.
bool enterPrivateMounts();

class FolderFault {
public:
    enum class Kind {
        ReadOnly, // the folder's own content, read-only
        Full, // an empty file system whose last byte a filler file takes
    };
    FolderFault(std::string folder, Kind kind);
    ~FolderFault();
    FolderFault(const FolderFault&) = delete;
    FolderFault& operator=(const FolderFault&) = delete;

    [[nodiscard]] bool active() const { return m_active; }
    // The name of the file that fills a full folder.
    static constexpr const char* kFillerName = "filler";

private:
    std::string m_folder;
    bool m_active { false };
};

} // namespace scanning_testing
