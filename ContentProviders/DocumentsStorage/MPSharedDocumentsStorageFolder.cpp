/*
 * Serves a directory tree to WebDAV clients, listing it lazily from disk and applying creates,
 * deletes, copies and moves to it. Lookups go through listIfNeeded, which fills a cached list and
 * a name index; the visible list and document count are derived from these on demand, under one
 * recursive mutex per folder. The changing operations check name and resolved place first, then
 * touch the disk, then patch the caches and inform the main storage. Refreshes run on a serial
 * queue, merge a new disk listing into the cached objects and send their notifications to the main
 * thread; file events at the root start them.
 */
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPLocalStorageSharingManaging.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"
#include "core/files/MPItemReplacement.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

namespace shared_storage_folder_detail {

// Gives nothing when some part of the path does not exist, so a caller that is about to create an
// entry must resolve the entry's folder instead.
std::optional<std::string> realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, so it has to be freed here after
    // the copy.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result = resolved;
    ::free(resolved);
    return result;
}

// Both paths must already be resolved, since this compares text only. The character after the root
// must be a slash: with root "/docs", "/docs/a" passes and "/docs2/a" does not. The root itself
// counts as below, and "/" needs its own case because its slash is already part of the prefix.
bool below(const std::string& path, const std::string& root)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && (root == "/" || path[root.size()] == '/'));
}

} // namespace shared_storage_folder_detail

using shared_storage_folder_detail::below;
using shared_storage_folder_detail::realPath;

std::shared_ptr<MPSharedDocumentsStorageFolder> MPSharedDocumentsStorageFolder::create(const std::string& path,
    const std::shared_ptr<MPStorageItem>& parent, const std::set<std::string>& ignore)
{
    // createDirectory returns something true on failure, so null is given only when the directory
    // was missing and could not be made.
    if (!platform::FileManager::isDirectory(path) && platform::FileManager::createDirectory(path, true))
        return nullptr;
    return std::make_shared<MPSharedDocumentsStorageFolder>(path, parent, ignore);
}

MPSharedDocumentsStorageFolder::MPSharedDocumentsStorageFolder(const std::string& path, const std::shared_ptr<MPStorageItem>& parent,
    const std::set<std::string>& ignore)
    : MPSharedDocumentsStorageItem(path, parent, true)
    , m_ignoreFoldersList(ignore)
{
}

// One serial queue is shared by the folders of this class, so two refreshes do not merge listings
// at the same time.
std::shared_ptr<platform::DispatchQueue> MPSharedDocumentsStorageFolder::sharedRefreshingChildrenQueue()
{
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.sharedRefreshingChildrenQueue");
    return queue;
}

std::optional<std::string> MPSharedDocumentsStorageFolder::DAV_resourcetype() const
{
    return std::string("<D:collection/>");
}

std::shared_ptr<MPStorageItemsContainer> MPSharedDocumentsStorageFolder::container()
{
    return std::dynamic_pointer_cast<MPStorageItemsContainer>(shared_from_this());
}

std::shared_ptr<platform::Image> MPSharedDocumentsStorageFolder::thumbnail()
{
    return MPStorageThumbnailManager::defaultManager()->thumbnailForGenericFolder();
}

// Climbs the parents to the top item and resolves its path anew on each call. If the path cannot
// be resolved, this folder's own unresolved path is the answer.
std::string MPSharedDocumentsStorageFolder::rootRealPath() const
{
    const MPStorageItem* top = this;
    std::shared_ptr<MPStorageItem> holder;
    // The holder keeps the current ancestor alive, because parent() hands out a reference that
    // ends with the loop turn while top is only a raw pointer.
    while (auto above = top->parent()) {
        holder = above;
        top = holder.get();
    }
    auto root = dynamic_cast<const MPLocalStorageItem*>(top);
    return realPath(root ? root->path() : m_path).value_or(m_path);
}

bool MPSharedDocumentsStorageFolder::isInsideRoot(const std::string& path) const
{
    // The entry's folder must resolve inside the root; the entry itself
    // may be a link (removing or replacing it touches only the link).
    auto folder = realPath(platform::FileManager::deletingLastPathComponent(path));
    return folder && below(*folder, rootRealPath());
}

