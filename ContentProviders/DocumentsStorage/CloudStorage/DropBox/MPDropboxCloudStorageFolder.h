#pragma once
// A folder of a Dropbox account. A listing fills it from the library's
// metadata (folders and files in the listing's order, then newest first);
// a failed listing empties it but keeps its own path and date; a search
// finishes with items built from the results, which keep their own
// Dropbox paths even when they lie in subfolders. Lives on the main thread;
// the items of search results are built on a worker and handed back.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxMetadataOwner.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"

class MPDropboxCloudStorageFolder : public MPCloudStorageFolder, public MPDropboxMetadataOwner {
public:
    MPDropboxCloudStorageFolder(platform::dropbox::DropboxMetadata metadata, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent);
    // The root folder: the file URL "/", no parent, no metadata.
    explicit MPDropboxCloudStorageFolder(const std::shared_ptr<MPCloudStorage>& storage);

    // Replaces the children with the listing's entries (none when the
    // metadata has no contents) and keeps the metadata. Does not tell the
    // folder that loading finished.
    void fillContainerWithMetadata(platform::dropbox::DropboxMetadata metadata);
    // Builds the results' items on a worker, then finishes the search on
    // the main run loop.
    void fillContainerWithFoundItems(std::vector<platform::dropbox::DropboxMetadata> results);

    const std::optional<platform::dropbox::DropboxMetadata>& metadata() const override { return m_metadata; }
    std::string dropboxPath() const override;
    std::optional<platform::Date> modificationDate() const override;

    // Empties the folder (keeping its path and date) when it has
    // metadata, then fails as every folder does.
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;

    // An item for an entry: a folder for a directory, else a file.
    [[nodiscard]] static std::shared_ptr<MPCloudStorageItem> itemForMetadata(platform::dropbox::DropboxMetadata metadata, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent);

private:
    std::optional<platform::dropbox::DropboxMetadata> m_metadata;
};
