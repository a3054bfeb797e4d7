#pragma once
// A folder of a WebDAV storage: its children come from the multistatus of
// a Depth 1 listing, in answer order. An entry whose href leaves the
// storage's folder (another scheme, host or port, a path outside the root
// URL, a "." or ".." segment, an escaped "/" or NUL, bytes that are no
// UTF-8) is left out, so no item name or path can lead a temporary copy
// out of the storage's temporary folder. Lives on the main thread.

#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"

class MPWebDAVOMMultistatus;

class MPWebDAVStorageFolder : public MPCloudStorageFolder {
public:
    using MPCloudStorageFolder::MPCloudStorageFolder;

    // Replaces the children with the items of the answer; none empties the folder.
    void fillContainerWithPropfindMultistatus(const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus);

    // Empties the folder, then fails as every folder does.
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;

private:
    // The URL of the tree's root item: the storage's own URL.
    [[nodiscard]] platform::URL storageURL() const;
};
