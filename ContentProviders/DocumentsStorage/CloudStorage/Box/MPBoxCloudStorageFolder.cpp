/*
 * Keeps a folder's Box record and turns lists of records into child items. Listings and searches
 * both build their items in makeChildren: a listing replaces the children before the call returns,
 * while a search builds on a background queue and passes the items to finishSearchItemsWithResults
 * on the main queue. A child's URL comes from the folder it is made for and its own name, so a
 * search result appears below the searched folder. A failed listing empties the folder before the
 * base class handles the error.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFolder.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/DispatchQueue.h"

void MPBoxCloudStorageFolder::setBoxFolder(const platform::box::Item& folder)
{
    if (m_boxFolder && *m_boxFolder == folder)
        return;
    m_boxFolder = folder;
    const platform::URL root = platform::URL::fileURLWithPath("/", true);
    auto above = std::dynamic_pointer_cast<MPCloudStorageItem>(parent());
    if (!above || !folder.name)
        setURL(root);
    else
        setURL(above->URL().appendingPathComponent(*folder.name, true));
}

std::optional<std::string> MPBoxCloudStorageFolder::identifier() const
{
    return m_boxFolder ? m_boxFolder->id : std::string(kRootFolderId);
}

std::optional<platform::Date> MPBoxCloudStorageFolder::modificationDate() const
{
    return m_boxFolder ? m_boxFolder->modifiedAt : std::nullopt;
}

MPStorageItems MPBoxCloudStorageFolder::makeChildren(const std::shared_ptr<MPCloudStorage>& storage, const platform::URL& url,
    const std::shared_ptr<MPCloudStorageItem>& parent, const std::vector<platform::box::Item>& items)
{
    MPStorageItems children;
    children.reserve(items.size());
    for (const auto& item : items) {
        // A URL can't be built without a name, so the record is dropped; the result may be shorter
        // than items, and the reserved size is only an upper bound.
        if (!item.name)
            continue;
        if (item.isFolder()) {
            auto folder = std::make_shared<MPBoxCloudStorageFolder>(storage, url.appendingPathComponent(*item.name, true), parent);
            folder->setBoxFolder(item);
            children.push_back(std::move(folder));
        } else {
            auto file = std::make_shared<MPBoxCloudStorageFile>(storage, url.appendingPathComponent(*item.name), parent);
            file->setBoxFile(item);
            // The type comes from the extension in the name, not from a field of the record:
            // photo.JPG gives image/jpeg.
            file->setMIMEType(NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(*item.name));
            file->setSize(item.size);
            children.push_back(std::move(file));
        }
    }
    return children;
}

MPStorageItems MPBoxCloudStorageFolder::childrenFromMetadata(const std::vector<platform::box::Item>& items)
{
    return makeChildren(storage(), URL(), std::static_pointer_cast<MPCloudStorageItem>(cloudSelf()), items);
}

void MPBoxCloudStorageFolder::fillContainerWithItems(const std::optional<std::vector<platform::box::Item>>& items)
{
    removeChildren();
    setMutableChildren(items ? childrenFromMetadata(*items) : MPStorageItems {});
    sortItems();
}

void MPBoxCloudStorageFolder::fillContainerWithSearchedItems(std::optional<std::vector<platform::box::Item>> items)
{
    // The worker reads only these copies; the folder is touched again on
    // the main queue. The folder, the storage and the new items all go
    // back with the results, so their last references are dropped on the
    // main thread, never on the worker.
    auto self = std::static_pointer_cast<MPBoxCloudStorageFolder>(cloudSelf());
    auto owner = storage();
    platform::URL url = URL();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Default)->async(
        [self = std::move(self), owner = std::move(owner), url, items = std::move(items)]() mutable {
            // A search without a list of items is treated as one that found nothing, so it still
            // reaches the finishing call.
            auto found = makeChildren(owner, url, self, items ? *items : std::vector<platform::box::Item> {});
            // The outer lambda is mutable so that these moves really empty its captures; in a
            // const lambda they would copy, and the worker would keep its own references.
            platform::DispatchQueue::main()->async([self = std::move(self), owner = std::move(owner), found = std::move(found)] {
                self->finishSearchItemsWithResults(found);
            });
        });
}

void MPBoxCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    fillContainerWithItems(std::nullopt);
    MPCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}
