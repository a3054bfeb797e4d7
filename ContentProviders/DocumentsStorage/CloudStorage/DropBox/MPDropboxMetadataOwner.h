#pragma once
// What both Dropbox items share: the library's metadata of the entry they
// show. The item's URL is the file URL of the metadata's Dropbox path, so
// its name is the path's last component. Lives on the main thread (search
// results are made on a worker and handed over before anything reads them).

#include <optional>
#include <string>

#include "platform/cloud/dropbox/DropboxRecords.h"

class MPDropboxMetadataOwner {
public:
    virtual ~MPDropboxMetadataOwner() = default;
    // None for the root folder until its first listing.
    [[nodiscard]] virtual const std::optional<platform::dropbox::DropboxMetadata>& metadata() const = 0;
    // The Dropbox path: the metadata's when there is metadata, else the
    // URL's path.
    [[nodiscard]] virtual std::string dropboxPath() const = 0;
};
