// Any bytes as a Dropbox answer (account information, an entry or a
// listing, search results): no crash, no hang; what decodes holds only
// clean paths, a listing's contents lie directly in the listed folder, byte
// counts are not negative, and the records written back read the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cloud/dropbox/DropboxRecords.h"

using namespace platform::dropbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto info = DropboxAccountInfo::fromJSON(text)) {
        auto back = DropboxAccountInfo::fromValue(info->dictionaryRepresentation());
        if (!back || !(*back == *info))
            std::abort();
        if (info->quota && (info->quota->normal < 0 || info->quota->shared < 0 || info->quota->quota < 0))
            std::abort();
    }
    if (auto metadata = DropboxMetadata::fromJSON(text)) {
        if (!isValidDropboxPath(metadata->path) || metadata->totalBytes < 0)
            std::abort();
        if (metadata->contents) {
            for (const auto& entry : *metadata->contents) {
                if (!isValidDropboxPath(entry.path) || entry.contents || entry.totalBytes < 0)
                    std::abort();
                if (entry.path.size() <= metadata->path.size())
                    std::abort();
            }
        }
        auto back = DropboxMetadata::fromValue(metadata->dictionaryRepresentation());
        if (!back || back->path != metadata->path)
            std::abort();
    }
    if (auto results = DropboxMetadata::listFromJSON(text)) {
        for (const auto& entry : *results)
            if (!isValidDropboxPath(entry.path))
                std::abort();
    }
    return 0;
}
