/*
 * Represents one file or folder of the shared tree for WebDAV: its name, URL, properties and lock.
 * Values such as size and date are read from disk on each call, while the lock lives in memory and
 * also covers the items beneath a locked folder. Ending a lock may remove a hidden placeholder
 * made for it, through the parent folder's deleteChild. File items report content changes to the
 * main storage by path, so that it can update its own item.
 */
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageItem.h"

#include <cstdio>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "core/values/NSDate+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UUID.h"

MPSharedDocumentsStorageItem::MPSharedDocumentsStorageItem(std::string path, const std::shared_ptr<MPStorageItem>& parent, bool isFolder)
    : m_path(std::move(path))
    , m_isFolder(isFolder)
    , m_parent(parent)
{
    // Trailing slashes are cut, so "/docs/a//" becomes "/docs/a", because names and child paths
    // are built from this text. A lone "/" stays.
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
}

MPSharedDocumentsStorageItem::~MPSharedDocumentsStorageItem()
{
    // The timer's block holds only a weak reference to the item, so it does not delay this
    // destructor; the pending timer is cancelled here.
    if (m_lockTimer)
        m_lockTimer->invalidate();
}

std::string MPSharedDocumentsStorageItem::name() const
{
    return m_path == "/" ? std::string() : platform::FileManager::lastPathComponent(m_path);
}

platform::URL MPSharedDocumentsStorageItem::URL() const
{
    // The folder flag gives folder URLs a closing slash, which the relative URL methods below
    // count on.
    return platform::URL::fileURLWithPath(m_path, m_isFolder);
}

std::optional<platform::Date> MPSharedDocumentsStorageItem::modificationDate() const
{
    auto attributes = platform::FileManager::attributesOfItem(m_path);
    if (!attributes)
        return std::nullopt;
    return attributes->modificationDate;
}

// Looks at the item's own name only, so a plain name inside a hidden folder still counts as
// visible. The root "/" has no name and is not visible.
bool MPSharedDocumentsStorageItem::isVisible() const
{
    std::string own = name();
    return !own.empty() && own[0] != '.';
}

// Percent signs pass through because the input is already an encoded URL, so "%20" does not become
// "%2520". Characters with a meaning in XML are replaced, for example "&" by "%26".
std::string MPSharedDocumentsStorageItem::escapeURLPathForXML(const std::string& path)
{
    std::string escaped;
    // Reading bytes as unsigned keeps values above 127 to two hex digits: 0xC3 gives "%c3", where
    // a negative char would be widened to eight digits.
    for (unsigned char c : path) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == ':' || c == '/' || c == '.' || c == '%';
        if (allowed) {
            escaped += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%%%x", c);
            escaped += hex;
        }
    }
    return escaped;
}

std::string MPSharedDocumentsStorageItem::URLPartRalativeToStorageRoot() const
{
    auto top = parent();
    if (!top)
        return "/";
    while (auto above = top->parent())
        top = above;
    const std::string root = top->URL().absoluteString();
    const std::string own = URL().absoluteString();
    if (own.compare(0, root.size(), root) != 0)
        return "/";
    return escapeURLPathForXML(own.substr(root.size() - 1));
}

std::string MPSharedDocumentsStorageItem::URLPartRalativeToParent() const
{
    auto above = parent();
    if (!above)
        return "/";
    const std::string base = above->URL().absoluteString();
    const std::string own = URL().absoluteString();
    if (own.compare(0, base.size(), base) != 0)
        return "/";
    // Here the parent's closing slash is dropped, so the result is "a.txt" for a file and "a/" for
    // a folder.
    return escapeURLPathForXML(own.substr(base.size()));
}

// The data is already local, so the delegate is told at once, before this call returns.
void MPSharedDocumentsStorageItem::prepareForPresentation()
{
    if (auto listener = delegate())
        listener->storageItemDidFinishPreparingForPresentation(*this);
}

std::vector<std::string> MPSharedDocumentsStorageItem::supportedDAVProperties()
{
    return { "getlastmodified", "resourcetype", "getcontentlength", "ishidden" };
}

// The names here must match those in supportedDAVProperties. An unknown property, or one whose
// file attributes cannot be read, has no value.
std::optional<std::string> MPSharedDocumentsStorageItem::valueForDAVProperty(const std::string& property) const
{
    if (property == "getlastmodified")
        return DAV_getlastmodified();
    if (property == "resourcetype")
        return DAV_resourcetype();
    if (property == "getcontentlength")
        return DAV_getcontentlength();
    if (property == "ishidden")
        return DAV_ishidden();
    return std::nullopt;
}

std::optional<std::string> MPSharedDocumentsStorageItem::DAV_getlastmodified() const
{
    auto date = modificationDate();
    if (!date)
        return std::nullopt;
    return NSDate_MPExtension::representationForHTTPResponse(*date);
}

std::optional<std::string> MPSharedDocumentsStorageItem::DAV_resourcetype() const
{
    return std::string();
}

std::optional<std::string> MPSharedDocumentsStorageItem::DAV_getcontentlength() const
{
    auto attributes = platform::FileManager::attributesOfItem(m_path);
    if (!attributes)
        return std::nullopt;
    return std::to_string(attributes->size);
}

