/*
 * Turns an attachment record of a note into a file item of the storage tree. fileForResource
 * settles the name first, appends it to the parent's URL and only then builds the object; the
 * constructor and MIMEType() derive the type from that name, not from the type held in the record.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFile.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteItemName.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"

MPEvernoteCloudStorageFile::MPEvernoteCloudStorageFile(platform::cloud::evernote::Resource resource,
    const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageFile(storage, std::move(url), parent)
    , m_resource(std::move(resource))
{
    setMIMEType(NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(name()));
    // A record without a size counts as 0 bytes, the same value size() gives.
    setSize(m_resource.data.size.value_or(0));
}

std::optional<std::string> MPEvernoteCloudStorageFile::nameForResource(const platform::cloud::evernote::Resource& resource)
{
    // A file name wins even when the identifier or the MIME type is absent; those two matter only
    // for the fallback below.
    if (const std::string* fileName = resource.fileName())
        return MPEvernoteItemName(*fileName);
    if (!resource.guid || !resource.mime)
        return std::nullopt;
    const auto extension = NSString_MPMIMETypeStringExtension::pathExtensionFromMIMEType(*resource.mime);
    if (!extension || extension->empty())
        return std::nullopt;
    // Identifier "ab12" with extension "pdf" gives "ab12.pdf".
    std::string name = *resource.guid;
    name += '.';
    name += *extension;
    return MPEvernoteItemName(name);
}

std::shared_ptr<MPEvernoteCloudStorageFile> MPEvernoteCloudStorageFile::fileForResource(const platform::cloud::evernote::Resource& resource,
    const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
{
    auto name = nameForResource(resource);
    if (!name)
        return nullptr;
    const platform::URL base = parent ? parent->URL() : platform::URL::fileURLWithPath("/", true);
    return std::make_shared<MPEvernoteCloudStorageFile>(resource, storage, base.appendingPathComponent(*name), parent);
}

std::optional<std::string> MPEvernoteCloudStorageFile::MIMEType() const
{
    return NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(name());
}
