#pragma once
// The main documents storage: the user's documents in the sandbox
// Documents folder or, with iCloud synchronisation on, in the container's
// Documents folder. Switching synchronisation merges documents between the
// two (one merge at a time; a new merge cancels the running one), the
// storage follows the iCloud account at each activation, follows iCloud's
// changes through the metadata query and other writers through file
// events.
//
// When synchronisation is on but no container is given (an account
// without one), the root stays in the sandbox and keeps being watched.
//
// Lives on the main thread; merges run on their own queue and hop back.

#include <memory>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageMergingOperation.h"
#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPUbiquitousAccessorsChecker.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/files/UbiquitousMetadataQuery.h"
#include "platform/foundation/OperationQueue.h"

class MPMainDocumentsStorage : public MPDocumentsStorage, public MPFileEventsObserverDelegate {
public:
    static std::shared_ptr<MPMainDocumentsStorage> create();
    MPMainDocumentsStorage();
    ~MPMainDocumentsStorage() override;

    std::string storageName() const override { return "MainStorage"; }
    MPStorageItemRef rootItem() override { return rootFolder(); }
    std::shared_ptr<MPRootMainDocumentsStorageFolder> rootFolder();
    void addDelegate(const std::shared_ptr<MPDocumentsStorageDelegate>& delegate) override { m_delegateHolder.addDelegate(delegate); }
    void removeDelegate(const MPDocumentsStorageDelegate* delegate) override { m_delegateHolder.removeDelegate(delegate); }
    void saveDocumentWithSourceURL(const std::optional<std::string>& sourcePath, const std::optional<std::string>& preferredName,
        bool shouldRemoveSource, MPSaveCompletion completion) override;

    bool isSynchronized() const { return m_syncDocumentsFlagValue.value_or(false); }
    void enableDocumentSync();
    void disableDocumentSync(bool keepLocalCopies);
    void handleDidBecomeActive();
    void didEnterBackground();
    // Follows the platform application's activations and moves to the
    // background (the application shell's calls, until it makes them).
    void observeApplicationState();
    void updateMainDocumentItemWithUrl(const std::string& path);
    void blockThumbnailForItemWithUrl(const std::string& path);
    void unblockThumbnailForItemWithUrl(const std::string& path);

    bool needsMergeLegacyStorage();
    void mergeLegacyStorage();

    void startQuery();
    void stopQuery();
    bool isQueryRunning() const { return m_metadataQuery && m_metadataQuery->isStarted(); }
    // Tests shorten the query's batching (10 s).
    void setMetadataBatchingIntervalForTesting(double seconds) { m_metadataBatching = seconds; }

    void addOperationWithType(MPMergingOperationType type, std::function<void(MPMergingOperationType)> finish);
    MPMergingOperationType currentMergingOperationType() const { return m_currentMergingOperationType; }
    bool isBusy() const { return m_performingEnableDocumentSync || m_performingDisableDocumentSync || m_checkSyncDocumentsAbilityStarted; }
    void startObservingSharingLocation();
    void stopObservingSharingLocation();
    bool isObservingSharedLocation() const { return m_observingSharedLocation; }
    void fileEventsObserverDidGetEventForPaths(MPFileEventsObserver& observer, const std::vector<std::string>& paths) override;

private:
    void setSyncFlag(bool on);
    void onFinishMergingOperation();
    void onFinishDisablingDocumentSync();
    void checkUpdatedMetadata(std::vector<platform::UbiquitousMetadataQuery::Item> results, std::function<void()> completion);
    bool mergeContentsOfRelativePath(const std::string& relative);
    std::shared_ptr<MPMainDocumentsStorage> self();
    static std::shared_ptr<platform::DispatchQueue> metadataUpdatingQueue();

    std::optional<bool> m_syncDocumentsFlagValue;
    std::mutex m_rootMutex;
    std::shared_ptr<MPRootMainDocumentsStorageFolder> m_rootFolder;
    GBDelegateMultiplexer<MPDocumentsStorageDelegate> m_delegateHolder;
    std::shared_ptr<platform::UbiquitousMetadataQuery> m_metadataQuery;
    double m_metadataBatching { 10 };
    std::shared_ptr<platform::OperationQueue> m_mergingOperationQueue;
    MPMergingOperationType m_currentMergingOperationType { MPMergingOperationTypeNone };
    std::shared_ptr<MPFileEventsObserver> m_sharedFolderObserver;
    bool m_checkSyncDocumentsAbilityStarted { false };
    bool m_performingEnableDocumentSync { false };
    bool m_performingDisableDocumentSync { false };
    bool m_observingSharedLocation { false };
};
