#pragma once
// The item protocols every document storage follows (main, shared and the
// cloud storages), so the same screens browse, view, rename, print and
// share documents of any of them. Items are identified by file-system
// paths for local storages; an item's `URL()` is the file URL of its path
// (folders end in "/").
//
// Lives on the main thread: items, containers and their delegates are
// used there, and every delegate message arrives there. Optional
// operations are virtual functions with neutral defaults.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"

class MPStorageItem;
class MPStorageItemsContainer;
class MPStoredDocumentItem;

using MPStorageItemRef = std::shared_ptr<MPStorageItem>;
using MPStorageItems = std::vector<MPStorageItemRef>;
using MPCompletion = std::function<void(bool success)>;
using MPSaveCompletion = std::function<void(bool success, const std::optional<std::string>& destinationPath)>;

class MPStorageItemDelegate {
public:
    virtual ~MPStorageItemDelegate() = default;
    virtual void storageItemDidStartPreparingForPresentation(MPStorageItem& item) { }
    virtual void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) = 0;
    virtual void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) = 0;
    virtual void storageItemDidUpdate(MPStorageItem& item) { }
    virtual void storageItemDidInvalidate(MPStorageItem& item) { }
};

class MPStorageItemsContainerDelegate {
public:
    virtual ~MPStorageItemsContainerDelegate() = default;
    virtual void containerWillDeleteChildren(MPStorageItemsContainer& container, const MPStorageItems& children) { }
    virtual void containerDidUpdateChildren(MPStorageItemsContainer& container) { }
    virtual void containerDidUpdateChildThumbnail(MPStorageItemsContainer& container, MPStorageItem& child) { }
    virtual void containerDidDeleteChildAtIndex(MPStorageItemsContainer& container, std::int32_t index) { }
};

class MPLocalSearchContainerDelegate {
public:
    virtual ~MPLocalSearchContainerDelegate() = default;
    virtual void containerDidStartSearch(MPStorageItemsContainer& container) { }
    virtual void containerDidFinishSearch(MPStorageItemsContainer& container) { }
};

class MPStorageItem : public std::enable_shared_from_this<MPStorageItem> {
public:
    virtual ~MPStorageItem() = default;

    virtual void prepareForPresentation() = 0;
    virtual void cancelPreparingForPresentation() = 0;
    virtual bool isPreparingForPresentation() const = 0;
    virtual void cleanUp() = 0;
    virtual void invalidate() = 0;
    virtual std::shared_ptr<MPStorageItemDelegate> delegate() const = 0;
    virtual void setDelegate(const std::shared_ptr<MPStorageItemDelegate>& delegate) = 0;

    virtual std::optional<std::string> identifier() const = 0;
    virtual std::string name() const = 0;
    virtual std::string humanReadableName() const = 0;
    virtual std::optional<platform::Date> modificationDate() const = 0;
    virtual platform::URL URL() const = 0;
    virtual std::string URLPartRalativeToStorageRoot() const = 0;
    virtual std::string URLPartRalativeToParent() const = 0;
    virtual MPStorageItemRef parent() const = 0;
    virtual std::shared_ptr<MPStorageItemsContainer> container() { return nullptr; }
    virtual std::shared_ptr<MPStoredDocumentItem> document() { return nullptr; }
    virtual std::shared_ptr<platform::Image> thumbnail() = 0;

    virtual void downloadItem() { }
    virtual void cancelItemDownloading() { }
    virtual bool isDownloaded() { return true; }
    virtual double percentDownloaded() { return 100; }
    // Whether the item reports download progress (percentDownloaded);
    // lists show progress only for such items.
    virtual bool implementsPercentDownloaded() const { return false; }
};

class MPStoredDocumentItem : public virtual MPStorageItem {
public:
    virtual std::optional<std::string> MIMEType() const = 0;
    virtual std::int64_t size() const = 0;
    virtual std::optional<std::string> previewURL() = 0; // a path
    virtual void setPreviewURL(const std::optional<std::string>& path) = 0;
};

