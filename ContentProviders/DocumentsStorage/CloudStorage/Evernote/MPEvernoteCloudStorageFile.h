#pragma once
// One attachment of an Evernote note: a resource that is not an image.
// Its name is the resource's file name, else its identifier with the
// extension of its MIME type (MPEvernoteItemName.h makes either safe); its
// MIME type follows the name's extension; its size is the resource's data
// size. An attachment is never refreshed. Lives on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "platform/cloud/evernote/EvernoteTypes.h"

class MPEvernoteCloudStorageFile : public MPCloudStorageFile {
public:
    MPEvernoteCloudStorageFile(platform::cloud::evernote::Resource resource, const std::shared_ptr<MPCloudStorage>& storage,
        platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent);

    // None when the resource has neither a file name nor an identifier
    // with a MIME type whose extension is known.
    [[nodiscard]] static std::shared_ptr<MPEvernoteCloudStorageFile> fileForResource(
        const platform::cloud::evernote::Resource& resource, const std::shared_ptr<MPCloudStorage>& storage,
        const std::shared_ptr<MPCloudStorageItem>& parent);
    // The name fileForResource gives, or none.
    [[nodiscard]] static std::optional<std::string> nameForResource(const platform::cloud::evernote::Resource& resource);

    [[nodiscard]] const platform::cloud::evernote::Resource& resource() const { return m_resource; }
    void setResource(platform::cloud::evernote::Resource resource) { m_resource = std::move(resource); }

    std::optional<std::string> identifier() const override { return m_resource.guid; }
    std::optional<std::string> MIMEType() const override;
    std::int64_t size() const override { return m_resource.data.size.value_or(0); }
    bool isMetadataReloadingSupported() const override { return false; }

private:
    platform::cloud::evernote::Resource m_resource;
};