std::optional<std::string> MPSharedDocumentsStorageItem::DAV_ishidden() const
{
    return isVisible() ? "false" : "true";
}

// The item's own token comes first, then that of the nearest locked ancestor, so locking a folder
// locks what lies in it.
std::optional<std::string> MPSharedDocumentsStorageItem::lockToken() const
{
    if (m_currentLockToken)
        return m_currentLockToken;
    if (auto above = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(parent()))
        return above->lockToken();
    return std::nullopt;
}

bool MPSharedDocumentsStorageItem::lockAndSetTimer(bool withTimer, double seconds)
{
    // This refuses an item that is locked itself or through an ancestor. Locks on items below a
    // folder are not checked.
    if (lockToken())
        return false;
    m_currentLockToken = platform::UUID::create().string();
    for (auto& c : *m_currentLockToken)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (m_lockTimer)
        m_lockTimer->invalidate();
    m_lockTimer = nullptr;
    if (withTimer) {
        // A weak reference keeps the timer from holding a deleted item in memory until it fires.
        std::weak_ptr<MPStorageItem> weak = weak_from_this();
        m_lockTimer = platform::Timer::scheduled(seconds, false, [weak](platform::Timer&) {
            if (auto item = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(weak.lock()))
                item->unlock();
        });
    }
    if (auto folder = std::dynamic_pointer_cast<MPStorageItemsContainer>(parent()); folder && folder->implementsNotifyChildLockStateChanged())
        folder->notifyChildLockStateChanged(*this);
    return true;
}

// Ends the item's own lock and answers whether it is now free. It also answers true for an item
// that was not locked, and false while an ancestor's lock still covers it.
bool MPSharedDocumentsStorageItem::unlock()
{
    if (m_lockTimer)
        m_lockTimer->invalidate();
    m_lockTimer = nullptr;
    m_currentLockToken.reset();
    // The own token is already cleared, so a token found now comes from an ancestor.
    if (lockToken())
        return false;
    auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(parent());
    if (folder && folder->implementsNotifyChildLockStateChanged())
        folder->notifyChildLockStateChanged(*this);
    // Only hidden entries made for a lock, such as "._a.txt", are removed again; a visible one
    // stays after its lock ends.
    if (folder && m_createdByLock && !isVisible()) {
        std::weak_ptr<MPStorageItem> weak = weak_from_this();
        std::weak_ptr<MPStorageItem> weakFolder = folder;
        // The deletion waits for the run loop, so the item is not deleted inside its own unlock
        // call. If the item or folder is gone by then nothing happens, and deleteChild refuses an
        // item that has moved to another parent.
        platform::RunLoop::current()->perform([weak, weakFolder] {
            auto item = weak.lock();
            auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(weakFolder.lock());
            if (item && folder)
                (void)folder->deleteChild(item);
        });
    }
    return true;
}

// Removes the entry from disk only; the folder's deleteChild takes care of the lists and
// notifications.
bool MPSharedDocumentsStorageItem::deleteCorrespondingFile()
{
    return platform::FileManager::removeItem(m_path).ok();
}

// The path has been moved into the base by now, so the type is derived from name(), which reads
// the stored path.
MPSharedDocumentsStorageFile::MPSharedDocumentsStorageFile(std::string path, const std::shared_ptr<MPStorageItem>& parent)
    : MPSharedDocumentsStorageItem(std::move(path), parent, false)
    , m_MIMEType(NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(name()))
{
}

std::shared_ptr<MPStoredDocumentItem> MPSharedDocumentsStorageFile::document()
{
    return std::dynamic_pointer_cast<MPStoredDocumentItem>(shared_from_this());
}

// Gives 0 when the attributes cannot be read, whereas DAV_getcontentlength gives no value in that
// case.
std::int64_t MPSharedDocumentsStorageFile::size() const
{
    auto attributes = platform::FileManager::attributesOfItem(m_path);
    return attributes ? static_cast<std::int64_t>(attributes->size) : 0;
}

// The thumbnail stays blocked while the content is being written, so each call with true needs a
// later one with false.
void MPSharedDocumentsStorageFile::setUpdating(bool updating)
{
    MPSharedDocumentsStorageItem::setUpdating(updating);
    if (updating)
        MPDocumentsStorage::blockThumbnailForItemWithUrl(m_path);
    else
        MPDocumentsStorage::unblockThumbnailForItemWithUrl(m_path);
}

void MPSharedDocumentsStorageFile::onFinishFileOperation()
{
    MPDocumentsStorage::updateMainDocumentItemWithUrl(m_path);
}

// Works on the two given paths and not on this item's own. The copy returns something true on
// failure, and the main storage is told only after success.
bool MPSharedDocumentsStorageFile::copyItemAtURL(const std::string& source, const std::string& destination)
{
    if (platform::FileManager::copyItem(source, destination))
        return false;
    MPDocumentsStorage::updateMainDocumentItemWithUrl(destination);
    return true;
}

// The atomic write means that readers find either the old content or the complete new one.
bool MPSharedDocumentsStorageFile::saveData(const std::vector<std::uint8_t>& data, const std::string& destination)
{
    if (platform::FileManager::writeAtomically(destination, data))
        return false;
    MPDocumentsStorage::updateMainDocumentItemWithUrl(destination);
    return true;
}
