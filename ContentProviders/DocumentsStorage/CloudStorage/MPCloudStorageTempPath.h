#pragma once
// Where a cloud file's downloaded copy goes below a storage's temporary
// root. The folders and the name come from the service (paths and names on
// a server), so each piece is made safe before it becomes a path component:
// separators and NUL become "_", "." and empty components are dropped,
// ".." becomes "_", and a name is cut to fit a file system's 255 bytes.
// The result always lies below the root. Functions without state.

#include <string>
#include <string_view>

namespace MPCloudStorageTempPath {

// One path component made safe; empty when nothing usable is left.
[[nodiscard]] std::string safeComponent(std::string_view component);
// `root`/<folder's components made safe>/<stem><uuid>[.<extension>].
[[nodiscard]] std::string copyPath(const std::string& root, std::string_view folder, std::string_view stem,
    std::string_view uuid, std::string_view extension);

} // namespace MPCloudStorageTempPath
