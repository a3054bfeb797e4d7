// Any bytes as a Drive answer (a file list, one entry): no crash, no hang;
// what decodes has an identifier without NUL, sizes that are not negative,
// and a page token that is not empty.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cloud/google/DriveFile.h"

namespace {

void check(const platform::google::DriveFile& file)
{
    if (file.identifier.empty() || file.identifier.find('\0') != std::string::npos || file.name.find('\0') != std::string::npos)
        std::abort();
    if (file.quotaBytesUsed && *file.quotaBytesUsed < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto list = platform::google::decodeDriveFileListJSON(text)) {
        for (const auto& file : list->files)
            check(file);
        if (list->nextPageToken && list->nextPageToken->empty())
            std::abort();
    }
    if (auto file = platform::google::decodeDriveFileJSON(text))
        check(*file);
    return 0;
}
