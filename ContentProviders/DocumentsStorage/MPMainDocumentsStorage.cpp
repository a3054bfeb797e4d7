/*
 * Switches the user's documents between the sandbox and the iCloud container and keeps the item
 * tree in step with both. Synchronisation merges go through addOperationWithType, whose finish
 * callback refreshes or moves the root folder and ends in onFinishMergingOperation, where the
 * state flags are cleared and the delegates told of a completed switch. An activation checks the
 * account again and restarts merge, query and folder watching, which a move to the background has
 * stopped. Query results are looked up on a serial queue and applied on the main one. Callbacks
 * that outlast a call hold the storage weakly and give up once it is gone.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorage.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "platform/files/Ubiquity.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<MPMainDocumentsStorage> MPMainDocumentsStorage::create()
{
    return std::make_shared<MPMainDocumentsStorage>();
}

// The flag stays empty when nothing was ever stored, and isSynchronized reads empty as off.
MPMainDocumentsStorage::MPMainDocumentsStorage()
{
    auto flag = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPSyncDocumentsKey);
    if (!flag.isNull())
        m_syncDocumentsFlagValue = flag.boolValue();
}

MPMainDocumentsStorage::~MPMainDocumentsStorage()
{
    // The storage registered under its own address, so that key has to leave the center before the
    // memory is released.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_mergingOperationQueue)
        m_mergingOperationQueue->cancelAllOperations();
    if (m_sharedFolderObserver)
        m_sharedFolderObserver->stop();
}

// Works only while a shared_ptr owns the storage, so it cannot be used in the constructor, and
// storages have to come from create.
std::shared_ptr<MPMainDocumentsStorage> MPMainDocumentsStorage::self()
{
    return std::static_pointer_cast<MPMainDocumentsStorage>(shared_from_this());
}

// The static queue is made on first use and shared by all storages; being serial, it handles one
// batch of query results at a time.
std::shared_ptr<platform::DispatchQueue> MPMainDocumentsStorage::metadataUpdatingQueue()
{
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.metadataUpdatingQueue");
    return queue;
}

std::shared_ptr<MPRootMainDocumentsStorageFolder> MPMainDocumentsStorage::rootFolder()
{
    // The lock is needed because mergeLegacyStorage also gets here from the items processing
    // queue; without it two threads could each create a root.
    std::lock_guard lock(m_rootMutex);
    if (!m_rootFolder)
        m_rootFolder = MPRootMainDocumentsStorageFolder::create({ "Inbox" });
    return m_rootFolder;
}

void MPMainDocumentsStorage::setSyncFlag(bool on)
{
    m_syncDocumentsFlagValue = on;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // A missing key reads as false through boolForKey, so comparing values alone would skip
    // storing a first "off"; the isNull test makes sure that choice is written.
    if (defaults->objectForKey(kMPSyncDocumentsKey).isNull() || defaults->boolForKey(kMPSyncDocumentsKey) != on) {
        defaults->setBool(on, kMPSyncDocumentsKey);
        defaults->synchronize();
    }
}

void MPMainDocumentsStorage::saveDocumentWithSourceURL(const std::optional<std::string>& sourcePath,
    const std::optional<std::string>& preferredName, bool shouldRemoveSource, MPSaveCompletion completion)
{
    if (!sourcePath) {
        // A missing source is reported as a failure without an error, at once and on the caller's
        // thread.
        if (completion)
            completion(false, std::nullopt);
        return;
    }
    rootFolder()->saveDocumentWithSourceURL(sourcePath, preferredName, shouldRemoveSource, std::move(completion));
}

// Makes the given merge the current one. The operation receives the sandbox and container paths as
// they are now, so a later change of container does not reach a merge already queued.
void MPMainDocumentsStorage::addOperationWithType(MPMergingOperationType type, std::function<void(MPMergingOperationType)> finish)
{
    auto root = rootFolder();
    auto operation = std::make_shared<MPMainDocumentsStorageMergingOperation>(type, root->sandboxURL(), root->ubiquitousURL());
    m_currentMergingOperationType = type;
    operation->setFinishBlock(std::move(finish));
    if (!m_mergingOperationQueue) {
        m_mergingOperationQueue = platform::OperationQueue::create("com.example.steward.mergingOperationQueue");
        // With one operation at a time, a cancelled merge has to leave the queue before its
        // successor starts, so two merges do not move the same files together.
        m_mergingOperationQueue->setMaxConcurrentOperationCount(1);
    }
    // Cancelling must come before adding, or the new operation would be cancelled along with the
    // old ones.
    m_mergingOperationQueue->cancelAllOperations();
    m_mergingOperationQueue->addOperation(operation);
}

// Does nothing when synchronisation is already on or there is no container. Otherwise it stores
// the flag, announces the merge, moves the root to the container and merges the sandbox into it;
// the query and the folder watching start after the tree has been refreshed.
void MPMainDocumentsStorage::enableDocumentSync()
{
    auto root = rootFolder();
    if (isSynchronized() || !root->ubiquitousURL())
        return;
    // While this is set, file events are ignored, so the files moved by the merge cannot start
    // another merge that would cancel this one.
    m_performingEnableDocumentSync = true;
    m_checkSyncDocumentsAbilityStarted = false;
    setSyncFlag(true);
    m_delegateHolder.makeDelegatesPerform([this](MPDocumentsStorageDelegate& d) { d.documentStorageWillStartMergeOfSynchronizedItems(*this); });
    // Here the root moves before the merge starts, whereas an activation merges first and moves
    // afterwards.
    if (auto container = root->ubiquitousURL())
        root->moveRootToPath(*container);
    std::weak_ptr<MPMainDocumentsStorage> weak = self();
    addOperationWithType(MPMergingOperationTypeMergeIntoContainer, [weak](MPMergingOperationType) {
        platform::DispatchQueue::main()->async([weak] {
            auto storage = weak.lock();
            if (!storage)
                return;
            auto root = storage->rootFolder();
            root->recursiveRefreshChildrenWithCompletion([weak] {
                auto storage = weak.lock();
                if (!storage)
                    return;
                storage->rootFolder()->notifyChildrenUpdated();
                // This clears the enabling flag, so it comes before the watching starts; the other
                // way round, early file events would be dropped.
                storage->onFinishMergingOperation();
                storage->startQuery();
                storage->startObservingSharingLocation();
            });
        });
    });
    MPDocumentsStorageAnalytics::send("Enable to use iCloud");
}

// Turns synchronisation off: the restoring merge brings documents back, then the root returns to
// the sandbox. With keepLocalCopies the merge type is RestoreAll, without it RestoreNotUploaded.
void MPMainDocumentsStorage::disableDocumentSync(bool keepLocalCopies)
{
    if (!isSynchronized())
        return;
    setSyncFlag(false);
    // Watching ends before the merge is queued, so that documents restored into the sandbox are
    // not taken for another writer's changes.
    stopObservingSharingLocation();
    stopQuery();
    auto container = rootFolder()->ubiquitousURL();
    if (container)
        m_delegateHolder.makeDelegatesPerform([this](MPDocumentsStorageDelegate& d) { d.documentStorageWillStartMergeOfSynchronizedItems(*this); });
    MPDocumentsStorageAnalytics::send("Disable to use iCloud");
    m_performingDisableDocumentSync = true;
    // Without a container there is nothing to restore from, so only the root is moved.
    if (!container) {
        onFinishDisablingDocumentSync();
        return;
    }
    std::weak_ptr<MPMainDocumentsStorage> weak = self();
    addOperationWithType(keepLocalCopies ? MPMergingOperationTypeRestoreAll : MPMergingOperationTypeRestoreNotUploaded,
        [weak](MPMergingOperationType) {
            platform::DispatchQueue::main()->async([weak] {
                if (auto storage = weak.lock())
                    storage->onFinishDisablingDocumentSync();
            });
        });
}

// Ends a restoring merge by moving the root to the sandbox. It serves both the user's switch-off
// and an account that became unavailable; in the second case the stored flag stays on, so a later
// activation can merge again.
void MPMainDocumentsStorage::onFinishDisablingDocumentSync()
{
    auto root = rootFolder();
    std::weak_ptr<MPMainDocumentsStorage> weak = self();
    root->moveRootToPath(root->sandboxURL(), [weak] {
        if (auto storage = weak.lock())
            storage->onFinishMergingOperation();
    });
}

// Closes a merge of whatever kind. Delegates hear of it only when a switch was under way: after
// enableDocumentSync they get state true, after disableDocumentSync false, while a merge started
// by a file event or an activation just clears the flags and returns.
void MPMainDocumentsStorage::onFinishMergingOperation()
{
    m_currentMergingOperationType = MPMergingOperationTypeNone;
    bool wasDisabling = m_performingDisableDocumentSync;
    m_performingDisableDocumentSync = false;
    if (m_performingEnableDocumentSync) {
        m_performingEnableDocumentSync = false;
    } else if (!wasDisabling) {
        m_checkSyncDocumentsAbilityStarted = false;
        return;
    }
    bool state = isSynchronized();
    m_delegateHolder.makeDelegatesPerform([this, state](MPDocumentsStorageDelegate& d) { d.documentStorageDidChangeSynchronizationState(*this, state); });
    m_delegateHolder.makeDelegatesPerform([this](MPDocumentsStorageDelegate& d) { d.documentStorageDidFinishMergeOfSynchronizedItems(*this); });
    m_checkSyncDocumentsAbilityStarted = false;
}

// Checks the account and picks one course: with synchronisation off, merge the legacy folder; with
// the account unavailable, restore what was not uploaded and return to the sandbox; otherwise
// merge the sandbox into the container and then resume query and watching.
void MPMainDocumentsStorage::handleDidBecomeActive()
{
    std::weak_ptr<MPMainDocumentsStorage> weak = self();
    MPUbiquitousAccessorsChecker::checkUbiquityContainerAccessorsWithCompletionHandler([weak](MPUbiquityTokenState state,
                                                                                            std::optional<std::string> container) {
        auto storage = weak.lock();
        if (!storage)
            return;
        auto root = storage->rootFolder();
        // When the account is unavailable the root keeps the container it knows, because the
        // restoring merge below is given that path.
        if (state != MPUbiquityTokenStateUnavailable)
            root->updateWithNewUbiquitousUrl(container);
        // A second activation during a running check stops here; going on would queue a new merge
        // and cancel the first.
        if (storage->m_checkSyncDocumentsAbilityStarted)
            return;
        if (!storage->isSynchronized()) {
            // The legacy merge moves files and folders, so it runs off the main thread.
            MPMainDocumentsStorageItem::sharedItemsProcessingQueue()->async([weak] {
                if (auto storage = weak.lock())
                    storage->mergeLegacyStorage();
            });
            return;
        }
        if (platform::FileManager::fileExists(root->legacySandboxURL()))
            platform::FileManager::removeItem(root->legacySandboxURL()).ignore("a legacy folder that stays is removed next time");
        if (state == MPUbiquityTokenStateUnavailable) {
            // A restore already running is not restarted, and a root that is back in the sandbox
            // needs none.
            if (storage->m_currentMergingOperationType != MPMergingOperationTypeRestoreNotUploaded && root->isUbiquitous()) {
                storage->m_checkSyncDocumentsAbilityStarted = true;
                storage->stopQuery();
                storage->stopObservingSharingLocation();
                storage->addOperationWithType(MPMergingOperationTypeRestoreNotUploaded, [weak](MPMergingOperationType) {
                    platform::DispatchQueue::main()->async([weak] {
                        if (auto storage = weak.lock())
                            storage->onFinishDisablingDocumentSync();
                    });
                });
            }
            return;
        }
        if (storage->m_currentMergingOperationType == MPMergingOperationTypeMergeIntoContainer)
            return;
        // Stays set, and isBusy true, until onFinishMergingOperation or the query's first
        // gathering clears it.
        storage->m_checkSyncDocumentsAbilityStarted = true;
        storage->addOperationWithType(MPMergingOperationTypeMergeIntoContainer, [weak](MPMergingOperationType) {
            auto storage = weak.lock();
            if (!storage)
                return;
            storage->rootFolder()->recursiveRefreshChildrenWithCompletion([weak] {
                auto storage = weak.lock();
                if (!storage)
                    return;
                auto root = storage->rootFolder();
                // Shared by both branches below, so that watching and query start after the root
                // has reached its final place, whether or not it had to move.
                auto finish = [weak] {
                    auto storage = weak.lock();
                    if (!storage)
                        return;
                    storage->onFinishMergingOperation();
                    storage->startObservingSharingLocation();
                    storage->startQuery();
                };
                auto container = root->ubiquitousURL();
                // Without a container the root stays in the sandbox.
                if (!root->isUbiquitous() && container)
                    root->moveRootToPath(*container, finish);
                else
                    finish();
            });
        });
    });
}

void MPMainDocumentsStorage::observeApplicationState()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing earlier registrations first lets this be called repeatedly without handling a
    // notification twice.
    center.removeObserver(this);
    std::weak_ptr<MPMainDocumentsStorage> weak = self();
    center.addObserver(this, platform::kApplicationDidBecomeActiveNotification, nullptr, [weak](const platform::Notification&) {
        if (auto storage = weak.lock())
            storage->handleDidBecomeActive();
    });
    center.addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr, [weak](const platform::Notification&) {
        if (auto storage = weak.lock())
            storage->didEnterBackground();
    });
}

// The query and the watching come back through the merge of the next activation; a merge already
// queued is left to run.
void MPMainDocumentsStorage::didEnterBackground()
{
    if (!isSynchronized())
        return;
    stopQuery();
    stopObservingSharingLocation();
}

void MPMainDocumentsStorage::updateMainDocumentItemWithUrl(const std::string& path)
{
    auto root = rootFolder();
    // The root is compared separately from its children, and on the standardized path, so another
    // spelling of the same folder still matches.
    MPStorageItemRef item = MPMainDocumentsStorageItem::standardizedPath(path) == root->path() ? root : root->childWithAbsolutePath(path);
    // A path without an item gives null here and is ignored.
    if (auto entry = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(item)) {
        // A folder is refreshed with its whole subtree and announced afterwards; a single file
        // only has to look at itself again.
        if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(entry))
            folder->recursiveRefreshChildrenWithCompletion([folder] { folder->notifyChildrenUpdated(); });
        else
            entry->presentedItemDidChange();
    }
}

void MPMainDocumentsStorage::blockThumbnailForItemWithUrl(const std::string& path)
{
    // A path that leads to a folder or to no item fails the cast and is ignored; unblocking works
    // the same way.
    if (auto file = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(rootFolder()->childWithAbsolutePath(path)))
        file->blockThumbnail();
}

void MPMainDocumentsStorage::unblockThumbnailForItemWithUrl(const std::string& path)
{
    if (auto file = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(rootFolder()->childWithAbsolutePath(path)))
        file->unblockThumbnail();
}

// The existence of the legacy folder is the sole sign that a merge is due, so removing or moving
// it away is what marks the work as finished.
bool MPMainDocumentsStorage::needsMergeLegacyStorage()
{
    return platform::FileManager::fileExists(rootFolder()->legacySandboxURL());
}

// Moves the legacy documents into the sandbox. If a step fails, what is left is moved whole to
// LegacyStorage in the sandbox; should that fail too, the folder stays and a later activation
// tries again.
void MPMainDocumentsStorage::mergeLegacyStorage()
{
    if (!needsMergeLegacyStorage())
        return;
    auto root = rootFolder();
    std::string legacy = root->legacySandboxURL();
    bool success = true;
    // The rename keeps old inbox files apart from the sandbox's own Inbox: Inbox/a.pdf ends up as
    // Inbox_1/a.pdf. If it fails, the merge is skipped.
    if (platform::FileManager::fileExists(legacy + "/Inbox"))
        success = platform::FileManager::moveItem(legacy + "/Inbox", legacy + "/Inbox_1").ok();
    if (success)
        success = mergeContentsOfRelativePath(".");
    if (success)
        platform::FileManager::removeItem(legacy).ignore("an emptied legacy folder that stays is merged again");
    else
        platform::FileManager::moveItem(legacy, root->sandboxURL() + "/LegacyStorage").ignore("the legacy documents stay where they are");
}

// Walks one legacy folder, given relative to the legacy root, and returns false if anything in it
// could not be listed or moved. A failure does not end the walk, so the remaining entries are
// still moved.
bool MPMainDocumentsStorage::mergeContentsOfRelativePath(const std::string& relative)
{
    auto root = rootFolder();
    std::string legacy = root->legacySandboxURL();
    std::string folder = MPMainDocumentsStorageItem::standardizedPath(legacy + "/" + relative);
    auto names = platform::FileManager::contentsOfDirectory(folder);
    if (!names)
        return false;
    bool result = true;
    for (const auto& name : *names) {
        // Names starting with a dot are left behind and do not count as a failure.
        if (name.empty() || name[0] == '.')
            continue;
        // At the top level the "." is dropped: "." with b.txt gives b.txt, and "a" with b.txt
        // gives a/b.txt.
        std::string childRelative = relative == "." ? name : relative + "/" + name;
        std::string destination = root->sandboxURL() + "/" + childRelative;
        if (platform::FileManager::isDirectory(folder + "/" + name)) {
            NSFileManager_MPExtension::createDirectoryIfAbsent(destination);
            // The recursive call stands first on purpose; after result, a single earlier failure
            // would short-circuit it and leave the folder's contents unmoved.
            result = mergeContentsOfRelativePath(childRelative) && result;
        } else if (!NSFileManager_MPExtension::moveItemRenamingIfExists(folder + "/" + name, destination)) {
            result = false;
        }
    }
    return result;
}

// Creates the query when there is none and starts it. One handler serves both the first gathering
// and later updates, told apart by its bool.
void MPMainDocumentsStorage::startQuery()
{
    if (!m_metadataQuery) {
        m_metadataQuery = platform::UbiquitousMetadataQuery::create();
        // The interval is read only at creation, so a changed value takes effect with the next
        // query.
        m_metadataQuery->setNotificationBatchingInterval(m_metadataBatching);
        std::weak_ptr<MPMainDocumentsStorage> weak = self();
        auto updated = [weak](bool gathering) {
            auto storage = weak.lock();
            // A notification that arrives after stopQuery finds no query and is dropped.
            if (!storage || !storage->m_metadataQuery)
                return;
            auto query = storage->m_metadataQuery;
            // Updates stay off until this batch has been applied. The completion holds the query
            // itself, so they are turned on again even if the storage has let go of it meanwhile.
            query->disableUpdates();
            storage->checkUpdatedMetadata(query->results(), [weak, query, gathering] {
                query->enableUpdates();
                if (auto storage = weak.lock(); storage && gathering)
                    storage->m_checkSyncDocumentsAbilityStarted = false;
            });
        };
        m_metadataQuery->setDidFinishGatheringHandler([updated] { updated(true); });
        m_metadataQuery->setDidUpdateHandler([updated] { updated(false); });
    }
    m_metadataQuery->start();
}

// The query is discarded, not paused; the next startQuery builds a new one with new handlers.
void MPMainDocumentsStorage::stopQuery()
{
    if (!m_metadataQuery)
        return;
    m_metadataQuery->stop();
    m_metadataQuery = nullptr;
}

// Finds the items for the results on the serial queue, then updates them on the main queue,
// refreshes the tree and tells of the change. It holds the root and not the storage, so completion
// does not depend on the storage still being there.
void MPMainDocumentsStorage::checkUpdatedMetadata(std::vector<platform::UbiquitousMetadataQuery::Item> results, std::function<void()> completion)
{
    auto root = rootFolder();
    metadataUpdatingQueue()->async([root, results, completion] {
        std::vector<std::pair<std::shared_ptr<MPMainDocumentsStorageItem>, platform::UbiquitousMetadataQuery::Item>> found;
        for (const auto& result : results) {
            if (platform::FileManager::fileExists(result.path)) {
                if (auto item = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(root->childWithAbsolutePath(result.path)))
                    found.push_back({ item, result });
            } else {
                // A result with no file on disk has its download started and is left out of this
                // batch.
                platform::Ubiquity::shared().startDownloading(result.path).ignore("the item is listed after a later update");
            }
        }
        platform::DispatchQueue::main()->async([root, found, completion] {
            for (auto& [item, record] : found)
                item->updateWithMetadataItem(record);
            root->recursiveRefreshChildrenWithCompletion([root, completion] {
                root->notifyChildrenUpdated();
                if (completion)
                    completion();
            });
        });
    });
}

// Watches the sandbox even while the root is in the container, so that files other writers put
// there can be merged. The flag keeps a second call from replacing a running observer.
void MPMainDocumentsStorage::startObservingSharingLocation()
{
    if (m_observingSharedLocation)
        return;
    m_sharedFolderObserver = MPFileEventsObserver::create({ MPRootMainDocumentsStorageFolder::sandboxURL() });
    m_sharedFolderObserver->setDelegate(self());
    m_sharedFolderObserver->run();
    m_observingSharedLocation = true;
}

void MPMainDocumentsStorage::stopObservingSharingLocation()
{
    if (!m_observingSharedLocation)
        return;
    // Stopping comes before the release because a wait may still be pending; once stopped, it
    // tells nobody.
    m_sharedFolderObserver->stop();
    m_sharedFolderObserver->setDelegate(nullptr);
    m_sharedFolderObserver = nullptr;
    m_observingSharedLocation = false;
}

// Merges the sandbox into the container after another writer's change. The reported paths are not
// used, since the merge is given the whole sandbox. While a switch is under way the event is
// dropped, because a new merge would cancel the one the switch waits for.
void MPMainDocumentsStorage::fileEventsObserverDidGetEventForPaths(MPFileEventsObserver&, const std::vector<std::string>&)
{
    if (!rootFolder()->isUbiquitous() || m_performingEnableDocumentSync || m_performingDisableDocumentSync)
        return;
    std::weak_ptr<MPMainDocumentsStorage> weak = self();
    addOperationWithType(MPMergingOperationTypeMergeIntoContainer, [weak](MPMergingOperationType) {
        auto storage = weak.lock();
        if (!storage)
            return;
        storage->rootFolder()->recursiveRefreshChildrenWithCompletion([weak] {
            if (auto storage = weak.lock()) {
                storage->rootFolder()->notifyChildrenUpdated();
                storage->onFinishMergingOperation();
            }
        });
    });
}
