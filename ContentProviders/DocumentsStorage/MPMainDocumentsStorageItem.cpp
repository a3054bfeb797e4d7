/*
 * Models one file or folder of the document storage: its standardized path, its download state,
 * its preparation for display and its deletion. The path, metadata record and downloaded flag may
 * be read from several threads, so m_mutex guards them. Slow work runs on serial queues shared by
 * all items, and results come back to the main queue before listeners hear of them. File presenter
 * callbacks end either in a raised lock count while others use the file, or in a refresh of the
 * parent folder.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageItem.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "platform/files/Ubiquity.h"
#include "platform/foundation/FileManager.h"

std::shared_ptr<platform::DispatchQueue> MPMainDocumentsStorageItem::sharedItemsProcessingQueue()
{
    // Created on the first call and then shared by every item, so deletions run one at a time.
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.itemsProcessingQueue");
    return queue;
}

std::shared_ptr<platform::DispatchQueue> MPMainDocumentsStorageItem::loadItemQueue()
{
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.loadItemQueue");
    return queue;
}

std::shared_ptr<platform::DispatchQueue> MPMainDocumentsStorageItem::downloadedFlagCheckingQueue()
{
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.downloadedFlagCheckingQueue");
    return queue;
}

namespace main_storage_item_detail {

// Absolute, with no empty, "." or ".." component and no trailing "/": as
// listings and searches make paths, so most need no rebuilding.
bool isStandardized(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // "/" needs its own case: the loop would find an empty part after the slash and reject it.
    if (path.size() == 1)
        return true;
    std::size_t start = 1;
    while (true) {
        // Without a further slash find gives npos, the largest value, so min picks the end of the
        // path.
        const auto end = std::min(path.find('/', start), path.size());
        const auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

} // namespace main_storage_item_detail

// Works on the text alone and always yields an absolute path: "a/./b/../c" becomes "/a/c".
std::string MPMainDocumentsStorageItem::standardizedPath(const std::string& path)
{
    if (main_storage_item_detail::isStandardized(path))
        return path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound is inclusive because a trailing slash leaves start equal to the size; that last
    // empty part is then skipped.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to drop is ignored, so "/../x" becomes "/x".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string MPMainDocumentsStorageItem::standardizedPath(std::string&& path)
{
    if (main_storage_item_detail::isStandardized(path))
        return std::move(path);
    // The cast selects the copying overload; passing std::move(path) here would call this overload
    // again without end.
    return standardizedPath(static_cast<const std::string&>(path));
}

MPMainDocumentsStorageItem::MPMainDocumentsStorageItem(std::string path, const std::shared_ptr<MPStorageItem>& parent, bool isFolder)
    : m_isFolder(isFolder)
    , m_parent(parent)
    , m_path(standardizedPath(std::move(path)))
{
}

MPMainDocumentsStorageItem::~MPMainDocumentsStorageItem()
{
    // Goes by raw pointer, since shared_from_this() no longer works once destruction has begun.
    platform::FileCoordinator::removeFilePresenter(this);
}

std::shared_ptr<platform::FilePresenter> MPMainDocumentsStorageItem::presenterRef()
{
    // The aliasing constructor points at the FilePresenter base but shares the item's own
    // reference count, so weak pointers made from it expire with the item.
    return std::shared_ptr<platform::FilePresenter>(shared_from_this(), static_cast<platform::FilePresenter*>(this));
}

// The item must already be owned by a shared_ptr, as presenterRef() needs shared_from_this(); the
// constructor therefore cannot do this.
void MPMainDocumentsStorageItem::becomeFilePresenter()
{
    platform::FileCoordinator::addFilePresenter(presenterRef());
}

void MPMainDocumentsStorageItem::resignFilePresenter()
{
    platform::FileCoordinator::removeFilePresenter(this);
}

std::string MPMainDocumentsStorageItem::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void MPMainDocumentsStorageItem::setPath(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_path = standardizedPath(path);
}

std::string MPMainDocumentsStorageItem::name() const
{
    std::string current = path();
    // The root has an empty name, which also makes isVisible() false for it.
    return current == "/" ? std::string() : platform::FileManager::lastPathComponent(current);
}

platform::URL MPMainDocumentsStorageItem::URL() const
{
    return platform::URL::fileURLWithPath(path(), m_isFolder);
}

std::string MPMainDocumentsStorageItem::URLPartRalativeToStorageRoot() const
{
    auto top = parent();
    if (!top)
        return "/";
    // Climbs to the topmost ancestor, the one without a parent.
    while (auto above = top->parent())
        top = above;
    const std::string root = top->URL().absoluteString();
    const std::string own = URL().absoluteString();
    if (root.empty() || own.compare(0, root.size(), root) != 0)
        return "/";
    return own.substr(root.size() - 1);
}

std::string MPMainDocumentsStorageItem::URLPartRalativeToParent() const
{
    auto above = parent();
    if (!above)
        return "/";
    const std::string base = above->URL().absoluteString();
    const std::string own = URL().absoluteString();
    if (own.compare(0, base.size(), base) != 0)
        return "/";
    return own.substr(base.size());
}

bool MPMainDocumentsStorageItem::isVisible() const
{
    std::string own = name();
    return !own.empty() && own[0] != '.';
}

bool MPMainDocumentsStorageItem::isUbiquitous() const
{
    // The answer comes from the parent; an item with no parent, or one of another kind, counts as
    // not ubiquitous.
    auto above = std::dynamic_pointer_cast<MPLocalStorageItem>(parent());
    return above && above->isUbiquitous();
}

void MPMainDocumentsStorageItem::invalidate()
{
    if (auto listener = delegate())
        listener->storageItemDidInvalidate(*this);
}

bool MPMainDocumentsStorageItem::lock()
{
    // Locks nest: after two calls, two unlock() calls are needed to bring the counter back to
    // zero.
    ++m_locksCounter;
    return true;
}

bool MPMainDocumentsStorageItem::unlock()
{
    // An unlock without its lock must not leave credit for the next lock.
    if (m_locksCounter > 0)
        --m_locksCounter;
    return true;
}

void MPMainDocumentsStorageItem::onFinishFileOperation()
{
    if (markDownloaded())
        onFinishDownloading();
}

std::optional<bool> MPMainDocumentsStorageItem::downloadedFlagValue() const
{
    std::lock_guard lock(m_mutex);
    return m_downloadedFlagValue;
}

// Returns true only to the caller that changes the flag. Test and set share one lock, so when two
// threads race just one goes on to announce the download.
bool MPMainDocumentsStorageItem::markDownloaded()
{
    std::lock_guard lock(m_mutex);
    if (m_downloadedFlagValue == true)
        return false;
    m_downloadedFlagValue = true;
    return true;
}

void MPMainDocumentsStorageItem::prepareForPresentation()
{
    // A call made while a preparation is pending does nothing; the pending one reports the
    // outcome.
    if (m_preparingForPresentation)
        return;
    if (auto listener = delegate())
        listener->storageItemDidStartPreparingForPresentation(*this);
    m_preparingForPresentation = true;
    std::weak_ptr<MPStorageItem> weak = weak_from_this();
    auto finish = [weak](platform::Status status) {
        auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(weak.lock());
        // A result that arrives while the flag is clear, as after a cancel, is dropped without
        // telling the delegate.
        if (!self || !self->m_preparingForPresentation)
            return;
        // Cleared before the delegate is told, so that a listener may start a new preparation from
        // its callback.
        self->m_preparingForPresentation = false;
        if (status)
            self->notifyDidFailLoadingWithError(status.error());
        else
            self->notifyDidFinishLoading();
    };
    // Nothing has to be fetched, so the delegate hears of the finish before this method returns.
    if (!isUbiquitous()) {
        finish({});
        return;
    }
    auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(shared_from_this());
    loadItemQueue()->async([self, finish] {
        platform::Status status = self->prepareForPresentationPrivately();
        platform::DispatchQueue::main()->async([finish, status] { finish(status); });
    });
}

void MPMainDocumentsStorageItem::cancelPreparingForPresentation()
{
    // Work already queued still runs to its end; only its report is suppressed.
    m_preparingForPresentation = false;
}

void MPMainDocumentsStorageItem::notifyDidFinishLoading()
{
    if (auto listener = delegate())
        listener->storageItemDidFinishPreparingForPresentation(*this);
}

void MPMainDocumentsStorageItem::notifyDidFailLoadingWithError(const platform::Error& error)
{
    if (auto listener = delegate())
        listener->storageItemDidFailPreparingForPresentationWithError(*this, error);
}

void MPMainDocumentsStorageItem::notifyDidUpdate()
{
    if (auto listener = delegate())
        listener->storageItemDidUpdate(*this);
    if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
        folder->notifyChildPropertiesChanged(*this);
}

std::optional<platform::UbiquitousMetadataQuery::Item> MPMainDocumentsStorageItem::metadataItem() const
{
    std::lock_guard lock(m_mutex);
    return m_metadataItem;
}

// More than a query: it may set the flag, announce a finished download or queue a status check.
// For an available ubiquitous item with no flag and no current record, the first call normally
// returns false, and a later one returns true once the check has published.
bool MPMainDocumentsStorageItem::isDownloaded()
{
    bool ubiquitous = isUbiquitous();
    bool ready = ubiquitous ? (downloadedFlagValue() == true && isAvailable()) : isAvailable();
    if (ready)
        return true;
    if (!isAvailable())
        return false;
    std::weak_ptr<MPStorageItem> weak = weak_from_this();
    // The flag changes, and observers hear of it, on the main thread only;
    // a folder refresh asks from its own queue.
    auto publish = [weak] {
        auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(weak.lock());
        if (self && self->markDownloaded())
            self->onFinishDownloading();
    };
    auto record = metadataItem();
    if (record && record->downloadingStatus == platform::Ubiquity::DownloadingStatus::Current) {
        auto main = platform::DispatchQueue::main();
        // On the main thread the flag is set, and observers told, before this returns; elsewhere
        // true is returned while that is still queued.
        if (main->isCurrent())
            publish();
        else
            main->async(publish);
        return true;
    }
    // The check takes a copy of the path and a weak reference, so a pending one doesn't keep the
    // item alive.
    std::string own = path();
    downloadedFlagCheckingQueue()->async([publish, own] {
        if (platform::Ubiquity::shared().downloadingStatus(own) != platform::Ubiquity::DownloadingStatus::Current)
            return;
        platform::DispatchQueue::main()->async(publish);
    });
    return downloadedFlagValue().value_or(false);
}

double MPMainDocumentsStorageItem::percentDownloaded()
{
    if (!isUbiquitous() || isDownloaded())
        return 100;
    auto record = metadataItem();
    double percent = record ? record->percentDownloaded : 0;
    // Never below 10 while the download is incomplete: a missing record or 3 gives 10, while 45
    // stays 45.
    return percent < 10 ? 10 : percent;
}

void MPMainDocumentsStorageItem::downloadItem()
{
    if (isDownloaded())
        return;
    std::string own = path();
    // Only sends the request; completion shows up later through updateWithMetadataItem() or the
    // check in isDownloaded().
    platform::DispatchQueue::global()->async([own] {
        platform::Ubiquity::shared().startDownloading(own).ignore("a failed download request leaves the item not downloaded");
    });
}

void MPMainDocumentsStorageItem::updateWithMetadataItem(const platform::UbiquitousMetadataQuery::Item& item)
{
    bool was;
    {
        std::lock_guard lock(m_mutex);
        m_metadataItem = item;
        // The old value is read under the same lock that overwrites it, so only a change from not
        // downloaded can be announced below. The lock ends before isDownloaded(), which takes
        // m_mutex itself.
        was = m_downloadedFlagValue.value_or(false);
        m_downloadedFlagValue = item.downloadingStatus == platform::Ubiquity::DownloadingStatus::Current;
    }
    if (!was && isDownloaded())
        onFinishDownloading();
}

void MPMainDocumentsStorageItem::updateWithItem(const MPMainDocumentsStorageItem& other)
{
    // Both values are fetched before locking, so the two items' mutexes are never held together
    // and two items updating from each other cannot deadlock. No download is announced here.
    auto record = other.metadataItem();
    auto flag = other.downloadedFlagValue();
    std::lock_guard lock(m_mutex);
    m_metadataItem = std::move(record);
    m_downloadedFlagValue = flag;
}

bool MPMainDocumentsStorageItem::deleteCorrespondingFileUsingFileCoordinator(platform::FileCoordinator* coordinator)
{
    std::weak_ptr<platform::FilePresenter> presenter = presenterRef();
    platform::FileCoordinator own(presenter);
    platform::FileCoordinator& used = coordinator ? *coordinator : own;
    std::string target = path();
    bool removed = false;
    // The lambda writes to a local by reference, so it has to run before coordinateWriting()
    // returns.
    auto status = used.coordinateWriting(target, platform::FileCoordinator::kWritingForDeleting, [&](const std::string&) {
        removed = platform::FileManager::removeItem(target).ok();
    });
    // Coordination can succeed while the removal fails, so both results count.
    return status.ok() && removed;
}

void MPMainDocumentsStorageItem::deleteCorrespondingFileWithCompletionHandler(MPCompletion completion)
{
    prepareForDeletion();
    // Resigning comes before the removal, so the item isn't called back as a presenter about its
    // own deletion.
    resignFilePresenter();
    (void)lock();
    auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(shared_from_this());
    sharedItemsProcessingQueue()->async([self, completion] {
        bool removed = self->deleteCorrespondingFileUsingFileCoordinator(nullptr);
        // Waits for the main queue, so the next queued deletion starts only after this completion
        // handler has returned. The main thread must not wait on this queue meanwhile, or both
        // would block.
        platform::DispatchQueue::main()->sync([&] {
            self->unlock();
            if (completion)
                completion(removed);
        });
    });
}

void MPMainDocumentsStorageItem::relinquishPresentedItemToReader(std::function<void(std::function<void()>)> reader)
{
    relinquishPresentedItemToWriter(std::move(reader));
}

void MPMainDocumentsStorageItem::relinquishPresentedItemToWriter(std::function<void(std::function<void()>)> writer)
{
    auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(shared_from_this());
    // Synchronous, so the lock count is raised before the other party starts on the file.
    platform::DispatchQueue::main()->sync([&] { (void)self->lock(); });
    // The writer gets a block to call when done; until it does, the item stays locked. That block
    // also keeps the item alive.
    writer([self] { platform::DispatchQueue::main()->async([self] { self->unlock(); }); });
}

void MPMainDocumentsStorageItem::refreshParentAndNotify()
{
    auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent());
    if (!folder)
        return;
    std::weak_ptr<MPStorageItem> weak = weak_from_this();
    folder->recursiveRefreshChildrenWithCompletion([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The parent is looked up again because the refresh may have changed the tree.
        if (auto above = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(self->parent()))
            above->notifyChildrenUpdated();
    });
}

void MPMainDocumentsStorageItem::presentedItemDidMoveToPath(const std::string& newPath)
{
    // Set at once on the calling thread, so path() gives the new location before the refresh
    // reaches the main queue.
    setPath(newPath);
    auto self = shared_from_this();
    platform::DispatchQueue::main()->async([self] {
        std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(self)->refreshParentAndNotify();
    });
}

void MPMainDocumentsStorageItem::presentedItemDidChange()
{
    // Changes to a file that still exists are ignored; only its disappearance refreshes the
    // parent.
    if (platform::FileManager::fileExists(path()))
        return;
    auto self = shared_from_this();
    platform::DispatchQueue::main()->async([self] {
        std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(self)->refreshParentAndNotify();
    });
}
