#pragma once
// Folders of the shared documents storage: they list their directory into
// shared items and perform, synchronously, what WebDAV clients ask for:
// create an empty document or a subfolder, delete a child, copy or move an
// item into the folder. After each change the main storage is told which
// URL changed.
//
// Client names reach the disk only when they are plain file names (not
// empty, ".", ".." and without "/"), and nothing outside the root's real
// path is read or written, whatever symbolic links inside the tree point
// at. A folder is never copied or moved into itself. Failed deletions are
// reported, and a move answers only once its source is gone.
//
// A create or copy adds its one entry to the listed children instead of
// listing the folder again. The root watches the whole tree with one
// file-events observer and refreshes it while sharing is on.
//
// Lives on the main thread; refreshes run on the shared refreshing queue
// and wait for the main thread before they complete.

#include <mutex>
#include <set>
#include <unordered_map>

#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageItem.h"
#include "platform/foundation/DispatchQueue.h"

class MPSharedDocumentsStorageFolder : public MPSharedDocumentsStorageItem, public virtual MPLocalStorageItemsContainer {
public:
    // None when the directory does not exist and cannot be made.
    static std::shared_ptr<MPSharedDocumentsStorageFolder> create(const std::string& path,
        const std::shared_ptr<MPStorageItem>& parent, const std::set<std::string>& folderNamesToIgnore);
    MPSharedDocumentsStorageFolder(const std::string& path, const std::shared_ptr<MPStorageItem>& parent,
        const std::set<std::string>& folderNamesToIgnore);

    static std::shared_ptr<platform::DispatchQueue> sharedRefreshingChildrenQueue();

    std::optional<std::string> DAV_resourcetype() const override;
    std::optional<std::string> DAV_getcontentlength() const override { return std::string("0"); }

    std::shared_ptr<MPStorageItemsContainer> container() override;
    std::shared_ptr<platform::Image> thumbnail() override;
    void cleanUp() override;

    MPStorageItems children() override;
    MPStorageItems visibleChildren() override;
    MPStorageItemRef childWithName(const std::string& name) override;
    MPStorageItemRef childWithPath(const std::string& relativePath) override;
    MPStorageItemRef childWithAbsolutePath(const std::string& path) override;
    void recursiveRefreshChildrenWithCompletion(std::function<void()> completion) override;
    std::shared_ptr<MPStorageItemsContainerDelegate> containerDelegate() const override { return m_containerDelegate.lock(); }
    void setContainerDelegate(const std::shared_ptr<MPStorageItemsContainerDelegate>& delegate) override { m_containerDelegate = delegate; }

    bool hasLockedChildren() override;
    bool hasEditableChildren() override;
    std::int64_t numberOfChildDocuments() override;

    void setIgnoreFoldersList(const std::set<std::string>& names);
    // `forLock`: the entry is made for a LOCK of a new name, and is removed
    // again when that lock ends if its name is hidden. On failure errno
    // says why: EINVAL for a name that is no plain name, EACCES for a place
    // outside the root, else the file system's refusal (ENAMETOOLONG…).
    [[nodiscard]] bool createDocumentWithPreferredName(const std::string& name, bool forLock = false);
    [[nodiscard]] bool createSubcontainerWithPreferredName(const std::string& name) override;
    // False when the item is no child of this folder or its entry could
    // not be removed.
    bool deleteChild(const MPStorageItemRef& item) override;
    [[nodiscard]] bool deleteAllChildren();
    // A move answers true only once the source is gone.
    [[nodiscard]] bool copyItem(const MPStorageItemRef& item, const std::optional<std::string>& name, bool removeSourceItem);
    void refreshChildren();
    void resetNumberOfChildren();
    void notifyWillDeleteItems(const MPStorageItems& items);
    void notifyChildrenUpdated();
    // The real path of the storage's root; every path touched lies below it.
    std::string rootRealPath() const;
    bool isInsideRoot(const std::string& path) const;

protected:
    MPStorageItems generateChildrenIgnoringFolders(const std::set<std::string>& names);
    MPStorageItemRef makeChild(const std::string& name);
    // Adds or replaces the one entry `name` in the listed children.
    void insertChildNamed(const std::string& name);
    void forgetChild(const MPStorageItemRef& child);
    void listIfNeeded(); // with m_mutex held

    std::recursive_mutex m_mutex;
    std::set<std::string> m_ignoreFoldersList;
    std::weak_ptr<MPStorageItemsContainerDelegate> m_containerDelegate;
    std::optional<MPStorageItems> m_localChildren;
    std::unordered_map<std::string, MPStorageItemRef> m_childrenByName;
    std::optional<MPStorageItems> m_localVisibleChildren;
    std::optional<std::int64_t> m_numberOfChildDocuments;
};

class MPRootSharedDocumentsStorageFolder : public MPSharedDocumentsStorageFolder, public MPFileEventsObserverDelegate {
public:
    static std::shared_ptr<MPRootSharedDocumentsStorageFolder> create();
    MPRootSharedDocumentsStorageFolder(const std::string& path);
    ~MPRootSharedDocumentsStorageFolder() override;
    void registerIgnoredFolder(const std::string& name);
    void fileEventsObserverDidGetEventForPaths(MPFileEventsObserver& observer, const std::vector<std::string>& paths) override;

private:
    std::shared_ptr<MPFileEventsObserver> m_fileEventsObserver;
};