// Builds the item for one directory entry, or null when the entry is missing, ignored or a link
// that must not be listed. The listing and insertChildNamed both use it, so the two apply the same
// rules.
MPStorageItemRef MPSharedDocumentsStorageFolder::makeChild(const std::string& name)
{
    std::string child = m_path == "/" ? "/" + name : m_path + "/" + name;
    struct stat info {};
    // lstat describes a link itself rather than its target, which lets the link branch below
    // decide before anything is followed.
    if (name.empty() || ::lstat(child.c_str(), &info) != 0)
        return nullptr;
    bool isDirectory = S_ISDIR(info.st_mode);
    if (S_ISLNK(info.st_mode)) {
        // A link is listed only when it resolves inside the root.
        auto target = realPath(child);
        if (!target || !below(*target, rootRealPath()))
            return nullptr;
        struct stat resolved {};
        if (::stat(child.c_str(), &resolved) != 0)
            return nullptr;
        if (S_ISDIR(resolved.st_mode))
            return nullptr; // a folder link could lead round in a loop
    }
    if (isDirectory) {
        // The same set is passed on to subfolders, so an ignored name such as "Inbox" is skipped
        // at any depth. Files with that name are still listed.
        if (m_ignoreFoldersList.contains(name))
            return nullptr;
        return create(child, shared_from_this(), m_ignoreFoldersList);
    }
    return std::make_shared<MPSharedDocumentsStorageFile>(child, shared_from_this());
}

// Reads the directory once without recursion; subfolders list themselves when asked. A directory
// that cannot be opened gives an empty list, just like an empty one.
MPStorageItems MPSharedDocumentsStorageFolder::generateChildrenIgnoringFolders(const std::set<std::string>&)
{
    MPStorageItems result;
    DIR* dir = ::opendir(m_path.c_str());
    if (!dir)
        return result;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..")
            continue;
        if (auto child = makeChild(name))
            result.push_back(child);
    }
    ::closedir(dir);
    return result;
}

// An absent list means "not read yet", while an empty list means "read and found empty", so an
// empty folder is not read again on each request. The name index is filled in the same step and
// must keep matching the list.
void MPSharedDocumentsStorageFolder::listIfNeeded()
{
    if (m_localChildren)
        return;
    m_localChildren = generateChildrenIgnoringFolders(m_ignoreFoldersList);
    m_childrenByName.clear();
    for (auto& child : *m_localChildren)
        m_childrenByName.emplace(child->name(), child);
}

// Returns a copy of the list, so a caller such as deleteAllChildren can go through it while the
// cached list shrinks.
MPStorageItems MPSharedDocumentsStorageFolder::children()
{
    std::lock_guard lock(m_mutex);
    listIfNeeded();
    return *m_localChildren;
}

MPStorageItems MPSharedDocumentsStorageFolder::visibleChildren()
{
    std::lock_guard lock(m_mutex);
    listIfNeeded();
    // The filtered list is built once from the cached children and dropped by a refresh, while
    // insertions and removals patch it in place.
    if (!m_localVisibleChildren) {
        MPStorageItems visible;
        for (auto& child : *m_localChildren)
            if (auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child); item && item->isVisible())
                visible.push_back(child);
        m_localVisibleChildren = std::move(visible);
    }
    return *m_localVisibleChildren;
}

MPStorageItemRef MPSharedDocumentsStorageFolder::childWithName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::lock_guard lock(m_mutex);
    listIfNeeded();
    auto found = m_childrenByName.find(name);
    return found == m_childrenByName.end() ? nullptr : found->second;
}

// Walks the path part by part, listing folders on the way. Empty parts are skipped, so "a//b/"
// finds the same item as "a/b", and an empty path gives this folder. A part "..", which is not
// listed as a child, ends the walk with null.
MPStorageItemRef MPSharedDocumentsStorageFolder::childWithPath(const std::string& relativePath)
{
    std::shared_ptr<MPStorageItemsContainer> current = container();
    MPStorageItemRef item = shared_from_this();
    std::size_t start = 0;
    // The comparison includes the size so that the last part is handled; after it start becomes
    // size + 1, which ends the loop.
    while (start <= relativePath.size()) {
        auto end = relativePath.find('/', start);
        if (end == std::string::npos)
            end = relativePath.size();
        std::string part = relativePath.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        // Parts remain but the item just found holds no children, as with "file.txt/x".
        if (!current)
            return nullptr;
        item = current->childWithName(part);
        if (!item)
            return nullptr;
        current = item->container();
    }
    return item;
}

