/*
 * Carries documents between two folder trees, one entry at a time, in the direction that `main`
 * picks from the operation type. Going into the container, two mutually recursive methods walk
 * both trees, move what has no namesake, descend where both sides are folders and settle other
 * clashes by kind, date and contents. Coming back, either a recursive walk or a flat list of the
 * container's files feeds `bringBack`, and eviction follows. Failed steps are not reported to the
 * caller: the entry stays where it was and the finish block still runs. Cancellation is asked
 * again between entries, so a cancelled run can leave the trees partly merged.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageMergingOperation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageItem.h"
#include "core/files/MPItemReplacement.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/Ubiquity.h"
#include "platform/foundation/FileManager.h"

namespace merging_operation_detail {

namespace fs = std::filesystem;

// None means that `lstat` found nothing at the path. File covers whatever is not a folder.
enum class Kind { None, File, Folder };

Kind kindOf(const std::string& path)
{
    // `lstat` does not follow symbolic links, so a link to a folder counts as a File: it is moved
    // as a link and its target is not walked.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return Kind::None;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::File;
}

// "…/Report.pdf" → "…/Report_1.pdf"; "…/Scans" → "…/Scans_1".
std::string withSuffix(const std::string& path)
{
    std::string folder = platform::FileManager::deletingLastPathComponent(path);
    std::string name = platform::FileManager::lastPathComponent(path);
    std::string extension = platform::FileManager::pathExtension(name);
    // Takes off the extension and its dot: "Report.pdf" has 10 characters, less 3 and 1 leaves the
    // 6 of "Report".
    std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    // With nothing before the dot the suffix goes after the whole name, so ".pdf" becomes ".pdf_1"
    // and not "_1.pdf".
    if (base.empty())
        return folder + "/" + name + "_1";
    return folder + "/" + base + "_1" + (extension.empty() ? "" : "." + extension);
}

// Moves an item to a place where nothing stands: a rename that never
// replaces (so a newcomer at the destination is not lost), or a copy and
// removal across file systems.
bool moveToFreePlace(const std::string& from, const std::string& to)
{
    // The kernel checks the destination and renames in one step, so nothing can slip in between
    // the two.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These errors say that the rename cannot be done this way: another file system, or no support
    // for the flag or the call. Others, such as a name already taken or a missing folder, are
    // final, and the source stays in place.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return false;
    // The replacement below would put the item over whatever stands at the destination, so a taken
    // name has to end the attempt here.
    if (platform::FileManager::fileExists(to))
        return false;
    return MPItemReplacement::replaceItem(from, to, true).ok();
}

// Moves an item beside its namesake under the first free name of the
// series "_1", "_1_1", …: whatever holds one of those names stays as it
// is, so a fallback never replaces or merges into an unrelated item.
bool moveBesideUnderFreeName(const std::string& from, const std::string& namesake)
{
    // Each further candidate is built from the last one, not from the namesake: "Report.pdf" gives
    // "Report_1.pdf", then "Report_1_1.pdf". The `continue` below still runs the loop's step,
    // which makes the next name.
    std::string to = withSuffix(namesake);
    // Bounded so that a series that keeps growing cannot run away.
    for (int attempt = 0; attempt < 1000; ++attempt, to = withSuffix(to)) {
        if (kindOf(to) != Kind::None)
            continue;
        if (moveToFreePlace(from, to))
            return true;
        if (kindOf(to) == Kind::None)
            return false; // failed for another reason than a newcomer at that name
    }
    return false;
}

bool isHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

// Returns a list of names taken at one moment, so that callers can move or remove entries while
// they loop over it. The names carry no folder, and callers join them to both the source and the
// destination.
std::vector<std::string> entries(const std::string& folder, bool skipHidden)
{
    std::vector<std::string> names;
    auto listing = platform::FileManager::contentsOfDirectory(folder);
    if (!listing)
        return names;
    for (auto& name : *listing)
        if (!skipHidden || !isHidden(name))
            names.push_back(name);
    return names;
}

} // namespace merging_operation_detail

using merging_operation_detail::entries;
using merging_operation_detail::isHidden;
using merging_operation_detail::Kind;
using merging_operation_detail::kindOf;
using merging_operation_detail::moveBesideUnderFreeName;
using merging_operation_detail::moveToFreePlace;
using merging_operation_detail::withSuffix;
namespace fs = std::filesystem;

// Both roots are standardised because later steps treat paths as text: the Inbox is recognised by
// an exact match, and relative paths are cut off by length. A trailing slash would upset both.
// Without a container path the operation moves nothing.
MPMainDocumentsStorageMergingOperation::MPMainDocumentsStorageMergingOperation(MPMergingOperationType type, std::string sandboxUrl,
    std::optional<std::string> ubiquitousUrl)
    : m_operationType(type)
    , m_sandboxUrl(MPMainDocumentsStorageItem::standardizedPath(sandboxUrl))
{
    if (ubiquitousUrl)
        m_ubiquitousUrl = MPMainDocumentsStorageItem::standardizedPath(*ubiquitousUrl);
}

// A true answer lets callers delete one of the two copies, so doubt has to end in false: a missing
// file, a folder or a failed read never counts as the same.
bool MPMainDocumentsStorageMergingOperation::haveSameContents(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (!fs::is_regular_file(a, error) || !fs::is_regular_file(b, error) || fs::file_size(a, error) != fs::file_size(b, error))
        return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    char x[65536], y[65536];
    // The last read is usually short; it ends the loop, but its bytes are still compared through
    // `gcount`. For 70000 bytes the rounds compare 65536 and then 4464. A file of exactly 65536
    // needs a second round that reads nothing and only finds the end.
    while (first && second) {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount() || std::memcmp(x, y, static_cast<std::size_t>(first.gcount())) != 0)
            return false;
    }
    // The loop also stops on a stream that failed to open or to read. Only reaching the end of
    // both files proves that their whole contents were compared.
    return first.eof() && second.eof();
}

void MPMainDocumentsStorageMergingOperation::main()
{
    // With no work to do the finish block is not called either.
    if (m_operationType == MPMergingOperationTypeNone)
        return;
    if (m_operationType == MPMergingOperationTypeMergeIntoContainer)
        mergeSandboxedItemsToUbiquitousContainer();
    else
        mergeUbiquitousItemsToSandboxContainer();
    // Called on the thread that runs the operation, and also when some entries could not be moved,
    // so it means that the run is over and not that the source is empty.
    if (m_finishBlock && !isCancelled())
        m_finishBlock(m_operationType);
}

void MPMainDocumentsStorageMergingOperation::mergeSandboxedItemsToUbiquitousContainer()
{
    if (!m_ubiquitousUrl)
        return; // no destination: everything stays in the sandbox
    // The set holds one full path, so only the Inbox directly under the sandbox is passed over;
    // "Deep/Inbox" is merged like other folders.
    mergeSubitemsOfULR(m_sandboxUrl, *m_ubiquitousUrl, { m_sandboxUrl + "/Inbox" });
}

void MPMainDocumentsStorageMergingOperation::mergeSubitemsOfULR(const std::string& source, const std::string& destination,
    const std::set<std::string>& ignoring)
{
    if (isCancelled())
        return;
    // Hidden entries are included here, unlike in the walks that bring documents back.
    for (const auto& name : entries(source, false)) {
        if (isCancelled())
            return;
        mergeSandboxedItemAtURL(source + "/" + name, destination + "/" + name, ignoring);
    }
}

void MPMainDocumentsStorageMergingOperation::mergeSandboxedItemAtURL(const std::string& source, const std::string& destination,
    const std::set<std::string>& ignoring)
{
    if (ignoring.contains(source) || isCancelled())
        return;
    Kind from = kindOf(source);
    Kind to = kindOf(destination);
    if (from == Kind::None)
        return;
    // A folder without a namesake is moved whole, with no walk through its entries. If something
    // appears at the destination after the kinds were read, the move refuses to replace it.
    if (to == Kind::None) {
        // An item that does not move stays for the next merge.
        if (!isCancelled())
            (void)moveToFreePlace(source, destination);
        return;
    }
    if (from == Kind::Folder && to == Kind::Folder) {
        mergeSubitemsOfULR(source, destination, ignoring);
        // Only an emptied folder goes: whatever is left is picked up next time.
        if (!isCancelled() && entries(source, false).empty())
            platform::FileManager::removeItem(source).ignore("an empty folder that stays does no harm");
        return;
    }
    // A document and a folder cannot be merged or compared by date, so the sandbox item goes
    // beside its namesake, whichever of the two is the folder.
    if (from != to) {
        if (!isCancelled())
            (void)moveBesideUnderFreeName(source, destination);
        return;
    }
    // Both sides are files from here on, the only pairing left after the cases above.
    replaceIfOlderItemAtURL(source, destination);
}

void MPMainDocumentsStorageMergingOperation::replaceIfOlderItemAtURL(const std::string& source, const std::string& destination)
{
    if (isCancelled())
        return;
    auto sourceAttributes = platform::FileManager::attributesOfItem(source);
    auto destinationAttributes = platform::FileManager::attributesOfItem(destination);
    // Without both dates there is no telling which is newer, so neither file is touched.
    if (!sourceAttributes || !destinationAttributes)
        return;
    // The sandbox copy must be strictly newer to replace the container's: 2000 against 1000 does,
    // while 1000 against 1000 falls through to the comparison of contents.
    if (sourceAttributes->modificationDate.timeIntervalSince1970() > destinationAttributes->modificationDate.timeIntervalSince1970()) {
        if (isCancelled())
            return;
        platform::FileCoordinator coordinator;
        coordinator.coordinateWriting(destination, platform::FileCoordinator::kWritingForReplacing, [&](const std::string&) {
            MPItemReplacement::replaceItem(source, destination, true).ignore("a failed replacement leaves both in place");
        }).ignore("a coordination that fails leaves both in place");
        return;
    }
    // The container's copy wins. An identical sandbox copy can go; a
    // different one is the only copy of its contents and is kept as name_1.
    if (haveSameContents(source, destination))
        platform::FileManager::removeItem(source).ignore("a duplicate that stays is merged next time");
    else
        (void)moveBesideUnderFreeName(source, destination);
}

void MPMainDocumentsStorageMergingOperation::mergeUbiquitousItemsToSandboxContainer()
{
    if (!m_ubiquitousUrl)
        return;
    // The first way walks the whole container and copies or moves its downloaded documents; the
    // other takes only those not uploaded yet, and its argument asks for a move.
    if (m_operationType == MPMergingOperationTypeRestoreAll)
        coordinatedCopyRecursivelyUbiquitousItemAtURL(*m_ubiquitousUrl, m_sandboxUrl, true);
    else
        copyNotUploadedUbiquitousItemsToSandboxWithDeletingSource(true);
    // Eviction has to come last, because it takes away the local contents that the steps above
    // read. After a cancelled run it is left out, since documents may still be waiting to be
    // brought back.
    if (!isCancelled())
        platform::Ubiquity::shared().evict(*m_ubiquitousUrl).ignore("documents that stay downloaded only take room");
}

bool MPMainDocumentsStorageMergingOperation::bringBack(const std::string& source, const std::string& destination, bool move)
{
    Kind there = kindOf(destination);
    // Removing an identical copy first frees the name, so the document keeps it and does not
    // arrive as a needless "_1" duplicate.
    if (there == Kind::File && haveSameContents(source, destination)) {
        platform::FileManager::removeItem(destination).ignore("the copy is replaced by the same contents");
        there = Kind::None;
    }
    // A move uses the rename that refuses to replace; a copy passes false so that the source
    // remains.
    if (there == Kind::None)
        return move ? moveToFreePlace(source, destination) : MPItemReplacement::replaceItem(source, destination, false).ok();
    if (move)
        return NSFileManager_MPExtension::moveItemRenamingIfExists(source, destination);
    return NSFileManager_MPExtension::copyItemRenamingIfExists(source, destination);
}

void MPMainDocumentsStorageMergingOperation::coordinatedCopyRecursivelyUbiquitousItemAtURL(const std::string& source,
    const std::string& destination, bool removeNotUploaded)
{
    auto& ubiquity = platform::Ubiquity::shared();
    Kind kind = kindOf(source);
    if (isCancelled() || kind == Kind::None || !ubiquity.isUbiquitousItem(source))
        return;
    // Files whose local contents are not current are left alone, as there is nothing complete here
    // to bring back.
    if (kind == Kind::File && ubiquity.downloadingStatus(source) != platform::Ubiquity::DownloadingStatus::Current)
        return;
    if (kind == Kind::Folder) {
        if (kindOf(destination) == Kind::File) {
            // A document is in the way of the folder: keep it under a free name.
            NSFileManager_MPExtension::moveItemRenamingIfExists(destination, withSuffix(destination));
        }
        if (!platform::FileManager::isDirectory(destination))
            platform::FileManager::createDirectory(destination, true).ignore("the entries below then fail one by one");
        // The folder must stand before its entries are handled, as each is placed straight into
        // it. Hidden entries are left out.
        for (const auto& name : entries(source, true)) {
            if (isCancelled())
                return;
            coordinatedCopyRecursivelyUbiquitousItemAtURL(source + "/" + name, destination + "/" + name, removeNotUploaded);
        }
        return;
    }
    // An unknown upload state counts as not uploaded, so the document is moved. Only one known to
    // be uploaded is copied, and it stays in the container until the eviction.
    bool move = removeNotUploaded && !ubiquity.isUploaded(source).value_or(false);
    platform::FileCoordinator coordinator;
    // Moving takes the source away and is announced as a deletion; copying only reads it.
    unsigned options = move ? unsigned(platform::FileCoordinator::kWritingForDeleting) : unsigned(platform::FileCoordinator::kReadingWithoutChanges);
    // Captures locals by reference, so it must run before the coordinating call returns. It works
    // on the path it is handed, not on `source`.
    auto accessor = [&](const std::string& path) { bringBack(path, destination, move); };
    auto status = move ? coordinator.coordinateWriting(source, options, accessor) : coordinator.coordinateReading(source, options, accessor);
    status.ignore("a document that cannot be reached stays in iCloud");
}

void MPMainDocumentsStorageMergingOperation::copyNotUploadedUbiquitousItemsToSandboxWithDeletingSource(bool deleteSource)
{
    if (isCancelled() || !m_ubiquitousUrl)
        return;
    auto& ubiquity = platform::Ubiquity::shared();
    // The paths are collected before anything moves, since changing a tree during its iteration
    // leaves it open which entries the iterator will still see.
    std::vector<std::string> documents;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(*m_ubiquitousUrl, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (isHidden(it->path().filename().string())) {
            // Keeps the walk out of a hidden folder; `continue` alone would skip the folder's own
            // entry but still visit what is inside.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error))
            documents.push_back(it->path().string());
    }
    std::string sandbox = m_sandboxUrl.back() == '/' ? m_sandboxUrl : m_sandboxUrl + "/";
    for (const auto& entry : documents) {
        if (isCancelled())
            return;
        // Skips the container path and the slash after it: with "/c/Documents", 12 characters
        // long, the cut at 13 turns "/c/Documents/Sub/a.txt" into "Sub/a.txt". The `min` keeps
        // `substr` from throwing on a start beyond the end.
        std::string relative = entry.substr(std::min(entry.size(), m_ubiquitousUrl->size() + 1));
        std::string target = MPMainDocumentsStorageItem::standardizedPath(sandbox + relative);
        auto uploaded = ubiquity.isUploaded(entry);
        // When the upload state cannot be told, the document and its sandbox namesake are both
        // left as they are.
        if (!uploaded)
            continue;
        if (*uploaded) {
            // iCloud has it: an identical copy in the sandbox is what the
            // user asked to delete from the phone. Anything else stays.
            if (haveSameContents(entry, target))
                platform::FileManager::removeItem(target).ignore("a copy left behind is harmless");
            continue;
        }
        std::string folder = platform::FileManager::deletingLastPathComponent(target);
        Kind there = kindOf(folder);
        // A document that holds the folder's name is moved aside first. `there` still says File
        // afterwards, so the next step creates the folder in its place.
        if (there == Kind::File)
            NSFileManager_MPExtension::moveItemRenamingIfExists(folder, withSuffix(folder));
        if (there != Kind::Folder)
            platform::FileManager::createDirectory(folder, true).ignore("the move below then fails and the document stays in iCloud");
        if (deleteSource)
            bringBack(entry, target, true);
        else
            bringBack(entry, target, false);
    }
}
