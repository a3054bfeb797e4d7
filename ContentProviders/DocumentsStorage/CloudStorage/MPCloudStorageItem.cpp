/*
 * Passes an item's requests on to its storage and turns the storage's answers into delegate
 * notices. A download sets the downloading flag, announces the start and then asks the storage; a
 * finish or failure clears the flag before the delegate hears of it. Storage and delegate are held
 * weakly, so each use locks them first and skips the call when they are gone.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageItem.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"

MPCloudStorageItem::MPCloudStorageItem(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent)
    : m_URL(std::move(url)), m_storage(storage), m_parent(parent)
{
}

bool MPCloudStorageItem::isVisible() const
{
    const std::string itemName = name();
    return !itemName.empty() && itemName.front() != '.';
}

std::string MPCloudStorageItem::humanReadableName() const
{
    if (parent())
        return name();
    auto owner = storage();
    return owner ? owner->storageName() : name();
}

std::string MPCloudStorageItem::URLPartRalativeToStorageRoot() const
{
    const std::string path = m_URL.path();
    auto owner = storage();
    auto root = owner ? owner->rootItem() : nullptr;
    if (!root)
        return path;
    std::string prefix = root->URL().path();
    // With the root at "/dav" the prefix is "/dav/": "/dav/a/b.pdf" gives "a/b.pdf", while
    // "/davison/c.pdf" stays whole.
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    if (path.starts_with(prefix))
        return path.substr(prefix.size());
    return path;
}

void MPCloudStorageItem::reloadMetadata()
{
    if (!isMetadataReloadingSupported())
        return;
    if (auto owner = storage())
        owner->updateMetadataForItem(cloudSelf());
}

void MPCloudStorageItem::downloadItem()
{
    // Flag and start notice come before the request, so a storage that answers at once still
    // clears the flag last and the delegate hears start before finish.
    m_downloading = true;
    if (auto listener = delegate())
        listener->storageItemDidStartPreparingForPresentation(*this);
    if (auto owner = storage())
        owner->downloadItem(cloudSelf());
}

void MPCloudStorageItem::cancelItemDownloading()
{
    // The downloading flag is left as it is here; the storage's finish or failure answer clears
    // it.
    if (auto owner = storage())
        owner->cancelItemDownloading(cloudSelf());
}

void MPCloudStorageItem::cloudStorageDidFinishLoadingOfContents(MPCloudStorage&)
{
    m_downloading = false;
    if (auto listener = delegate())
        listener->storageItemDidFinishPreparingForPresentation(*this);
}

void MPCloudStorageItem::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage&, const std::optional<platform::Error>& error)
{
    m_downloading = false;
    // The screens' interface takes an error record: an unreachable host
    // (no record) reaches them as one without domain.
    if (auto listener = delegate())
        listener->storageItemDidFailPreparingForPresentationWithError(*this, error.value_or(platform::Error("", 0)));
}

void MPCloudStorageItem::cloudStorageDidFinishUpdatingItem(MPCloudStorage&, MPStorageItem&)
{
    // A metadata check does not use the downloading flag, so only the finish notice is sent.
    if (auto listener = delegate())
        listener->storageItemDidFinishPreparingForPresentation(*this);
}
