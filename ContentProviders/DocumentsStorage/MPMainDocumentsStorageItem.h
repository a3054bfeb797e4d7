#pragma once
// The base of every item of the main documents storage: a file-system
// entry (its path), its names and relative URL parts, a weak link to its
// folder, a lock counter, the iCloud download state, the preparation for
// presentation and deletion on disk. It is also a file presenter, so that
// coordinated reads, writes and moves by others reach the tree.
//
// Lives on the main thread: delegates, the lock counter and notifications
// are main-thread state. The path and the metadata record are guarded, as
// the presenter callbacks and worker queues read and replace them. The
// downloaded flag is changed on the main thread only and guarded too, since
// folder refreshes ask `isDownloaded` on their queue.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/UbiquitousMetadataQuery.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Status.h"

class MPMainDocumentsStorageItem : public virtual MPLocalStorageItem, public platform::FilePresenter {
public:
    // `path` is standardised (taken over as it is when it already is one);
    // `isFolder` marks folder URLs (trailing "/").
    MPMainDocumentsStorageItem(std::string path, const std::shared_ptr<MPStorageItem>& parent, bool isFolder);
    ~MPMainDocumentsStorageItem() override;

    static std::shared_ptr<platform::DispatchQueue> sharedItemsProcessingQueue();
    static std::shared_ptr<platform::DispatchQueue> loadItemQueue();
    static std::shared_ptr<platform::DispatchQueue> downloadedFlagCheckingQueue();
    // Lexically standardised: no ".", "..", repeated or trailing "/".
    static std::string standardizedPath(const std::string& path);
    static std::string standardizedPath(std::string&& path);

    // Registers this item with the file coordinator as a presenter.
    void becomeFilePresenter();
    void resignFilePresenter();
    void markAsSearchResult() { m_searchResult = true; }
    bool isSearchResult() const { return m_searchResult; }

    // MPStorageItem
    void prepareForPresentation() override;
    void cancelPreparingForPresentation() override;
    bool isPreparingForPresentation() const override { return m_preparingForPresentation; }
    void cleanUp() override { }
    void invalidate() override;
    std::shared_ptr<MPStorageItemDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPStorageItemDelegate>& delegate) override { m_delegate = delegate; }
    std::optional<std::string> identifier() const override { return path(); }
    std::string name() const override;
    std::string humanReadableName() const override { return name(); }
    std::optional<platform::Date> modificationDate() const override { return std::nullopt; }
    platform::URL URL() const override;
    std::string URLPartRalativeToStorageRoot() const override;
    std::string URLPartRalativeToParent() const override;
    MPStorageItemRef parent() const override { return m_parent.lock(); }
    std::shared_ptr<platform::Image> thumbnail() override { return nullptr; }
    void downloadItem() override;
    bool isDownloaded() override;
    double percentDownloaded() override;
    bool implementsPercentDownloaded() const override { return true; }

    // MPLocalStorageItem
    bool lock() override;
    bool unlock() override;
    bool isLocked() const override { return m_locksCounter > 0; }
    int locksCounter() const { return m_locksCounter; }
    void onFinishFileOperation() override;
    void resetParent() override { m_parent.reset(); }
    bool isVisible() const override;
    bool isUbiquitous() const override;
    std::string path() const override;
    void setPath(const std::string& path);
    // Calls `reader` with the path, not copied, under the item's lock;
    // `reader` must not call back into the item.
    template <class Reader>
    decltype(auto) withPath(Reader&& reader) const
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Reader>(reader)(std::string_view(m_path));
    }

    virtual bool isAvailable() const { return true; }
    virtual void update() { notifyDidUpdate(); }
    virtual void onFinishDownloading() { notifyDidUpdate(); }
    virtual void prepareForDeletion() { }
    void updateWithMetadataItem(const platform::UbiquitousMetadataQuery::Item& item);
    void updateWithItem(const MPMainDocumentsStorageItem& other);
    std::optional<platform::UbiquitousMetadataQuery::Item> metadataItem() const;
    std::optional<bool> downloadedFlagValue() const;

    // Deletes the entry under a coordinated write (the given coordinator or
    // a new one); true when it was removed.
    [[nodiscard]] bool deleteCorrespondingFileUsingFileCoordinator(platform::FileCoordinator* coordinator);
    // Locked while the entry is removed on the items-processing queue; the
    // completion comes on the main thread.
    void deleteCorrespondingFileWithCompletionHandler(MPCompletion completion);

    void notifyDidFinishLoading();
    void notifyDidFailLoadingWithError(const platform::Error& error);
    void notifyDidUpdate();

    // FilePresenter
    std::string presentedItemPath() const override { return path(); }
    void relinquishPresentedItemToReader(std::function<void(std::function<void()>)> reader) override;
    void relinquishPresentedItemToWriter(std::function<void(std::function<void()>)> writer) override;
    void presentedItemDidMoveToPath(const std::string& newPath) override;
    void presentedItemDidChange() override;

protected:
    virtual platform::Status prepareForPresentationPrivately() { return {}; }
    void refreshParentAndNotify();
    std::shared_ptr<platform::FilePresenter> presenterRef();
    // Main thread. Sets the downloaded flag; true when it was not YES
    // before, so that the caller runs `onFinishDownloading` once.
    [[nodiscard]] bool markDownloaded();

    const bool m_isFolder;
    bool m_preparingForPresentation { false };
    bool m_searchResult { false };
    std::weak_ptr<MPStorageItemDelegate> m_delegate;
    int m_locksCounter { 0 };
    std::weak_ptr<MPStorageItem> m_parent;

private:
    mutable std::mutex m_mutex;
    std::string m_path;
    std::optional<platform::UbiquitousMetadataQuery::Item> m_metadataItem;
    std::optional<bool> m_downloadedFlagValue;
};
