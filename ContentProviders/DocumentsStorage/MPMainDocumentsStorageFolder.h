#pragma once
// A folder of the main documents storage. It lists its directory into
// child items, keeps that list in step with the disk by a merging refresh
// that keeps the existing child objects, and saves, creates, deletes and
// moves items with file coordination, completing on the main thread. It
// counts and sizes the documents below it and searches its subtree.
//
// Names that are not plain file names ("", ".", "..", or holding "/") are
// refused by every operation that takes one. Symbolic links to folders are
// not listed, so a link loop cannot make the tree endless.
//
// Lives on the main thread; refreshes run on one shared refreshing queue
// and wait for the main thread before they complete, so the main thread
// must never wait for a refresh.

#include <atomic>
#include <mutex>
#include <set>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageItem.h"

class MPMainDocumentsStorageFolder : public MPMainDocumentsStorageItem, public virtual MPLocalStorageItemsContainer {
public:
    static std::shared_ptr<MPMainDocumentsStorageFolder> create(std::string path,
        const std::shared_ptr<MPStorageItem>& parent, std::optional<std::set<std::string>> folderNamesToIgnore = std::nullopt);
    MPMainDocumentsStorageFolder(std::string path, const std::shared_ptr<MPStorageItem>& parent,
        std::optional<std::set<std::string>> folderNamesToIgnore);
    ~MPMainDocumentsStorageFolder() override;

    static std::shared_ptr<platform::DispatchQueue> refreshingChildrenQueue();
    static std::shared_ptr<platform::DispatchQueue> searchProcessingQueue();
    // A plain file name: not empty, ".", ".." and without "/".
    static bool isAcceptableName(const std::string& name);

    // MPStorageItem
    std::shared_ptr<MPStorageItemsContainer> container() override;
    std::shared_ptr<platform::Image> thumbnail() override;
    bool isDownloaded() override { return true; }
    void resetParent() override;
    void update() override;

    // MPStorageItemsContainer
    MPStorageItems children() override;
    MPStorageItems visibleChildren() override;
    std::size_t numberOfVisibleChildren() override;
    MPStorageItemRef visibleChildAtIndex(std::size_t index) override;
    MPStorageItemRef childWithName(const std::string& name) override;
    MPStorageItemRef childWithPath(const std::string& relativePath) override;
    MPStorageItemRef childWithAbsolutePath(const std::string& path) override;
    void recursiveRefreshChildrenWithCompletion(std::function<void()> completion) override;
    std::shared_ptr<MPStorageItemsContainerDelegate> containerDelegate() const override { return m_containerDelegate.lock(); }
    void setContainerDelegate(const std::shared_ptr<MPStorageItemsContainerDelegate>& delegate) override { m_containerDelegate = delegate; }
    void searchItemsWithText(const std::string& text, bool recursively) override;
    void searchItemsWithText(const std::string& text, bool recursively, std::function<void()> completion);
    void updateSearchResultWithCompletionHandler(std::function<void()> completion) override;
    MPStorageItems storageItemsFound() override;
    void resetFoundedItems() override;
    std::shared_ptr<MPLocalSearchContainerDelegate> searchDelegate() const override { return m_searchDelegate.lock(); }
    void setSearchDelegate(const std::shared_ptr<MPLocalSearchContainerDelegate>& delegate) override { m_searchDelegate = delegate; }
    bool supportLiveSearch() const override { return m_supportLiveSearch; }
    void setSupportLiveSearch(bool value) override { m_supportLiveSearch = value; }
    std::uint64_t sizeOfChildDocuments() override;

    // MPLocalStorageItemsContainer
    bool hasLockedChildren() override;
    bool hasEditableChildren() override;
    std::int64_t numberOfChildDocuments() override;
    bool hasNotDownloadedChildren() override;
    void saveDocumentWithSourceURL(const std::optional<std::string>& sourcePath, const std::optional<std::string>& preferredName,
        bool shouldRemoveSource, MPSaveCompletion completion) override;
    void createSubcontainerWithPreferredName(const std::string& name, MPCompletion completion) override;
    bool deleteChild(const MPStorageItemRef& item) override { return deleteChild(item, nullptr); }
    bool deleteChild(const MPStorageItemRef& item, MPCompletion completion);
    void deleteChildren(const MPStorageItems& items, MPCompletion completion);
    void moveItem(const MPStorageItemRef& item, const std::string& name,
        const std::shared_ptr<MPStorageItemsContainer>& target, MPCompletion completion) override;

    std::optional<std::string> generateDestinationPathWithFileName(const std::string& name) const;
    void refreshChildrenWithUpdatingDisabled(bool disabled);
    void updateCachedValues();
    void resetNumberOfChildren();
    void notifyChildrenUpdated();
    void notifyChildPropertiesChanged(MPStorageItem& child);
    void notifyChildThumbnailChanged(MPStorageItem& child);
    void notifyWillDeleteItems(const MPStorageItems& items);
    virtual void preventFileEventsObservation();
    virtual void restoreFileEventsObservation();
    bool needIgnoreUpdates() const { return m_needIgnoreUpdates; }
    const std::set<std::string>& ignoreFoldersList() const { return m_ignoreFoldersList; }

protected:
    MPStorageItems generateChildrenIgnoringFolders(const std::set<std::string>& names);
    MPStorageItems& localChildren(); // call with m_listMutex held

    std::recursive_mutex m_listMutex;
    std::optional<MPStorageItems> m_localChildren;
    std::optional<MPStorageItems> m_localVisibleChildren;
    std::optional<std::int64_t> m_numberOfChildDocuments;
    // Deletions that took an entry out of the held list, for a refresh
    // that read the folder before they finished.
    std::uint64_t m_finishedDeletions { 0 };
    std::uint64_t m_sizeOfChildDocuments { 0 };
    std::set<std::string> m_ignoreFoldersList;
    bool m_supportLiveSearch { false };
    std::atomic<bool> m_needIgnoreUpdates { false };
    std::weak_ptr<MPStorageItemsContainerDelegate> m_containerDelegate;
    std::weak_ptr<MPLocalSearchContainerDelegate> m_searchDelegate;
    std::string m_searchKey;
    MPStorageItems m_storageItemsFound;

private:
    std::shared_ptr<MPMainDocumentsStorageFolder> self();
    void finishDeletion(const MPStorageItemRef& child, bool wasVisible);
};