// The lookup starts at the root whichever folder is asked. With root "/docs", "/docs/a/b.txt"
// becomes the relative path "a/b.txt".
MPStorageItemRef MPSharedDocumentsStorageFolder::childWithAbsolutePath(const std::string& absolute)
{
    MPStorageItemRef top = shared_from_this();
    while (auto above = top->parent())
        top = above;
    auto root = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(top);
    if (!root || absolute.empty())
        return nullptr;
    std::string base = root->path();
    if (absolute == base)
        return root;
    // The added slash keeps a sibling such as "/docs2/a" from matching the root "/docs".
    std::string prefix = base == "/" ? base : base + "/";
    if (absolute.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    return root->childWithPath(absolute.substr(prefix.size()));
}

// Counts visible files through the whole subtree: two files beside a subfolder with three give 5,
// and an empty subfolder adds 0. The mutex is recursive because visibleChildren locks it again.
// Child folders are locked while this one is held, so locks are taken from parent to child.
std::int64_t MPSharedDocumentsStorageFolder::numberOfChildDocuments()
{
    std::lock_guard lock(m_mutex);
    if (!m_numberOfChildDocuments) {
        std::int64_t count = 0;
        for (auto& child : visibleChildren()) {
            if (auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(child))
                count += folder->numberOfChildDocuments();
            else
                ++count;
        }
        m_numberOfChildDocuments = count;
    }
    return *m_numberOfChildDocuments;
}

// Searches visible items depth first and stops at the first lock; hidden items are not considered.
bool MPSharedDocumentsStorageFolder::hasLockedChildren()
{
    for (auto& child : visibleChildren()) {
        if (auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child); item && item->isLocked())
            return true;
        if (auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(child); folder && folder->hasLockedChildren())
            return true;
    }
    return false;
}

bool MPSharedDocumentsStorageFolder::hasEditableChildren()
{
    return !visibleChildren().empty();
}

void MPSharedDocumentsStorageFolder::cleanUp()
{
    for (auto& child : children())
        child->cleanUp();
}

// Dropping the cached lists makes the next request read the directory with the new names, and the
// subfolder objects made then receive the new set too. The cached document count is cleared by the
// refresh that registerIgnoredFolder starts afterwards.
void MPSharedDocumentsStorageFolder::setIgnoreFoldersList(const std::set<std::string>& names)
{
    std::lock_guard lock(m_mutex);
    m_ignoreFoldersList = names;
    m_localChildren.reset();
    m_localVisibleChildren.reset();
    m_childrenByName.clear();
}

// A folder's count includes its subfolders, so a change here makes the counts of its ancestors
// stale as well.
void MPSharedDocumentsStorageFolder::resetNumberOfChildren()
{
    {
        // The lock is released before climbing to the parent. Holding it would take locks from
        // child to parent, the reverse of numberOfChildDocuments, and the two threads could
        // deadlock.
        std::lock_guard lock(m_mutex);
        m_numberOfChildDocuments.reset();
    }
    if (auto above = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(parent()))
        above->resetNumberOfChildren();
}

void MPSharedDocumentsStorageFolder::notifyWillDeleteItems(const MPStorageItems& items)
{
    if (items.empty())
        return;
    if (auto listener = containerDelegate())
        listener->containerWillDeleteChildren(*this, items);
}

void MPSharedDocumentsStorageFolder::notifyChildrenUpdated()
{
    if (auto listener = containerDelegate())
        listener->containerDidUpdateChildren(*this);
}

// Returns at once; the refresh runs on the shared queue and the completion on the main thread.
void MPSharedDocumentsStorageFolder::recursiveRefreshChildrenWithCompletion(std::function<void()> completion)
{
    auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(shared_from_this());
    sharedRefreshingChildrenQueue()->async([folder, completion]() mutable {
        folder->refreshChildren();
        // The refreshing queue waits here for the main thread, so the main thread must not wait
        // synchronously for this queue, or both would stop.
        platform::DispatchQueue::main()->sync([&] {
            if (completion)
                completion();
            // Folders (and the root's file events observer) belong to the
            // main thread: when this was the last reference, the folder
            // goes there, not on the refreshing queue.
            completion = nullptr;
            folder.reset();
        });
    });
}

