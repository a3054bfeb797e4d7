/*
 * Keeps a folder's children in step with the disk and carries out saving, creating, deleting,
 * moving and searching inside it. The children are listed on first use; the visible list, document
 * count and total size are derived from them by updateCachedValues(), all under m_listMutex, which
 * must be recursive because the methods lock it again while holding it. File work runs on
 * background queues and returns to the main queue, where most operations refresh the folder first
 * and then tell the listener and the completion. m_needIgnoreUpdates mutes update notices
 * meanwhile. A search walks the disk separately and keeps its results apart from the children.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"
#include "core/files/MPItemReplacement.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "platform/foundation/ConcurrentApply.h"
#include "platform/foundation/DirectoryWalk.h"
#include "platform/foundation/FileManager.h"

namespace {

// A search's new document items, made by a few threads at a time.
constexpr std::size_t kNewItemsChunk = 256;
// An upper bound handed to concurrentThreads() when a search makes its new document items.
constexpr unsigned kMostItemThreads = 4;

} // namespace

namespace main_storage_folder_detail {

// Earlier search results found by path, without copying their paths or
// a node per result: open addressing over their positions, with part of
// each path's hash beside them.
class EarlierResults {
public:
    explicit EarlierResults(MPStorageItems items);
    // The earlier item at `path`, a folder or not as asked, handed over
    // once; null when there is none.
    [[nodiscard]] MPStorageItemRef take(std::string_view path, bool isDirectory);

private:
    struct Slot {
        std::uint32_t hash { 0 }; // the hash's high half
        std::uint32_t position { 0 }; // position in m_items + 1; 0 for none
    };
    // The low bits already choose the slot, so the high half is kept: it tells apart paths that
    // share a slot without reading the paths.
    static std::uint32_t tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    // An item that has been taken leaves a null pointer here, while its slot stays occupied.
    MPStorageItems m_items;
    std::vector<Slot> m_slots;
};

std::string lowered(std::string text)
{
    // Works byte by byte. The cast to unsigned char is needed because std::tolower has no defined
    // result for negative values, which bytes of non-ASCII UTF-8 text can be.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Null for a null reference as well as for an item of another class, so one test at the caller
// covers both.
std::shared_ptr<MPMainDocumentsStorageItem> asItem(const MPStorageItemRef& item)
{
    return std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(item);
}

// Empty parts are dropped, so doubled, leading and trailing slashes do no harm: "a//b/" gives "a"
// and "b", and "" or "/" gives no parts.
std::vector<std::string> components(const std::string& relative)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (end > start)
            parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

EarlierResults::EarlierResults(MPStorageItems items)
    : m_items(std::move(items))
{
    if (m_items.empty())
        return;
    // At most four slots in five taken.
    std::size_t size = 16;
    // The size stays a power of two because the probing masks with size - 1. 13 items need 13 + 3
    // = 16 and fit in 16 slots; 14 need 17 and get 32. The free slots that remain are what ends
    // the search loop in take().
    while (size < m_items.size() + m_items.size() / 4)
        size *= 2;
    m_slots.resize(size);
    for (std::size_t position = 0; position < m_items.size(); ++position) {
        const auto* item = dynamic_cast<const MPMainDocumentsStorageItem*>(m_items[position].get());
        if (!item)
            continue;
        const std::size_t hash = item->withPath([](std::string_view path) { return std::hash<std::string_view> {}(path); });
        std::size_t slot = hash & (size - 1);
        // Linear probing, wrapping round at the end of the table. Two items with the same path get
        // a slot each.
        while (m_slots[slot].position != 0)
            slot = (slot + 1) & (size - 1);
        // The position is stored plus one, so that 0 can mean an empty slot.
        m_slots[slot] = { tag(hash), static_cast<std::uint32_t>(position + 1) };
    }
}

MPStorageItemRef EarlierResults::take(std::string_view path, bool isDirectory)
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    const std::size_t hash = std::hash<std::string_view> {}(path);
    // The probe goes on until an empty slot. Taken items keep their slots, so the paths stored
    // behind them in the same run can still be reached.
    for (std::size_t slot = hash & mask; m_slots[slot].position != 0; slot = (slot + 1) & mask) {
        auto& item = m_items[m_slots[slot].position - 1];
        // The cheap tests come first: a different hash half, an item already handed over, or a
        // folder where a document is asked for (or the reverse). The full path is compared last.
        if (m_slots[slot].hash != tag(hash) || !item || (item->container() != nullptr) != isDirectory)
            continue;
        const auto* earlier = dynamic_cast<const MPMainDocumentsStorageItem*>(item.get());
        // Moving the item out empties its place in m_items, so that no item appears twice in the
        // new results.
        if (earlier->withPath([&](std::string_view own) { return own == path; }))
            return std::move(item);
    }
    return nullptr;
}

} // namespace main_storage_folder_detail

using main_storage_folder_detail::asItem;

std::shared_ptr<MPMainDocumentsStorageFolder> MPMainDocumentsStorageFolder::create(std::string path,
    const std::shared_ptr<MPStorageItem>& parent, std::optional<std::set<std::string>> ignore)
{
    return std::make_shared<MPMainDocumentsStorageFolder>(std::move(path), parent, std::move(ignore));
}

// Live search is on when a set of ignored names is passed, even an empty one, and off for
// std::nullopt. Both end up with a usable set, so the listing code needs no test for a missing
// one.
MPMainDocumentsStorageFolder::MPMainDocumentsStorageFolder(std::string path, const std::shared_ptr<MPStorageItem>& parent,
    std::optional<std::set<std::string>> ignore)
    : MPMainDocumentsStorageItem(std::move(path), parent, true)
    , m_ignoreFoldersList(ignore.value_or(std::set<std::string> {}))
    , m_supportLiveSearch(ignore.has_value())
{
}

MPMainDocumentsStorageFolder::~MPMainDocumentsStorageFolder()
{
    // Children can outlive the folder when others hold references to them, so their link to it is
    // reset first. No lock is taken, as the last owner is gone.
    if (m_localChildren)
        for (auto& child : *m_localChildren)
            if (auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child))
                item->resetParent();
}

std::shared_ptr<MPMainDocumentsStorageFolder> MPMainDocumentsStorageFolder::self()
{
    return std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(shared_from_this());
}

// One serial queue for all folders: refreshes anywhere in the storage run one after another. The
// static makes it once, on first use.
std::shared_ptr<platform::DispatchQueue> MPMainDocumentsStorageFolder::refreshingChildrenQueue()
{
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.refreshingChildrenQueue");
    return queue;
}

// Separate from the refreshing queue, so a long search does not hold up a refresh. Searches run in
// the order they were asked for.
std::shared_ptr<platform::DispatchQueue> MPMainDocumentsStorageFolder::searchProcessingQueue()
{
    static auto queue = platform::DispatchQueue::createSerial("com.example.steward.searchFilesInFolderQueue");
    return queue;
}

// A name must be a single path component, as it is appended to a folder's path: "..", "a/b" and a
// name with a NUL inside are refused.
bool MPMainDocumentsStorageFolder::isAcceptableName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::shared_ptr<MPStorageItemsContainer> MPMainDocumentsStorageFolder::container()
{
    // Other code here tests container() for null to tell folders from documents.
    return std::dynamic_pointer_cast<MPStorageItemsContainer>(shared_from_this());
}

std::shared_ptr<platform::Image> MPMainDocumentsStorageFolder::thumbnail()
{
    return MPStorageThumbnailManager::defaultManager()->thumbnailForGenericFolder();
}

// A child folder does the same for its own children, so the reset runs down through the part of
// the tree that has been listed.
void MPMainDocumentsStorageFolder::resetParent()
{
    MPMainDocumentsStorageItem::resetParent();
    std::lock_guard lock(m_listMutex);
    if (m_localChildren)
        for (auto& child : *m_localChildren)
            if (auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child))
                item->resetParent();
}

void MPMainDocumentsStorageFolder::update()
{
    std::weak_ptr<MPStorageItem> weak = weak_from_this();
    // The base update waits until the children are fresh. The weak reference lets the completion
    // do nothing if the folder is gone, and the qualified call keeps it from coming back to this
    // method.
    recursiveRefreshChildrenWithCompletion([weak] {
        if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(weak.lock()))
            folder->MPMainDocumentsStorageItem::update();
    });
}

// Reads the disk and makes new items, without touching the held lists or their lock. A folder that
// cannot be opened gives an empty list. Subfolders are made unlisted; they read their own contents
// when asked.
MPStorageItems MPMainDocumentsStorageFolder::generateChildrenIgnoringFolders(const std::set<std::string>& names)
{
    MPStorageItems result;
    std::string folder = path();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return result;
    auto parentRef = shared_from_this();
    // Avoids a doubled slash for the root: "/" gives "/a", while "/docs" gives "/docs/a".
    std::string prefix = folder == "/" ? folder : folder + "/";
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        std::string child = prefix + name;
        bool isDirectory = entry->d_type == DT_DIR;
        // The listing's type is enough for plain files and folders. File systems may leave it
        // unknown, and a link needs a closer look, so just these cost a call to the disk.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            if (::lstat(child.c_str(), &info) != 0)
                continue; // vanished meanwhile
            if (S_ISLNK(info.st_mode)) {
                struct stat target {};
                // A link to a file stays and is listed as a document, and so does a link whose
                // target is missing, because stat() fails there.
                if (::stat(child.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
                    continue; // a link to a folder could lead round in a loop
            }
            isDirectory = S_ISDIR(info.st_mode);
        }
        if (isDirectory) {
            // The ignored names concern folders; a file with such a name is listed.
            if (names.contains(name))
                continue;
            result.push_back(create(child, parentRef, m_ignoreFoldersList));
        } else {
            result.push_back(MPMainDocumentsStorageFile::create(child, parentRef));
        }
    }
    ::closedir(dir);
    return result;
}

// Returns a reference into the held state, so the caller must hold m_listMutex for as long as it
// uses the list. The first call reads the disk; later ones do not.
MPStorageItems& MPMainDocumentsStorageFolder::localChildren()
{
    if (!m_localChildren) {
        m_localChildren = generateChildrenIgnoringFolders(m_ignoreFoldersList);
        // In a ubiquitous folder, each child starts to present its file and has its download
        // started if it is not here yet.
        if (isUbiquitous())
            for (auto& child : *m_localChildren)
                if (auto item = asItem(child)) {
                    item->becomeFilePresenter();
                    if (!item->isDownloaded())
                        item->downloadItem();
                }
    }
    return *m_localChildren;
}

MPStorageItems MPMainDocumentsStorageFolder::children()
{
    // The caller gets a copy and can loop over it without the lock, even while a refresh replaces
    // the held list.
    std::lock_guard lock(m_listMutex);
    return localChildren();
}

MPStorageItems MPMainDocumentsStorageFolder::visibleChildren()
{
    std::lock_guard lock(m_listMutex);
    // The cached list is built on first use; updateCachedValues() locks again on the same thread.
    if (!m_localVisibleChildren)
        updateCachedValues();
    return *m_localVisibleChildren;
}

std::size_t MPMainDocumentsStorageFolder::numberOfVisibleChildren()
{
    std::lock_guard lock(m_listMutex);
    if (!m_localVisibleChildren)
        updateCachedValues();
    return m_localVisibleChildren->size();
}

MPStorageItemRef MPMainDocumentsStorageFolder::visibleChildAtIndex(std::size_t index)
{
    std::lock_guard lock(m_listMutex);
    if (!m_localVisibleChildren)
        updateCachedValues();
    // An index past the end gives null, which covers a list that shrank after the caller asked for
    // its length.
    return index < m_localVisibleChildren->size() ? (*m_localVisibleChildren)[index] : nullptr;
}

// Looks through all held children, not just the visible ones, and lists the folder first if that
// has not happened.
MPStorageItemRef MPMainDocumentsStorageFolder::childWithName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::lock_guard lock(m_listMutex);
    for (auto& child : localChildren())
        if (child->name() == name)
            return child;
    return nullptr;
}

// Every part but the last has to be a container: for "a/b/c.txt" the loop goes through "a" and
// "b", and "c.txt" is looked up at the end. A path without parts means this folder.
MPStorageItemRef MPMainDocumentsStorageFolder::childWithPath(const std::string& relativePath)
{
    auto parts = main_storage_folder_detail::components(relativePath);
    if (parts.empty())
        return shared_from_this();
    std::shared_ptr<MPStorageItemsContainer> current = container();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = current->childWithName(parts[i]);
        // Assigns and tests in one step: a missing part and a document in the middle of the path
        // both end the lookup.
        if (!next || !(current = next->container()))
            return nullptr;
    }
    return current->childWithName(parts.back());
}

MPStorageItemRef MPMainDocumentsStorageFolder::childWithAbsolutePath(const std::string& absolute)
{
    if (absolute.empty())
        return nullptr;
    MPStorageItemRef top = shared_from_this();
    // Climbs to the top of the tree, so the lookup gives the same answer from whichever folder it
    // is asked.
    while (auto above = top->parent())
        top = above;
    auto root = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(top);
    if (!root)
        return nullptr;
    std::string base = root->path();
    std::string wanted = standardizedPath(absolute);
    if (wanted == base)
        return root;
    // The closing slash keeps "/docs2/a" from passing as something inside "/docs".
    std::string prefix = base == "/" ? base : base + "/";
    if (wanted.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    // With the base "/docs", the path "/docs/a/b" leaves "a/b".
    return root->childWithPath(wanted.substr(prefix.size()));
}

void MPMainDocumentsStorageFolder::recursiveRefreshChildrenWithCompletion(std::function<void()> completion)
{
    m_needIgnoreUpdates = true;
    auto folder = self();
    refreshingChildrenQueue()->async([folder, completion] {
        folder->refreshChildrenWithUpdatingDisabled(false);
        // The sync holds the serial queue until the completion has run, so the next refresh starts
        // after it. For the same reason the main thread must not wait for this queue. It also
        // makes the capture by reference valid.
        platform::DispatchQueue::main()->sync([&] {
            folder->m_needIgnoreUpdates = false;
            if (completion)
                completion();
        });
    });
}

// Reads the folder again and merges the result with the held children, so that items others hold
// stay the same objects. Subfolders already known are refreshed in turn. A folder never listed
// skips the merge, and updateCachedValues() lists it.
void MPMainDocumentsStorageFolder::refreshChildrenWithUpdatingDisabled(bool disabled)
{
    m_needIgnoreUpdates = disabled;
    bool listed;
    std::uint64_t deletions;
    {
        std::lock_guard lock(m_listMutex);
        listed = m_localChildren.has_value();
        // Remembered before the disk is read, to notice deletions that finish during the merge.
        deletions = m_finishedDeletions;
    }
    if (listed) {
        MPStorageItems fresh = generateChildrenIgnoringFolders(m_ignoreFoldersList);
        MPStorageItems current;
        MPStorageItems visible;
        {
            // The merge works on copies, so the lock is not held while the disk is read or
            // subfolders are refreshed.
            std::lock_guard lock(m_listMutex);
            current = *m_localChildren;
        }
        visible = visibleChildren();
        std::unordered_map<std::string, MPStorageItemRef> byName;
        byName.reserve(current.size());
        for (auto& child : current)
            byName.emplace(child->name(), child);
        std::set<const MPStorageItem*> kept;
        bool ubiquitous = isUbiquitous();
        for (auto& entry : fresh) {
            auto found = byName.find(entry->name());
            // The same name and URL means the same entry: the held item replaces the fresh one and
            // keeps its state. The fresh double is cut off from its parent and dropped.
            if (found != byName.end() && found->second->URL() == entry->URL()) {
                if (auto item = asItem(entry))
                    item->resetParent();
                entry = found->second;
                kept.insert(entry.get());
                // Passing true mutes the subfolder's notices while it is refreshed as part of this
                // one.
                if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(entry))
                    folder->refreshChildrenWithUpdatingDisabled(true);
            } else if (ubiquitous) {
                if (auto item = asItem(entry)) {
                    item->becomeFilePresenter();
                    if (!item->isDownloaded())
                        item->downloadItem();
                }
            }
        }
        // Taken from the visible children, so the listener does not hear of items it was not
        // shown.
        MPStorageItems gone;
        for (auto& child : visible)
            if (!kept.contains(child.get()))
                gone.push_back(child);
        if (!gone.empty()) {
            auto folder = self();
            // Captures copies, which keep the folder and the vanished items alive until the
            // listener has been told.
            platform::DispatchQueue::main()->async([folder, gone] { folder->notifyWillDeleteItems(gone); });
            for (auto& child : gone)
                if (auto item = asItem(child))
                    item->resignFilePresenter();
        }
        // A deletion that finished since the folder was read took its entry
        // out of the held list, and its file off the disk: the fresh list
        // must not bring the entry back.
        for (;;) {
            {
                std::lock_guard lock(m_listMutex);
                // The count is compared and the list replaced under one lock, so no deletion can
                // slip in between. Example: 4 at the start and one deletion finishing makes 5; the
                // fresh list is checked against the disk, and the next round finds 5 again and
                // installs it.
                if (m_finishedDeletions == deletions) {
                    m_localChildren = std::move(fresh);
                    break;
                }
                deletions = m_finishedDeletions;
            }
            std::erase_if(fresh, [](const MPStorageItemRef& child) {
                auto item = asItem(child);
                struct stat info {};
                // Just "no such file" removes an entry; another error keeps it. lstat() looks at
                // the link itself, so a link whose target is missing stays.
                return item && ::lstat(item->path().c_str(), &info) != 0 && errno == ENOENT;
            });
        }
    }
    updateCachedValues();
    // The outer refresh passes false and ends muted until the step on the main queue lifts it. A
    // subfolder is refreshed with true and ends open again.
    m_needIgnoreUpdates = !disabled;
}

// Works out the visible list, the count and the total size together, so the three agree with each
// other. Asking subfolders for their numbers can list the whole tree below on the first call.
void MPMainDocumentsStorageFolder::updateCachedValues()
{
    std::lock_guard lock(m_listMutex);
    struct Entry {
        MPStorageItemRef item;
        double date;
        bool folder;
    };
    std::vector<Entry> entries;
    std::int64_t count = 0;
    std::uint64_t total = 0;
    for (auto& child : localChildren()) {
        auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child);
        if (!item || !item->isVisible())
            continue;
        if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(child)) {
            // Folders share the date 0, so the stable sort leaves them in the order of the
            // listing.
            entries.push_back({ child, 0, true });
            count += folder->numberOfChildDocuments();
            total += folder->sizeOfChildDocuments();
            continue;
        }
        // A document whose attributes cannot be read still counts; it gets the date 0, so it sorts
        // after documents with later dates, and adds nothing to the size.
        auto attributes = platform::FileManager::attributesOfItem(item->path());
        double date = attributes ? attributes->modificationDate.timeIntervalSince1970() : 0;
        entries.push_back({ child, date, false });
        ++count;
        if (attributes)
            total += attributes->size;
    }
    // Folders first, then documents newest first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.date > b.date;
    });
    MPStorageItems visible;
    visible.reserve(entries.size());
    for (auto& entry : entries)
        visible.push_back(entry.item);
    m_localVisibleChildren = std::move(visible);
    m_numberOfChildDocuments = count;
    m_sizeOfChildDocuments = total;
}

std::int64_t MPMainDocumentsStorageFolder::numberOfChildDocuments()
{
    std::lock_guard lock(m_listMutex);
    if (!m_numberOfChildDocuments)
        updateCachedValues();
    return *m_numberOfChildDocuments;
}

std::uint64_t MPMainDocumentsStorageFolder::sizeOfChildDocuments()
{
    std::lock_guard lock(m_listMutex);
    // A size of 0 counts as not worked out yet, so a folder whose documents add up to 0 bytes is
    // computed again on each call.
    if (!m_numberOfChildDocuments || m_sizeOfChildDocuments == 0)
        updateCachedValues();
    return m_sizeOfChildDocuments;
}

// Counts again from the cached visible list instead of reading the folder, then lets each folder
// above do the same, since their counts include this one.
void MPMainDocumentsStorageFolder::resetNumberOfChildren()
{
    {
        std::lock_guard lock(m_listMutex);
        std::int64_t count = 0;
        if (m_localVisibleChildren)
            for (auto& child : *m_localVisibleChildren) {
                if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(child))
                    count += folder->numberOfChildDocuments();
                else
                    ++count;
            }
        m_numberOfChildDocuments = count;
    }
    if (auto above = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
        above->resetNumberOfChildren();
}

// Searches the visible tree depth first and stops at the first locked item, be it a document or a
// folder.
bool MPMainDocumentsStorageFolder::hasLockedChildren()
{
    for (auto& child : visibleChildren()) {
        auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child);
        if (item && item->isLocked())
            return true;
        if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(child); folder && folder->hasLockedChildren())
            return true;
    }
    return false;
}

// Looks at the direct children, without going down into subfolders.
bool MPMainDocumentsStorageFolder::hasEditableChildren()
{
    for (auto& child : visibleChildren()) {
        auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(child);
        if (item && item->isEditable())
            return true;
    }
    return false;
}

bool MPMainDocumentsStorageFolder::hasNotDownloadedChildren()
{
    for (auto& child : visibleChildren()) {
        if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(child)) {
            // A folder counts through its contents; its own download state is not asked for.
            if (folder->hasNotDownloadedChildren())
                return true;
        } else if (child->document() && !child->isDownloaded()) {
            return true;
        }
    }
    return false;
}

// While updates are ignored the notice is dropped, not stored, which is why the operations below
// call this again once their refresh is done.
void MPMainDocumentsStorageFolder::notifyChildrenUpdated()
{
    if (m_needIgnoreUpdates)
        return;
    if (auto listener = containerDelegate())
        listener->containerDidUpdateChildren(*this);
    if (auto above = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
        above->notifyChildPropertiesChanged(*this);
}

void MPMainDocumentsStorageFolder::notifyChildPropertiesChanged(MPStorageItem& child)
{
    if (m_needIgnoreUpdates)
        return;
    // A changed subfolder can alter the counts here and above, so they are renewed and the notice
    // climbs on. A changed document is reported to this folder's listener alone.
    if (child.container()) {
        resetNumberOfChildren();
        if (auto above = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
            above->notifyChildPropertiesChanged(*this);
    }
    if (auto listener = containerDelegate())
        listener->containerDidUpdateChildren(*this);
}

// Sent even while updates are ignored, as a new picture does not change the list.
void MPMainDocumentsStorageFolder::notifyChildThumbnailChanged(MPStorageItem& child)
{
    if (auto listener = containerDelegate())
        listener->containerDidUpdateChildThumbnail(*this, child);
}

void MPMainDocumentsStorageFolder::notifyWillDeleteItems(const MPStorageItems& items)
{
    if (items.empty())
        return;
    if (auto listener = containerDelegate())
        listener->containerWillDeleteChildren(*this, items);
}

// Nothing is paused here: the request passes from parent to parent, and ends where there is no
// parent folder.
void MPMainDocumentsStorageFolder::preventFileEventsObservation()
{
    if (auto above = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
        above->preventFileEventsObservation();
}

void MPMainDocumentsStorageFolder::restoreFileEventsObservation()
{
    if (auto above = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
        above->restoreFileEventsObservation();
}

std::optional<std::string> MPMainDocumentsStorageFolder::generateDestinationPathWithFileName(const std::string& name) const
{
    if (!isAcceptableName(name))
        return std::nullopt;
    std::string extension = platform::FileManager::pathExtension(name);
    // The dot is cut off with the extension: "report.pdf" has 10 characters, 10 - 3 - 1 leaves 6,
    // "report".
    std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    if (base.empty()) {
        base = name; // ".profile": the whole name is the base
        extension.clear();
    }
    return NSFileManager_MPExtension::uniquePathInFolder(path(), base, nullptr, extension);
}

// Copies a file into this folder under a free name. The copy runs in the background; back on the
// main queue the folder is refreshed, and the completion comes after that, so the new child can
// already be found.
void MPMainDocumentsStorageFolder::saveDocumentWithSourceURL(const std::optional<std::string>& sourcePath,
    const std::optional<std::string>& preferredName, bool shouldRemoveSource, MPSaveCompletion completion)
{
    auto fail = [&] {
        if (completion)
            completion(false, std::nullopt);
    };
    // The source has to be an absolute path. The checks up to the destination fail at once, before
    // updates are muted.
    if (!sourcePath || sourcePath->empty() || (*sourcePath)[0] != '/')
        return fail();
    std::string name;
    std::string sourceName = platform::FileManager::lastPathComponent(*sourcePath);
    if (!preferredName || preferredName->empty())
        name = sourceName;
    else if (!platform::FileManager::pathExtension(*preferredName).empty())
        name = *preferredName;
    else {
        // A preferred name without an extension borrows the source's: "Scan" for "/tmp/a.pdf"
        // becomes "Scan.pdf". One that has its own extension is used as it stands.
        std::string extension = platform::FileManager::pathExtension(sourceName);
        name = extension.empty() ? *preferredName : *preferredName + "." + extension;
    }
    auto destination = generateDestinationPathWithFileName(name);
    if (!destination)
        return fail();
    m_needIgnoreUpdates = true;
    auto folder = self();
    std::string source = *sourcePath;
    std::string target = *destination;
    platform::DispatchQueue::global()->async([folder, source, target, shouldRemoveSource, completion] {
        bool copied = NSFileManager_MPExtension::coordinatedCopyRecursively(source, target, shouldRemoveSource);
        platform::DispatchQueue::main()->async([folder, target, copied, completion] {
            folder->m_needIgnoreUpdates = false;
            folder->recursiveRefreshChildrenWithCompletion([folder, target, copied, completion] {
                if (copied)
                    if (auto child = std::dynamic_pointer_cast<MPLocalStorageItem>(
                            folder->childWithName(platform::FileManager::lastPathComponent(target))))
                        child->onFinishFileOperation();
                folder->notifyChildrenUpdated();
                if (completion)
                    completion(copied, target);
            });
        });
    });
}

void MPMainDocumentsStorageFolder::createSubcontainerWithPreferredName(const std::string& name, MPCompletion completion)
{
    // Also rules out an empty name, which the test of name[0] further down relies on.
    if (!isAcceptableName(name)) {
        if (completion)
            completion(false);
        return;
    }
    auto folder = self();
    std::string target = path() + "/" + name;
    sharedItemsProcessingQueue()->async([folder, target, name, completion] {
        folder->m_needIgnoreUpdates = true;
        platform::FileCoordinator coordinator;
        bool created = false;
        auto status = coordinator.coordinateWriting(target, 0, [&](const std::string& path) {
            // A folder that exists already counts as created. The path used is the one the
            // coordinator hands over.
            created = platform::FileManager::isDirectory(path) || platform::FileManager::createDirectory(path, true).ok();
        });
        platform::DispatchQueue::main()->async([folder, name, completion, created, failed = bool(status)] {
            folder->m_needIgnoreUpdates = false;
            // When the coordination itself failed there is nothing new to read, so the refresh is
            // skipped.
            if (failed) {
                if (completion)
                    completion(false);
                return;
            }
            folder->recursiveRefreshChildrenWithCompletion([folder, name, completion, created] {
                // A hidden folder is left out of the listing, so there is no child to look up and
                // no change to announce. The completion still reports that it was made.
                if (created && name[0] != '.') {
                    if (auto child = std::dynamic_pointer_cast<MPLocalStorageItem>(folder->childWithName(name)))
                        child->onFinishFileOperation();
                    folder->notifyChildrenUpdated();
                }
                if (completion)
                    completion(created);
            });
        });
    });
}

// Takes the child out of both lists and raises the counter under one lock. A refresh running at
// the same time therefore sees the raised count before it installs its own list, and checks that
// list against the disk.
void MPMainDocumentsStorageFolder::finishDeletion(const MPStorageItemRef& child, bool wasVisible)
{
    std::lock_guard lock(m_listMutex);
    ++m_finishedDeletions;
    if (m_localVisibleChildren)
        std::erase(*m_localVisibleChildren, child);
    if (m_localChildren)
        std::erase(*m_localChildren, child);
    resetNumberOfChildren();
}

// False means that nothing was started, and the completion will not be called. With true, it comes
// once the file has been dealt with.
bool MPMainDocumentsStorageFolder::deleteChild(const MPStorageItemRef& child, MPCompletion completion)
{
    auto item = asItem(child);
    // Just an editable, direct child of this folder is accepted. A child whose deletion has begun
    // has had its parent reset below, so asking twice is meant to end here.
    if (!item || !item->isEditable() || item->parent().get() != static_cast<MPStorageItem*>(this))
        return false;
    bool visible = item->isVisible();
    // The listener hears of it while the item is still in the lists.
    if (visible)
        notifyWillDeleteItems({ child });
    item->resignFilePresenter();
    item->resetParent();
    auto folder = self();
    // The handler holds the folder and the child, so both live until the deletion has finished.
    item->deleteCorrespondingFileWithCompletionHandler([folder, child, visible, completion](bool removed) {
        folder->finishDeletion(child, visible);
        if (visible)
            folder->notifyChildrenUpdated();
        if (completion)
            completion(removed);
    });
    return true;
}

// Deletes a batch with one notice before and one after it, instead of one for each item. Updates
// and file events are held back until the last item has been processed.
void MPMainDocumentsStorageFolder::deleteChildren(const MPStorageItems& items, MPCompletion completion)
{
    if (items.empty()) {
        // Nothing to wait for: complete now rather than never.
        if (completion)
            completion(true);
        return;
    }
    m_needIgnoreUpdates = true;
    notifyWillDeleteItems(items);
    preventFileEventsObservation();
    // Shared by the handlers and without a lock of its own, so they have to run one at a time.
    struct Progress {
        bool result { true };
        std::size_t processed { 0 };
        std::size_t total { 0 };
        MPCompletion completion;
    };
    auto progress = std::make_shared<Progress>();
    // Set before the loop, because a skipped item calls processed() straight away.
    progress->total = items.size();
    progress->completion = std::move(completion);
    auto folder = self();
    auto processed = [folder, progress] {
        // With three items, one of them not editable, the skipped one counts 1 at once and the two
        // deletions bring 2 and 3; the third call runs the closing steps.
        if (++progress->processed < progress->total)
            return;
        folder->m_needIgnoreUpdates = false;
        folder->notifyChildrenUpdated();
        folder->restoreFileEventsObservation();
        if (progress->completion)
            progress->completion(progress->result);
    };
    for (auto& child : items) {
        auto item = asItem(child);
        if (!item || !item->isEditable() || item->parent().get() != static_cast<MPStorageItem*>(this)) {
            // A skipped item counts as processed and leaves the result unchanged.
            processed();
            continue;
        }
        item->resignFilePresenter();
        item->resetParent();
        item->deleteCorrespondingFileWithCompletionHandler([folder, child, progress, processed](bool removed) {
            progress->result = progress->result && removed;
            folder->finishDeletion(child, true);
            processed();
        });
    }
}

// Moves or renames a child, replacing an item of that name if it may be changed. Bad arguments,
// and a move onto itself, are answered at once; the rest runs on the shared processing queue.
void MPMainDocumentsStorageFolder::moveItem(const MPStorageItemRef& child, const std::string& name,
    const std::shared_ptr<MPStorageItemsContainer>& target, MPCompletion completion)
{
    auto finish = [completion](bool success) {
        if (completion)
            completion(success);
    };
    auto item = asItem(child);
    auto destinationFolder = std::dynamic_pointer_cast<MPLocalStorageItem>(target);
    if (!item || !destinationFolder || !isAcceptableName(name))
        return finish(false);
    bool isFolder = child->container() != nullptr;
    std::string destination = destinationFolder->path() + "/" + name;
    // A folder stays where it is and just takes the new name: "/d/a" renamed to "b" becomes
    // "/d/b", whichever target was passed.
    if (isFolder)
        destination = platform::FileManager::deletingLastPathComponent(item->path()) + "/" + name;
    destination = standardizedPath(destination);
    std::string source = item->path();
    if (!platform::FileManager::fileExists(source))
        return finish(false);
    // Moving an item onto itself is a success without any file work. The destination was
    // standardized first so that this comparison works.
    if (destination == source)
        return finish(true);
    // An item already there would be replaced, so it must be editable and not locked.
    if (auto existing = std::dynamic_pointer_cast<MPLocalStorageItem>(target->childWithName(name)))
        if (!existing->isEditable() || existing->isLocked())
            return finish(false);
    m_needIgnoreUpdates = true;
    auto folder = self();
    sharedItemsProcessingQueue()->async([folder, item, source, destination, target, name, completion] {
        platform::FileCoordinator coordinator;
        bool moved = false;
        auto status = coordinator.coordinateWriting(source, platform::FileCoordinator::kWritingForMoving, [&](const std::string&) {
            moved = MPItemReplacement::replaceItem(source, destination, true).ok();
            // Reported after the move has succeeded, so that other presenters of the file are told
            // of a path that holds.
            if (moved)
                coordinator.itemAtPathDidMoveToPath(source, destination);
        });
        // Both the coordination and the replacement must have worked.
        moved = moved && status.ok();
        platform::DispatchQueue::main()->async([folder, target, name, moved, completion] {
            folder->m_needIgnoreUpdates = false;
            folder->recursiveRefreshChildrenWithCompletion([folder, target, name, moved, completion] {
                if (moved) {
                    // The target folder gets its own refresh when it is another one. The
                    // completion below does not wait for it.
                    if (auto other = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(target); other && other != folder)
                        other->recursiveRefreshChildrenWithCompletion([other] { other->notifyChildrenUpdated(); });
                    if (auto moved = std::dynamic_pointer_cast<MPLocalStorageItem>(folder->childWithName(name)))
                        moved->onFinishFileOperation();
                }
                if (completion)
                    completion(moved);
            });
        });
    });
}

void MPMainDocumentsStorageFolder::searchItemsWithText(const std::string& text, bool recursively)
{
    searchItemsWithText(text, recursively, nullptr);
}

void MPMainDocumentsStorageFolder::searchItemsWithText(const std::string& text, bool recursively, std::function<void()> completion)
{
    // An empty text would match every name, so no search starts; the last key and results stay as
    // they are.
    if (text.empty()) {
        if (completion)
            completion();
        return;
    }
    // Also marks the current search: when results arrive on the main queue, they are compared with
    // this key.
    m_searchKey = text;
    if (auto listener = searchDelegate())
        listener->containerDidStartSearch(*this);
    auto folder = self();
    // Read before the work moves to the search queue, so the walk uses a path of its own.
    std::string top = path();
    searchProcessingQueue()->async([folder, top, text, recursively, completion] {
        const std::string needle = main_storage_folder_detail::lowered(text);
        // What the walk found. First touches of new memory are what a
        // search with many results pays most for, so nothing here is one
        // large block that grows by copying or is mapped afresh for each
        // search: the matches sit in small blocks (a deque), which reuse
        // the memory the last results gave back; each holds its name
        // (short names inside the string, without an allocation) and its
        // folder's path once for each run of matches in the same folder.
        struct Match {
            std::string name;
            double modified;
            std::uint32_t sequence; // in the walk's order
            std::uint32_t folder;
            bool isDirectory;
            bool isLink;
            bool dropped;
        };
        std::deque<Match> matches;
        std::vector<std::string> folders;
        // One buffer for the lowered names: no allocation per entry.
        std::string name;
        // Finds the lowered text anywhere in the name: "port" matches "Report.pdf".
        auto nameMatches = [&](std::string_view entryName) {
            name.assign(entryName);
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return name.find(needle) != std::string::npos;
        };
        using Walk = platform::DirectoryWalk;
        // The kind comes from the listing; only a document that matches is
        // looked at on disk, for its date, relative to its open folder and
        // together with the others.
        auto visit = [&](const Walk::Entry& entry) {
            if (entry.name().empty() || entry.name().front() == '.')
                return Walk::Step::SkipDescendants; // hidden, and what is inside
            if (!nameMatches(entry.name()))
                return Walk::Step::Continue;
            // Matches of one folder usually follow each other: a/1, a/2 and b/3 store two folder
            // paths and the indices 0, 0 and 1.
            if (folders.empty() || folders.back() != entry.folderPath())
                folders.emplace_back(entry.folderPath());
            const bool isDirectory = entry.kind() == Walk::Kind::Directory;
            // Minus infinity stands until a date arrives, so a document whose date cannot be read
            // sorts after those that have one.
            matches.push_back({ std::string(entry.name()), -std::numeric_limits<double>::infinity(),
                static_cast<std::uint32_t>(matches.size()), static_cast<std::uint32_t>(folders.size() - 1), isDirectory,
                entry.kind() == Walk::Kind::Link, false });
            if (!isDirectory)
                entry.requestModificationDate(matches.size() - 1);
            return Walk::Step::Continue;
        };
        auto dated = [&](std::size_t index, std::optional<platform::Date> date) {
            if (date)
                matches[index].modified = date->timeIntervalSince1970();
            else if (matches[index].isLink)
                matches[index].dropped = true; // a link that leads nowhere is no result
        };
        Walk::walk(top, recursively, visit, dated).ignore("a folder that cannot be listed has no results");
        // As the folder lists its children: folders first, then documents
        // newest first, equal ones in the walk's order. Sorted in place
        // (no buffer of its own), the walk's order deciding between equals.
        std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
            if (a.isDirectory != b.isDirectory)
                return a.isDirectory;
            if (a.modified != b.modified)
                return a.modified > b.modified;
            return a.sequence < b.sequence;
        });
        // The earlier results by path: a search repeated while typing
        // reuses them without comparing every pair. A first search has
        // none to look up.
        main_storage_folder_detail::EarlierResults earlier(folder->storageItemsFound());
        MPStorageItems results;
        results.reserve(static_cast<std::size_t>(std::count_if(matches.begin(), matches.end(), [](const Match& match) { return !match.dropped; })));
        // New documents' items are made afterwards by a few threads at
        // once: most of their cost is the first touch of fresh memory.
        std::vector<std::pair<std::size_t, const Match*>> newDocuments;
        std::string path; // built here, copied into a new item only
        for (const Match& match : matches) {
            if (match.dropped)
                continue;
            Walk::joinPath(path, folders[match.folder], match.name);
            MPStorageItemRef item = earlier.take(path, match.isDirectory);
            // A new folder is made right here, with no ignored names and so without live search. A
            // new document leaves a null in results, to be filled in below.
            if (!item && match.isDirectory)
                item = create(path, folder, std::nullopt);
            else if (!item)
                newDocuments.emplace_back(results.size(), &match);
            results.push_back(std::move(item));
        }
        const std::shared_ptr<MPStorageItem> parent = folder;
        platform::concurrentApply(newDocuments.size(), kNewItemsChunk, platform::concurrentThreads(kMostItemThreads),
            [&](std::size_t begin, std::size_t end) {
                std::string documentPath;
                // The ranges do not overlap and results keeps its length, so the threads write to
                // different places and need no lock.
                for (std::size_t index = begin; index < end; ++index) {
                    const auto& [slot, match] = newDocuments[index];
                    Walk::joinPath(documentPath, folders[match->folder], match->name);
                    auto file = MPMainDocumentsStorageFile::create(documentPath, parent);
                    // Marked so that resetting its thumbnail leaves the generated picture, which
                    // the tree's item uses as well.
                    file->markAsSearchResult();
                    results[slot] = std::move(file);
                }
            });
        platform::DispatchQueue::main()->async([folder, text, results = std::move(results), completion]() mutable {
            if (folder->m_searchKey != text)
                return; // a newer search replaced this one
            // A result is ubiquitous when its parent, this folder, is.
            const bool ubiquitous = folder->isUbiquitous();
            for (auto& result : results) {
                if (!ubiquitous)
                    break;
                auto item = asItem(result);
                if (item && item->isUbiquitous()) {
                    // With the folder "/d", "/d/a/b.txt" loses 2 + 1 characters and gives
                    // "a/b.txt". The minimum keeps substr() from throwing if the path is shorter
                    // than that.
                    std::string relative = item->path().substr(std::min(item->path().size(), folder->path().size() + 1));
                    if (auto tree = asItem(folder->childWithPath(relative)))
                        item->updateWithItem(*tree);
                }
            }
            {
                std::lock_guard lock(folder->m_listMutex);
                folder->m_storageItemsFound = std::move(results);
            }
            if (auto listener = folder->searchDelegate()) {
                listener->containerDidFinishSearch(*folder);
                if (completion)
                    completion();
            }
        });
    });
}

void MPMainDocumentsStorageFolder::updateSearchResultWithCompletionHandler(std::function<void()> completion)
{
    // Repeats the last search, this time through all subfolders. After resetFoundedItems() the key
    // is empty, and the call just completes.
    searchItemsWithText(m_searchKey, true, std::move(completion));
}

MPStorageItems MPMainDocumentsStorageFolder::storageItemsFound()
{
    // Returns a copy, which the search queue can look through while the main queue replaces the
    // results.
    std::lock_guard lock(m_listMutex);
    return m_storageItemsFound;
}

void MPMainDocumentsStorageFolder::resetFoundedItems()
{
    std::lock_guard lock(m_listMutex);
    // Clearing the key also cancels the outcome of a search still running: its text no longer
    // matches, so its results are dropped.
    m_searchKey.clear();
    m_storageItemsFound.clear();
}
