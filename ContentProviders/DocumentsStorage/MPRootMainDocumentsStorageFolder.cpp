/*
 * Decides where the main storage's root lies and keeps its tree in step with the disk. create()
 * asks for the container's Documents path, which fills a three-state cache, and picks the root
 * from it and the synchronisation setting; isUbiquitous() later compares the current path with
 * that cache. moveRootToPath() takes the root elsewhere, detaching the file watchers first and
 * attaching them again afterwards. File events are mapped to folders, which are then refreshed.
 * The cache has its own lock, as it can be asked from several threads.
 */
#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"

#include "platform/files/Ubiquity.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<MPRootMainDocumentsStorageFolder> MPRootMainDocumentsStorageFolder::create(const std::set<std::string>& ignore)
{
    // The container is asked first; the sandbox is the root unless
    // synchronisation is on and a container exists.
    auto probe = std::make_shared<MPRootMainDocumentsStorageFolder>(sandboxURL(), ignore);
    // Needed even with synchronisation off: it fills the cache on which isUbiquitous() depends.
    auto container = probe->ubiquitousURL();
    bool sync = platform::UserDefaults::standardUserDefaults()->boolForKey(kMPSyncDocumentsKey);
    if (container && sync)
        probe->setPath(*container);
    if (!sync && !probe->isUbiquitous())
        probe->watchOwnFolder();
    return probe;
}

MPRootMainDocumentsStorageFolder::MPRootMainDocumentsStorageFolder(const std::string& path, const std::set<std::string>& ignore)
    : MPMainDocumentsStorageFolder(path, nullptr, ignore)
{
}

MPRootMainDocumentsStorageFolder::~MPRootMainDocumentsStorageFolder()
{
    if (!m_fileEventsObserver)
        return;
    // The observer lives on the main thread; a refresh on a background
    // queue may hold the folder last, so it is stopped there.
    auto stop = [observer = std::move(m_fileEventsObserver)] {
        observer->setDelegate(nullptr);
        observer->stop();
    };
    if (platform::RunLoop::isMainThread())
        stop();
    else
        platform::RunLoop::main()->perform(std::move(stop));
}

std::string MPRootMainDocumentsStorageFolder::sandboxURL()
{
    return standardizedPath(platform::Container::documentsDirectory());
}

std::optional<std::string> MPRootMainDocumentsStorageFolder::ubiquitousURL()
{
    {
        std::lock_guard lock(m_cacheMutex);
        if (m_cache == Cache::Known)
            return m_cachedUbiquitousURL;
        if (m_cache == Cache::NoContainer)
            return std::nullopt;
    }
    // Called with the lock released, because updateWithNewUbiquitousUrl() takes the same
    // non-recursive mutex.
    updateWithNewUbiquitousUrl(platform::Ubiquity::shared().containerPath());
    std::lock_guard lock(m_cacheMutex);
    // A missing container leaves NotAsked behind; turning it into NoContainer keeps later calls
    // from asking the platform again until resetUbiquitousURL().
    if (m_cache == Cache::NotAsked)
        m_cache = Cache::NoContainer;
    if (m_cache == Cache::Known)
        return m_cachedUbiquitousURL;
    return std::nullopt;
}

// The old path string stays, but it is read only in the Known state. Until the container is asked
// for again, isUbiquitous() answers false, even for a root lying there.
void MPRootMainDocumentsStorageFolder::resetUbiquitousURL()
{
    std::lock_guard lock(m_cacheMutex);
    m_cache = Cache::NotAsked;
}