// Merges the disk into the cached lists while keeping existing objects, because locks, timers and
// listed subfolders live in them. With a and b cached and b and c on disk, b keeps its object, c
// gets a new one and a is reported as gone. A folder that was not listed yet reads nothing and
// only clears its derived caches.
void MPSharedDocumentsStorageFolder::refreshChildren()
{
    MPStorageItems gone;
    bool listed;
    {
        std::lock_guard lock(m_mutex);
        listed = m_localChildren.has_value();
    }
    if (listed) {
        // The directory is read before the mutex is taken, so lookups on the main thread are not
        // held up by this folder's disk access.
        MPStorageItems fresh = generateChildrenIgnoringFolders(m_ignoreFoldersList);
        MPStorageItems visible = visibleChildren();
        std::unordered_map<std::string, MPStorageItemRef> current;
        {
            std::lock_guard lock(m_mutex);
            current = m_childrenByName;
        }
        std::set<const MPStorageItem*> kept;
        for (auto& entry : fresh) {
            auto found = current.find(entry->name());
            // A file replaced by a folder of the same name, or the reverse, cannot reuse the old
            // object; the old one is treated as gone.
            if (found != current.end() && (found->second->container() != nullptr) == (entry->container() != nullptr)) {
                // Putting the old object into the fresh list is what preserves it when the lists
                // are exchanged below.
                entry = found->second;
                kept.insert(entry.get());
                if (auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(entry))
                    folder->refreshChildren();
            }
        }
        // Only visible children are reported as gone; hidden ones leave the list without a
        // notification.
        for (auto& child : visible)
            if (!kept.contains(child.get()))
                gone.push_back(child);
        std::lock_guard lock(m_mutex);
        m_localChildren = std::move(fresh);
        m_childrenByName.clear();
        for (auto& child : *m_localChildren)
            m_childrenByName.emplace(child->name(), child);
    }
    if (!gone.empty()) {
        auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(shared_from_this());
        // Listeners belong to the main thread. This block is queued before the one that runs the
        // completion, so removals are announced ahead of the general update.
        platform::DispatchQueue::main()->async([folder, gone] { folder->notifyWillDeleteItems(gone); });
    }
    {
        std::lock_guard lock(m_mutex);
        m_localVisibleChildren.reset();
    }
    resetNumberOfChildren();
}

// Brings the cached lists in line with the disk for one name, after the disk has changed. It
// clears only this folder's count, so callers follow it with resetNumberOfChildren for the
// ancestors.
void MPSharedDocumentsStorageFolder::insertChildNamed(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!m_localChildren)
        return; // listed on first request
    auto fresh = makeChild(name);
    auto found = m_childrenByName.find(name);
    if (found != m_childrenByName.end()) {
        bool sameKind = fresh && (found->second->container() != nullptr) == (fresh->container() != nullptr);
        if (sameKind)
            return; // the existing object stands for the new entry
        // The entry has vanished or changed kind, so its old object leaves the lists first. This
        // locks the mutex a second time, which the recursive mutex permits.
        forgetChild(found->second);
    }
    if (!fresh)
        return;
    m_localChildren->push_back(fresh);
    m_childrenByName.emplace(name, fresh);
    auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(fresh);
    if (m_localVisibleChildren && item && item->isVisible())
        m_localVisibleChildren->push_back(fresh);
    m_numberOfChildDocuments.reset();
}

// Changes the caches only, not the disk.
void MPSharedDocumentsStorageFolder::forgetChild(const MPStorageItemRef& child)
{
    std::lock_guard lock(m_mutex);
    if (m_localChildren)
        std::erase(*m_localChildren, child);
    if (m_localVisibleChildren)
        std::erase(*m_localVisibleChildren, child);
    auto found = m_childrenByName.find(child->name());
    // The name may already belong to a newer object, whose index entry has to stay.
    if (found != m_childrenByName.end() && found->second == child)
        m_childrenByName.erase(found);
    m_numberOfChildDocuments.reset();
}

