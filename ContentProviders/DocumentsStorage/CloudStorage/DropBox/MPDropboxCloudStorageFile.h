#pragma once
// A file of a Dropbox account: size and modification date come from the
// library's metadata; the MIME type from the name's extension. Lives on
// the main thread.

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxMetadataOwner.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"

class MPDropboxCloudStorageFile : public MPCloudStorageFile, public MPDropboxMetadataOwner {
public:
    MPDropboxCloudStorageFile(platform::dropbox::DropboxMetadata metadata, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent);

    // Keeps the new metadata and takes its path as the URL again.
    void updateWithMetadata(platform::dropbox::DropboxMetadata metadata);

    const std::optional<platform::dropbox::DropboxMetadata>& metadata() const override { return m_metadata; }
    std::string dropboxPath() const override;

    std::int64_t size() const override { return m_metadata->totalBytes; }
    std::optional<std::string> MIMEType() const override;
    std::optional<platform::Date> modificationDate() const override { return m_metadata->lastModifiedDate; }

private:
    // Always set for a file.
    std::optional<platform::dropbox::DropboxMetadata> m_metadata;
};
