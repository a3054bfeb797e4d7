#pragma once
// File and folder operations on plain path strings. Every failing operation
// gives an Error (kCocoaErrorDomain, with the path and the system's reason
// as the underlying POSIX error); nothing throws.
// Thread-safe: every call works on the paths it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"

namespace platform {

struct FileAttributes {
    std::uint64_t size { 0 };
    Date modificationDate;
    bool isDirectory { false };
    bool isRegularFile { false };
};

class FileManager {
public:
    static bool fileExists(std::string_view path);
    static bool isDirectory(std::string_view path);

    static Status createDirectory(std::string_view path, bool withIntermediateDirectories);
    // The names in a folder (not paths), sorted; a folder that cannot be
    // listed is an error, not an empty list.
    static Result<std::vector<std::string>> contentsOfDirectory(std::string_view path);
    // Removes a file or a whole folder tree; a missing item is an error.
    static Status removeItem(std::string_view path);
    // Moves or copies to `to`, which must not exist yet. Copying a folder
    // copies its whole tree.
    static Status moveItem(std::string_view from, std::string_view to);
    static Status copyItem(std::string_view from, std::string_view to);
    static Result<FileAttributes> attributesOfItem(std::string_view path);

    static Result<Data> contentsOfFile(std::string_view path);
    // Writes to a temporary file in the same folder and renames it over
    // `path`, so readers see the old or the new contents, never a part.
    static Status writeAtomically(std::string_view path, const Data& data);

    // Path helpers on '/'-separated text.
    static std::string appendingPathComponent(std::string_view path, std::string_view component);
    static std::string lastPathComponent(std::string_view path);
    static std::string deletingLastPathComponent(std::string_view path);
    // The text after the last '.' of the last component, without the dot.
    static std::string pathExtension(std::string_view path);
};

} // namespace platform
