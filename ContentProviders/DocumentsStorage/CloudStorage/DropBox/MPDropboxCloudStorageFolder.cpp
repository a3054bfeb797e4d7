#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFolder.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

using platform::dropbox::DropboxMetadata;

MPDropboxCloudStorageFolder::MPDropboxCloudStorageFolder(DropboxMetadata metadata, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageFolder(storage, platform::URL::fileURLWithPath(metadata.path), parent)
    , m_metadata(std::move(metadata))
{
}

MPDropboxCloudStorageFolder::MPDropboxCloudStorageFolder(const std::shared_ptr<MPCloudStorage>& storage)
    : MPCloudStorageFolder(storage, platform::URL::fileURLWithPath("/"), nullptr)
{
}

std::string MPDropboxCloudStorageFolder::dropboxPath() const
{
    if (m_metadata)
        return m_metadata->path;
    std::string path = URL().path();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.empty() ? std::string("/") : path;
}

std::optional<platform::Date> MPDropboxCloudStorageFolder::modificationDate() const
{
    return m_metadata ? m_metadata->lastModifiedDate : std::nullopt;
}

std::shared_ptr<MPCloudStorageItem> MPDropboxCloudStorageFolder::itemForMetadata(DropboxMetadata metadata, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
{
    if (metadata.isDirectory)
        return std::make_shared<MPDropboxCloudStorageFolder>(std::move(metadata), storage, parent);
    return std::make_shared<MPDropboxCloudStorageFile>(std::move(metadata), storage, parent);
}

void MPDropboxCloudStorageFolder::fillContainerWithMetadata(DropboxMetadata metadata)
{
    removeChildren();
    std::vector<DropboxMetadata> contents;
    if (metadata.contents)
        contents = std::move(*metadata.contents);
    metadata.contents.reset();
    // The folder keeps its own entry; the children keep theirs.
    m_metadata = std::move(metadata);
    const auto owner = storage();
    const auto self = cloudSelf();
    MPStorageItems children;
    children.reserve(contents.size());
    for (auto& entry : contents)
        children.push_back(itemForMetadata(std::move(entry), owner, self));
    setMutableChildren(std::move(children));
    sortItems();
}

void MPDropboxCloudStorageFolder::fillContainerWithFoundItems(std::vector<DropboxMetadata> results)
{
    // Moved in, never captured by copy: a copied const local stays const in
    // the closure, so moving it on would copy it and leave the worker a
    // reference of its own.
    auto owner = storage();
    auto self = std::dynamic_pointer_cast<MPDropboxCloudStorageFolder>(cloudSelf());
    auto main = platform::RunLoop::main();
    platform::DispatchQueue::global()->async([owner = std::move(owner), self = std::move(self), main, results = std::move(results)]() mutable {
        auto found = std::make_shared<MPStorageItems>();
        found->reserve(results.size());
        for (auto& entry : results)
            found->push_back(itemForMetadata(std::move(entry), owner, self));
        // The storage, the folder and the new items (which hold the storage)
        // all go back: their last references are dropped on the main
        // thread, where they live, never here.
        main->perform([self = std::move(self), owner = std::move(owner), found = std::move(found)] { self->finishSearchItemsWithResults(*found); });
    });
}

void MPDropboxCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    if (m_metadata)
        fillContainerWithMetadata(DropboxMetadata::emptyFolderMetadataWithSourceMetadata(*m_metadata));
    MPCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}
