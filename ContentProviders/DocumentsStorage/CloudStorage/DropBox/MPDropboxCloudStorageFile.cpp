/*
 * Ties a Dropbox file item to its metadata entry, so that the item's URL and the stored metadata
 * carry the same path after construction and after each update.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFile.h"

#include "core/values/NSString+MPMIMETypeStringExtension.h"

MPDropboxCloudStorageFile::MPDropboxCloudStorageFile(platform::dropbox::DropboxMetadata metadata, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageFile(storage, platform::URL::fileURLWithPath(metadata.path), parent)
    , m_metadata(std::move(metadata))
{
}

void MPDropboxCloudStorageFile::updateWithMetadata(platform::dropbox::DropboxMetadata metadata)
{
    // Must run before the move below, which may leave the parameter's path empty.
    setURL(platform::URL::fileURLWithPath(metadata.path));
    m_metadata = std::move(metadata);
}

std::string MPDropboxCloudStorageFile::dropboxPath() const
{
    return m_metadata->path;
}

std::optional<std::string> MPDropboxCloudStorageFile::MIMEType() const
{
    return NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(URL().path());
}
