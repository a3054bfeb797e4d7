#pragma once
// A folder of a cloud storage. Prepared, it is listed: its storage queues
// the listing, the adapter fills the children (mutableChildren, then
// sortItems) and answers. Searching asks the storage; the results come back
// sorted newest first. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageItem.h"

class MPCloudStorageFolder : public MPCloudStorageItem, public virtual MPStorageItemsContainer {
public:
    MPCloudStorageFolder(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent);

    // The children the adapter fills; the folder owns them.
    [[nodiscard]] MPStorageItems& mutableChildren() { return m_children; }
    void setMutableChildren(MPStorageItems children);
    void removeChildren();
    // Newest first.
    void sortItems() { sortChildrenByDate(m_children); }
    static void sortChildrenByDate(MPStorageItems& items);
    void setDownloaded(bool downloaded) { m_downloaded = downloaded; }
    void setLocalStorageItemsFound(MPStorageItems found);

    // Listed at least once.
    bool isDownloaded() override { return m_downloaded; }
    std::shared_ptr<MPStorageItemsContainer> container() override;
    std::shared_ptr<platform::Image> thumbnail() override;

    // MPStorageItemsContainer.
    MPStorageItems children() override { return m_children; }
    MPStorageItems visibleChildren() override;
    MPStorageItemRef childWithName(const std::string& name) override;
    MPStorageItemRef childWithPath(const std::string& relativePath) override;
    MPStorageItemRef childWithAbsolutePath(const std::string& path) override;
    // Queues a new listing and runs the completion at once.
    void recursiveRefreshChildrenWithCompletion(std::function<void()> completion) override;
    std::shared_ptr<MPStorageItemsContainerDelegate> containerDelegate() const override { return m_containerDelegate.lock(); }
    void setContainerDelegate(const std::shared_ptr<MPStorageItemsContainerDelegate>& delegate) override { m_containerDelegate = delegate; }
    void searchItemsWithText(const std::string& text, bool recursively) override;
    void finishSearchItemsWithResults(const MPStorageItems& results) override;
    MPStorageItems storageItemsFound() override { return m_found; }
    std::shared_ptr<MPLocalSearchContainerDelegate> searchDelegate() const override { return m_searchDelegate.lock(); }
    void setSearchDelegate(const std::shared_ptr<MPLocalSearchContainerDelegate>& delegate) override { m_searchDelegate = delegate; }
    bool supportLiveSearch() const override { return m_supportLiveSearch; }
    void setSupportLiveSearch(bool live) override { m_supportLiveSearch = live; }

    void cloudStorageDidFinishLoadingOfContents(MPCloudStorage& storage) override;
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;

private:
    bool m_downloaded { false };
    bool m_supportLiveSearch { true };
    std::weak_ptr<MPLocalSearchContainerDelegate> m_searchDelegate;
    std::weak_ptr<MPStorageItemsContainerDelegate> m_containerDelegate;
    MPStorageItems m_children;
    std::optional<MPStorageItems> m_visibleChildren;
    MPStorageItems m_found;
};