class MPStorageItemsContainer : public virtual MPStorageItem {
public:
    virtual MPStorageItems children() = 0;
    virtual MPStorageItems visibleChildren() = 0;
    // One visible child by its place in `visibleChildren()`'s order (null
    // past the end), and their number: a look at a long folder without a
    // copy of its list.
    virtual std::size_t numberOfVisibleChildren() { return visibleChildren().size(); }
    virtual MPStorageItemRef visibleChildAtIndex(std::size_t index)
    {
        auto children = visibleChildren();
        return index < children.size() ? children[index] : nullptr;
    }
    virtual MPStorageItemRef childWithName(const std::string& name) = 0;
    virtual MPStorageItemRef childWithPath(const std::string& relativePath) = 0;
    virtual MPStorageItemRef childWithAbsolutePath(const std::string& path) = 0;
    virtual void recursiveRefreshChildrenWithCompletion(std::function<void()> completion) = 0;
    virtual std::shared_ptr<MPStorageItemsContainerDelegate> containerDelegate() const = 0;
    virtual void setContainerDelegate(const std::shared_ptr<MPStorageItemsContainerDelegate>& delegate) = 0;

    virtual void searchItemsWithText(const std::string& text, bool recursively) { }
    virtual void updateSearchResultWithCompletionHandler(std::function<void()> completion) { }
    virtual void finishSearchItemsWithResults(const MPStorageItems& results) { }
    virtual MPStorageItems storageItemsFound() { return {}; }
    virtual void resetFoundedItems() { }
    virtual std::shared_ptr<MPLocalSearchContainerDelegate> searchDelegate() const { return nullptr; }
    virtual void setSearchDelegate(const std::shared_ptr<MPLocalSearchContainerDelegate>&) { }
    virtual bool supportLiveSearch() const { return false; }
    virtual void setSupportLiveSearch(bool) { }
    // Bytes of the documents below; 0 means not yet summed. 64 bits: the
    // total passes 4 GiB easily.
    virtual std::uint64_t sizeOfChildDocuments() { return 0; }
    virtual void notifyChildLockStateChanged(MPStorageItem& child) { }
    virtual bool implementsNotifyChildLockStateChanged() const { return false; }
};

class MPLocalStorageItem : public virtual MPStorageItem {
public:
    [[nodiscard]] virtual bool lock() = 0;
    virtual bool unlock() = 0;
    virtual bool isLocked() const = 0;
    virtual void onFinishFileOperation() = 0;
    virtual void resetParent() = 0;
    virtual bool isEditable() const { return true; }
    virtual bool isVisible() const = 0;
    virtual bool isUbiquitous() const = 0;
    // The entry on disk.
    virtual std::string path() const = 0;
};

class MPLocalStorageItemsContainer : public virtual MPStorageItemsContainer, public virtual MPLocalStorageItem {
public:
    virtual bool hasLockedChildren() = 0;
    virtual bool hasEditableChildren() = 0;
    virtual std::int64_t numberOfChildDocuments() = 0;
    virtual bool hasNotDownloadedChildren() { return false; }
    virtual void saveDocumentWithSourceURL(const std::optional<std::string>& sourcePath,
        const std::optional<std::string>& preferredName, bool shouldRemoveSource, MPSaveCompletion completion) { }
    virtual void createSubcontainerWithPreferredName(const std::string& name, MPCompletion completion) { }
    [[nodiscard]] virtual bool createSubcontainerWithPreferredName(const std::string& name) { return false; }
    // False when the item may not be deleted here (or, for synchronous
    // storages, when its entry could not be removed).
    virtual bool deleteChild(const MPStorageItemRef& item) = 0;
    virtual void moveItem(const MPStorageItemRef& item, const std::string& name,
        const std::shared_ptr<MPStorageItemsContainer>& target, MPCompletion completion) { }
};

class MPDocumentsStorage;

class MPDocumentsStorageDelegate {
public:
    virtual ~MPDocumentsStorageDelegate() = default;
    virtual void documentStorageWillStartMergeOfSynchronizedItems(MPDocumentsStorage& storage) { }
    virtual void documentStorageDidFinishMergeOfSynchronizedItems(MPDocumentsStorage& storage) { }
    virtual void documentStorageDidChangeSynchronizationState(MPDocumentsStorage& storage, bool synchronized) { }
};
