#pragma once
// A file's kind, size and date as the file system reported them in one
// stat. Used by the file manager and the directory walk.

#include <chrono>
#include <cstdint>

#include <sys/stat.h>

#include "platform/foundation/FileManager.h"

namespace platform {

[[nodiscard]] inline FileAttributes attributesFromStat(const struct stat& info)
{
    FileAttributes attributes;
    attributes.isDirectory = S_ISDIR(info.st_mode);
    attributes.isRegularFile = S_ISREG(info.st_mode);
    if (attributes.isRegularFile)
        attributes.size = static_cast<std::uint64_t>(info.st_size);
    const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    attributes.modificationDate = Date(std::chrono::duration<double>(since).count());
    return attributes;
}

} // namespace platform