bool MPSharedDocumentsStorageFolder::createDocumentWithPreferredName(const std::string& name, bool forLock)
{
    std::string target = m_path + "/" + name;
    if (!MPMainDocumentsStorageFolder::isAcceptableName(name)) {
        errno = EINVAL;
        return false;
    }
    if (!isInsideRoot(target)) {
        errno = EACCES;
        return false;
    }
    // O_NOFOLLOW makes the open fail when the name is a link, so the link's target is not emptied.
    // An existing plain file is truncated to zero bytes.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    insertChildNamed(name);
    resetNumberOfChildren();
    // The mark lets unlock remove a hidden placeholder once its lock ends.
    if (forLock)
        if (auto child = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(childWithName(name)))
            child->setCreatedByLock(true);
    // Hidden names are not announced to the main storage. Reading the first character relies on
    // the name check above having refused an empty name.
    if (name[0] != '.')
        MPDocumentsStorage::updateMainDocumentItemWithUrl(m_path);
    return true;
}

bool MPSharedDocumentsStorageFolder::createSubcontainerWithPreferredName(const std::string& name)
{
    std::string target = m_path + "/" + name;
    if (!MPMainDocumentsStorageFolder::isAcceptableName(name) || !isInsideRoot(target))
        return false;
    // A directory that already exists counts as success.
    if (!platform::FileManager::isDirectory(target) && platform::FileManager::createDirectory(target, false))
        return false;
    if (name[0] != '.') {
        insertChildNamed(name);
        resetNumberOfChildren();
        MPDocumentsStorage::updateMainDocumentItemWithUrl(m_path);
    }
    return true;
}

// Takes only a direct child of this folder. The location check resolves the folder part of the
// path, so deleting a link removes the link and not its target.
bool MPSharedDocumentsStorageFolder::deleteChild(const MPStorageItemRef& child)
{
    auto item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(child);
    if (!item || !item->isEditable() || item->parent().get() != static_cast<MPStorageItem*>(this) || !isInsideRoot(item->path()))
        return false;
    bool visible = item->isVisible();
    // Listeners are told while the file still exists and the item is still attached.
    if (visible)
        notifyWillDeleteItems({ child });
    // Detaching comes before unlock, which then finds no parent folder and so neither notifies it
    // nor schedules another deletion of a placeholder made by a lock.
    item->resetParent();
    item->unlock();
    bool removed = item->deleteCorrespondingFile();
    // A failed removal still counts as done when nothing is left at the path, for example because
    // another process deleted it first.
    if (!removed && platform::FileManager::fileExists(item->path())) {
        // The entry is still there: keep listing it, and say so.
        item->setParent(shared_from_this());
        return false;
    }
    forgetChild(child);
    resetNumberOfChildren();
    if (visible)
        MPDocumentsStorage::updateMainDocumentItemWithUrl(m_path);
    return true;
}

bool MPSharedDocumentsStorageFolder::deleteAllChildren()
{
    bool result = true;
    // deleteChild stands first in the expression so that the remaining children are still tried
    // after one failure.
    for (auto& child : children())
        result = deleteChild(child) && result;
    MPDocumentsStorage::updateMainDocumentItemWithUrl(m_path);
    return result;
}