void MPRootMainDocumentsStorageFolder::updateWithNewUbiquitousUrl(const std::optional<std::string>& container)
{
    std::lock_guard lock(m_cacheMutex);
    if (!container) {
        m_cache = Cache::NotAsked;
        return;
    }
    // Standardised because isUbiquitous() compares it with path() as plain text. A container at /c
    // gives /c/Documents.
    m_cachedUbiquitousURL = standardizedPath(*container + "/Documents");
    // Known is set before the folder is made and stays set if making it fails.
    m_cache = Cache::Known;
    if (!platform::FileManager::fileExists(m_cachedUbiquitousURL))
        platform::FileManager::createDirectory(m_cachedUbiquitousURL, true).ignore("the merge then finds no destination");
}

bool MPRootMainDocumentsStorageFolder::isUbiquitous() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_cache == Cache::Known && path() == m_cachedUbiquitousURL;
}

std::string MPRootMainDocumentsStorageFolder::humanReadableName() const
{
    return platform::localized("cDocuments");
}

// The observer gets the path as it is now, so a move needs a new observer.
void MPRootMainDocumentsStorageFolder::watchOwnFolder()
{
    setFileEventsObserver(MPFileEventsObserver::create({ path() }));
}

void MPRootMainDocumentsStorageFolder::setFileEventsObserver(const std::shared_ptr<MPFileEventsObserver>& observer)
{
    if (m_fileEventsObserver) {
        m_fileEventsObserver->setDelegate(nullptr);
        m_fileEventsObserver->stop();
    }
    m_fileEventsObserver = observer;
    if (observer) {
        // The delegate is set before run(), so that the first event already has a receiver.
        // Passing null to this method only stops and drops the old observer.
        observer->setDelegate(std::dynamic_pointer_cast<MPRootMainDocumentsStorageFolder>(shared_from_this()));
        observer->run();
    }
}

void MPRootMainDocumentsStorageFolder::moveRootToPath(const std::string& newPath, std::function<void()> completion)
{
    // Presenter and observer are taken off while path() is still the old one, and the presenter is
    // registered again only under the new one. The observer returns after the refresh, and only
    // outside the container.
    resignFilePresenter();
    setFileEventsObserver(nullptr);
    setPath(newPath);
    becomeFilePresenter();
    auto root = std::dynamic_pointer_cast<MPRootMainDocumentsStorageFolder>(shared_from_this());
    recursiveRefreshChildrenWithCompletion([root, completion] {
        root->notifyChildrenUpdated();
        if (!root->isUbiquitous())
            root->watchOwnFolder();
        if (completion)
            completion();
    });
}

void MPRootMainDocumentsStorageFolder::presentedItemDidMoveToPath(const std::string& newPath)
{
    auto root = std::dynamic_pointer_cast<MPRootMainDocumentsStorageFolder>(shared_from_this());
    // Only queues the move, so path() is still the old one when this returns; the captured pointer
    // keeps the root alive until then.
    platform::DispatchQueue::main()->async([root, newPath] { root->moveRootToPath(newPath); });
}

void MPRootMainDocumentsStorageFolder::fileEventsObserverDidGetEventForPaths(MPFileEventsObserver&, const std::vector<std::string>& paths)
{
    // Events that arrive while observation is prevented are dropped, not kept for later; whoever
    // prevents it has to refresh by itself if needed.
    if (m_fileEventsObservingPreventionCounter > 0)
        return;
    std::string own = path();
    // A set, so that a burst of events costs one refresh per folder: a change to the root itself
    // and one to a child whose parent is the root both give the root, refreshed once. Names
    // without a matching child are passed over.
    std::set<std::shared_ptr<MPMainDocumentsStorageFolder>> folders;
    for (const auto& changed : paths) {
        std::shared_ptr<MPMainDocumentsStorageFolder> folder;
        if (standardizedPath(changed) == own) {
            folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(shared_from_this());
        } else if (auto child = childWithName(platform::FileManager::lastPathComponent(changed))) {
            folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(child->parent());
        }
        if (folder)
            folders.insert(folder);
    }
    for (auto& folder : folders)
        folder->recursiveRefreshChildrenWithCompletion([folder] { folder->notifyChildrenUpdated(); });
}