// Copies or moves an item into this folder, under its own name when none is given. The checks come
// before the replacement, so a refused request leaves the disk as it was.
bool MPSharedDocumentsStorageFolder::copyItem(const MPStorageItemRef& child, const std::optional<std::string>& newName, bool removeSourceItem)
{
    auto item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(child);
    if (!item || !platform::FileManager::fileExists(item->path()))
        return false;
    std::string name = newName.value_or(item->name());
    if (!MPMainDocumentsStorageFolder::isAcceptableName(name))
        return false;
    std::string source = item->path();
    std::string destination = m_path + "/" + name;
    if (destination == source)
        return true;
    // The source is also resolved completely, because a link lying inside the root could otherwise
    // bring in a file from outside it.
    auto sourceReal = realPath(source);
    if (!isInsideRoot(source) || !isInsideRoot(destination) || !sourceReal || !below(*sourceReal, rootRealPath()))
        return false;
    // Never into itself: the destination folder must not lie in the source.
    if (auto here = realPath(m_path); here && child->container() && below(*here, *sourceReal))
        return false;
    if (auto existing = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(childWithName(name))) {
        if (!existing->isEditable())
            return false;
        existing->unlock();
    }
    // The folder and visibility are taken down now, because a move detaches the item before they
    // are needed again.
    auto sourceFolder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(item->parent());
    bool sourceVisible = item->isVisible();
    if (MPItemReplacement::replaceItem(source, destination, removeSourceItem))
        return false;
    if (removeSourceItem && sourceFolder) {
        // The source is gone (moved); take it out of its folder's lists.
        sourceFolder->notifyWillDeleteItems({ child });
        item->resetParent();
        item->unlock();
        sourceFolder->forgetChild(child);
        sourceFolder->resetNumberOfChildren();
    }
    // This follows the removal of the source, so a rename within one folder drops the old name and
    // then adds the new one.
    insertChildNamed(name);
    resetNumberOfChildren();
    // The main tree re-reads this folder (a new or replaced entry) and,
    // after a move, the folder the source left.
    MPDocumentsStorage::updateMainDocumentItemWithUrl(destination);
    if (name[0] != '.' || sourceVisible)
        MPDocumentsStorage::updateMainDocumentItemWithUrl(m_path);
    // A move within this folder is already covered by the update above.
    if (removeSourceItem && sourceVisible && sourceFolder && sourceFolder.get() != this)
        MPDocumentsStorage::updateMainDocumentItemWithUrl(sourceFolder->path());
    return true;
}

// The observer takes the root as its delegate through a shared pointer, which does not exist
// during construction; hence this factory. The delegate is set before run so that early events
// have a receiver.
std::shared_ptr<MPRootSharedDocumentsStorageFolder> MPRootSharedDocumentsStorageFolder::create()
{
    std::string documents = platform::Container::documentsDirectory();
    if (documents.empty())
        return nullptr;
    auto root = std::make_shared<MPRootSharedDocumentsStorageFolder>(documents);
    root->m_fileEventsObserver = MPFileEventsObserver::create({ root->path() });
    root->m_fileEventsObserver->setDelegate(root);
    root->m_fileEventsObserver->run();
    return root;
}

// Having no parent marks this folder as the top, where the climbs in rootRealPath and
// childWithAbsolutePath end.
MPRootSharedDocumentsStorageFolder::MPRootSharedDocumentsStorageFolder(const std::string& path)
    : MPSharedDocumentsStorageFolder(path, nullptr, { "Inbox" })
{
}

MPRootSharedDocumentsStorageFolder::~MPRootSharedDocumentsStorageFolder()
{
    // The observer is absent when the root was constructed without create().
    if (m_fileEventsObserver) {
        m_fileEventsObserver->stop();
        m_fileEventsObserver->setDelegate(nullptr);
    }
}

// Because the cached lists are dropped first, the refresh usually finds nothing to merge; the new
// names take effect when the folder is next listed, prompted by the update notification.
void MPRootSharedDocumentsStorageFolder::registerIgnoredFolder(const std::string& name)
{
    auto names = m_ignoreFoldersList;
    names.insert(name);
    setIgnoreFoldersList(names);
    auto root = std::dynamic_pointer_cast<MPRootSharedDocumentsStorageFolder>(shared_from_this());
    recursiveRefreshChildrenWithCompletion([root] { root->notifyChildrenUpdated(); });
}

// The reported paths are not used: an event leads to a refresh of the listed tree. Events are
// ignored while sharing is off.
void MPRootSharedDocumentsStorageFolder::fileEventsObserverDidGetEventForPaths(MPFileEventsObserver&, const std::vector<std::string>&)
{
    auto manager = MPLocalStorageSharingManaging::defaultStorageSharingManager();
    if (!manager || !manager->isSharingTurnedOn())
        return;
    auto root = std::dynamic_pointer_cast<MPRootSharedDocumentsStorageFolder>(shared_from_this());
    recursiveRefreshChildrenWithCompletion([root] { root->notifyChildrenUpdated(); });
}
