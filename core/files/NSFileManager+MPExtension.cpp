/*
 * Carries out the file work behind temporary copies, free names and the merging of folder trees. A
 * temporary copy starts in a fresh hidden folder, where a guard object holds the descriptors and
 * paths until the last write has been closed, so an early return cleans up by itself. Recursive
 * copying is two functions calling each other: one judges the item and hands single files to
 * MPItemReplacement, the other walks a folder and calls back for its visible items. The
 * newest-wins move has the same shape, with a plain move tried first. No state is kept between
 * calls.
 */
#include "core/files/NSFileManager+MPExtension.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/files/MPFileContentCopy.h"
#include "core/files/MPItemReplacement.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"

namespace NSFileManager_MPExtension {

namespace {

// 11,323 days of 86,400 seconds each: 31 years of 365 days plus 8 leap days.
constexpr double kReferenceDateSince1970 = 978307200.0; // 2001-01-01 00:00:00 UTC

// Builds the errors of createTemporaryFile: `code` is the caller's own number, while the errno
// behind it, when there is one, travels as the underlying error. A `systemError` of 0 means no
// system call is to blame and adds nothing.
platform::Error posixDomainError(std::int64_t code, std::string_view description, std::string_view path,
    int systemError = 0)
{
    auto info = platform::Value::dictionary();
    info.set(platform::Error::kLocalizedDescriptionKey, std::string(description));
    info.set(platform::Error::kFilePathKey, std::string(path));
    platform::Error error(platform::kPOSIXErrorDomain, code, info);
    if (systemError)
        return error.withUnderlyingError(platform::posixError(systemError, path));
    return error;
}

// A name passes only if appending it to a folder yields a direct child of that folder. The NUL
// check matters because the system calls take C strings and would silently cut the path there.
bool isSafeNameComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// A new folder ".<milliseconds since 2001>" in the temporary folder. Two
// copies made in the same millisecond must not share a folder (the second
// would take the first's file): the later one gets a random tail.
platform::Result<std::string> makeCopyFolder()
{
    // Rounded down before printing, since "%.0f" alone rounds to the nearest: 1234.7 would give
    // ".1235", a millisecond that has not come yet.
    double milliseconds = std::floor((platform::Date::now().timeIntervalSince1970() - kReferenceDateSince1970) * 1000.0);
    char name[64];
    std::snprintf(name, sizeof name, ".%.0f", milliseconds);
    std::string root = platform::Container::temporaryDirectory();
    if (auto error = platform::FileManager::createDirectory(root, true))
        return *error;
    std::string folder = platform::FileManager::appendingPathComponent(root, name);
    // mkdir tests for the name and claims it in one step, so two callers cannot both succeed. Only
    // EEXIST leads on to the random tail; other failures would hit that attempt as well.
    if (::mkdir(folder.c_str(), 0700) == 0)
        return folder;
    if (errno != EEXIST)
        return platform::posixError(errno, folder);
    // mkdtemp overwrites the six X in place and creates the folder, so it needs a writable,
    // NUL-terminated buffer: ".1234" goes in as ".1234-XXXXXX".
    std::vector<char> buffer(folder.begin(), folder.end());
    for (char c : std::string_view("-XXXXXX"))
        buffer.push_back(c);
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return platform::posixError(errno, folder);
    return std::string(buffer.data());
}

// Owns the copy while it is being made: closes both files and removes the
// copy and its folder unless the copy was completed.
struct CopyInProgress {
    // An empty `path` means no file of ours exists yet, and -1 marks a descriptor that is not
    // open; the destructor relies on both.
    std::string folder;
    std::string path;
    int source { -1 };
    int target { -1 };
    bool completed { false };

    ~CopyInProgress()
    {
        if (source >= 0)
            ::close(source);
        if (target >= 0)
            ::close(target);
        if (completed)
            return;
        // The file goes first because rmdir removes only an empty folder.
        if (!path.empty())
            ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
};

} // namespace

// Tries one candidate after another until lstat finds nothing. The name is only found, not
// reserved: the caller still has to create the file. With prefix "Scan" and extension "pdf", index
// 0 gives "Scan.pdf" and index 2 "Scan_2.pdf" or "Scan (2).pdf".
std::optional<std::string> uniquePathInFolder(std::string_view folder, std::string_view prefix,
    unsigned* startIndex, std::string_view extension, IndexFormat format)
{
    if (!isSafeNameComponent(prefix))
        return std::nullopt;
    if (!extension.empty() && (extension.find('/') != std::string_view::npos || extension == ".."))
        return std::nullopt;
    unsigned index = startIndex ? *startIndex : 0;
    std::string candidate;
    for (;;) {
        candidate.assign(folder).append("/").append(prefix);
        if (index != 0 && format == IndexFormat::Underscore)
            candidate.append("_").append(std::to_string(index));
        else if (index != 0)
            candidate.append(" (").append(std::to_string(index)).append(")");
        if (!extension.empty())
            candidate.append(".").append(extension);
        // Ends the series before the increment below could wrap to 0 and start it again.
        if (index == std::numeric_limits<unsigned>::max())
            return std::nullopt;
        // Counted up before the test, so that on leaving the loop the index already points past
        // the name used. With indexes 0 and 1 taken, candidate 2 is returned and 3 is stored.
        ++index;
        struct stat info;
        // lstat does not follow links, so a dangling symbolic link still counts as a taken name. A
        // folder that does not exist makes the first candidate free.
        if (::lstat(candidate.c_str(), &info) != 0)
            break;
    }
    // Written only on success; the caller's index is untouched when nothing is returned.
    if (startIndex)
        *startIndex = index;
    return candidate;
}

// The target is created before the source is looked at, so when both would fail the caller sees
// 512, not 260. From the guard's construction on, each return before `completed` is set removes
// what was made.
platform::Result<TemporaryCopy> createTemporaryFile(std::string_view sourcePath,
    const std::optional<platform::Data>& prefix, const std::optional<platform::Data>& suffix)
{
    auto folder = makeCopyFolder();
    if (!folder)
        return folder.error();
    CopyInProgress copy;
    copy.folder = *folder;
    std::string name = platform::FileManager::lastPathComponent(sourcePath);
    if (!isSafeNameComponent(name))
        return posixDomainError(512, "The copy cannot be named after its source.", sourcePath);
    copy.path = platform::FileManager::appendingPathComponent(copy.folder, name);

    // O_EXCL refuses to open anything already at this path, and mode 0600 keeps the copy to its
    // owner whatever the source's mode was.
    copy.target = ::open(copy.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (copy.target < 0) {
        // Saved at once, because later calls may change errno. The path is cleared so that the
        // guard does not unlink a file this call did not create.
        int error = errno;
        copy.path.clear();
        return posixDomainError(512, "The temporary copy cannot be created.", copy.folder, error);
    }

    // The view need not end in a NUL, which the system calls require.
    std::string source(sourcePath);
    struct stat sourceInfo;
    if (source.empty() || ::stat(source.c_str(), &sourceInfo) != 0)
        return posixDomainError(260, "The file to copy does not exist.", sourcePath);
    copy.source = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy.source < 0)
        return platform::posixError(errno, sourcePath);

    // Sums what is actually written instead of using the size from stat, which can be 0 for files
    // that still have contents. A prefix of 1 byte, contents of 10 and a suffix of 2 give 13.
    std::uint64_t size = 0;
    if (prefix && !prefix->empty()) {
        if (!MPFileContentCopy::writeAll(copy.target, prefix->data(), prefix->size()))
            return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
        size += prefix->size();
    }
    // Continues at the target's current offset, right behind the prefix. Read and write failures
    // are told apart so that the error names the file at fault.
    auto contents = MPFileContentCopy::copyRemainingContents(copy.source, copy.target);
    if (contents.failure == MPFileContentCopy::Outcome::Failure::Read)
        return posixDomainError(256, "The file to copy cannot be read.", sourcePath, contents.systemError);
    if (contents.failure == MPFileContentCopy::Outcome::Failure::Write)
        return posixDomainError(640, "The temporary copy cannot be written.", copy.path, contents.systemError);
    size += contents.bytesCopied;
    ::close(copy.source);
    // Tells the guard that this descriptor is gone; a second close could hit an unrelated file
    // that has since been given the same number.
    copy.source = -1;
    if (suffix && !suffix->empty()) {
        if (!MPFileContentCopy::writeAll(copy.target, suffix->data(), suffix->size()))
            return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
        size += suffix->size();
    }
    // Closed by hand because some file systems report a failed write only at close. The guard's
    // copy is reset first, so the descriptor is not closed twice even when this fails.
    int target = copy.target;
    copy.target = -1;
    if (::close(target) != 0)
        return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
    // From here on the guard leaves file and folder alone; they belong to the caller.
    copy.completed = true;
    return TemporaryCopy { copy.path, size };
}

// Linking is only a shortcut: whatever does not suit it goes to createTemporaryFile, which also
// produces the errors for a missing source or a folder.
platform::Result<TemporaryCopy> takeOverTemporaryFile(std::string_view sourcePath)
{
    std::string name = platform::FileManager::lastPathComponent(sourcePath);
    struct stat sourceInfo;
    std::string source(sourcePath);
    if (!isSafeNameComponent(name) || ::stat(source.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return createTemporaryFile(sourcePath);
    auto folder = makeCopyFolder();
    if (!folder)
        return folder.error();
    std::string path = platform::FileManager::appendingPathComponent(*folder, name);
    // Fails, for instance, across file systems. The folder made for the link is then removed, as
    // the copy makes its own.
    if (::link(source.c_str(), path.c_str()) == 0)
        return TemporaryCopy { path, static_cast<std::uint64_t>(sourceInfo.st_size) };
    ::rmdir(folder->c_str());
    return createTemporaryFile(sourcePath);
}

namespace {

// Leaves out names beginning with a dot, so hidden items are neither copied nor moved by the
// folder walks.
platform::Result<std::vector<std::string>> visibleItems(std::string_view folder)
{
    auto names = platform::FileManager::contentsOfDirectory(folder);
    if (!names)
        return names.error();
    std::vector<std::string> visible;
    for (auto& name : *names)
        if (!name.empty() && name[0] != '.')
            visible.push_back(std::move(name));
    return visible;
}

// Asks about the name itself, not what it leads to: a dangling symbolic link exists.
bool existsAt(std::string_view path)
{
    struct stat info;
    return ::lstat(std::string(path).c_str(), &info) == 0;
}

platform::Status moveOrCopy(std::string_view source, std::string_view destination, bool move)
{
    return move ? platform::FileManager::moveItem(source, destination) : platform::FileManager::copyItem(source, destination);
}

// "folder/report.pdf" → "folder/report_1.pdf"
std::string appendingOneToBaseName(std::string_view path)
{
    // For "folder/report.pdf" the name has 10 characters and the extension 3, so the base is the
    // first 10 - 3 - 1 = 6, "report". The extra 1 is the dot.
    std::string folder = platform::FileManager::deletingLastPathComponent(path);
    std::string name = platform::FileManager::lastPathComponent(path);
    std::string extension = platform::FileManager::pathExtension(name);
    std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    std::string renamed = base;
    renamed.append("_1");
    if (!extension.empty())
        renamed.append(".").append(extension);
    return folder.empty() ? renamed : platform::FileManager::appendingPathComponent(folder, renamed);
}

} // namespace

namespace {

// Later failures are dropped, so a walk that goes on after an error still reports the one it met
// first. A null `error` means the caller does not want it.
void keepFirst(std::optional<platform::Error>* error, std::optional<platform::Error> failure)
{
    if (error && !*error && failure)
        *error = std::move(failure);
}

// Fills the destination folder from the source's visible items, each by way of
// coordinatedCopyRecursively, which comes back here for subfolders.
bool copyFolderRecursively(std::string_view source, std::string_view destination, bool removeSourceItem,
    std::optional<platform::Error>* error)
{
    if (existsAt(destination) && !platform::FileManager::isDirectory(destination)) {
        // A file stands where the folder goes: the folder is filled beside
        // it and then put in its place, so the file stays when a copy
        // fails. Items already moved are put in place whatever happens.
        auto staging = MPItemReplacement::Staging::beside(destination);
        if (!staging) {
            keepFirst(error, staging.error());
            return false;
        }
        if (auto failure = platform::FileManager::createDirectory(staging->itemPath(), false)) {
            keepFirst(error, std::move(failure));
            return false;
        }
        // Goes one level deeper at most for this case: the staged path is now a folder, so the
        // inner call takes the ordinary merge below.
        bool result = copyFolderRecursively(source, staging->itemPath(), removeSourceItem, error);
        // A failed copy can be dropped, since the source is still whole. A failed move cannot:
        // some items may now exist only in the staging folder, so it is installed with what it
        // holds.
        if (!result && !removeSourceItem)
            return false;
        if (auto failure = staging->install()) {
            if (removeSourceItem)
                staging->keep(); // it holds the items moved out of the source
            keepFirst(error, std::move(failure));
            return false;
        }
        return result;
    }
    if (!existsAt(destination)) {
        if (auto failure = platform::FileManager::createDirectory(destination, true)) {
            keepFirst(error, std::move(failure));
            return false;
        }
    }
    auto items = visibleItems(source);
    if (!items) {
        keepFirst(error, items.error());
        return false;
    }
    bool result = true;
    // One failing item does not stop its siblings; it only turns the final answer to false.
    for (const auto& name : *items) {
        if (!coordinatedCopyRecursively(platform::FileManager::appendingPathComponent(source, name),
                platform::FileManager::appendingPathComponent(destination, name), removeSourceItem, error))
            result = false;
    }
    return result;
}

} // namespace

bool coordinatedCopyRecursively(std::string_view source, std::string_view destination, bool removeSourceItem,
    std::optional<platform::Error>* error)
{
    if (!existsAt(source))
        return true;
    // Must come before anything is created. Copying "folder" into "folder/inner" would first make
    // "inner", then find it in the listing of "folder" and descend into it without end.
    if (auto same = MPItemReplacement::sameItemError(source, destination)) {
        keepFirst(error, std::move(same));
        return false;
    }
    if (platform::FileManager::isDirectory(source))
        return copyFolderRecursively(source, destination, removeSourceItem, error);
    auto failure = MPItemReplacement::replaceItem(source, destination, removeSourceItem);
    keepFirst(error, failure);
    return !failure;
}

// Each clash extends the name tried last, so the series runs a, a_1, a_1_1 and not a_1, a_2. The
// existence test is the move or copy itself, which leaves no gap between checking and writing.
bool copyItemRenamingIfExists(std::string_view source, std::string_view destination, bool shouldDeleteSourceItem)
{
    if (source.empty() || destination.empty())
        return false;
    std::string target(destination);
    // Bounded so that a name that keeps growing cannot run away.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        auto error = moveOrCopy(source, target, shouldDeleteSourceItem);
        if (!error)
            return true;
        if (!error->is(platform::kCocoaErrorDomain, platform::kFileWriteFileExistsError))
            return false;
        target = appendingOneToBaseName(target);
    }
    return false;
}

bool moveItemRenamingIfExists(std::string_view source, std::string_view destination)
{
    return copyItemRenamingIfExists(source, destination, true);
}

// Tries to create and then accepts the "already exists" error, instead of looking first.
bool createDirectoryIfAbsent(std::string_view path)
{
    if (path.empty())
        return false;
    auto error = platform::FileManager::createDirectory(path, false);
    return !error || error->is(platform::kCocoaErrorDomain, platform::kFileWriteFileExistsError);
}

// The plain move settles the case where the destination is free. Only when it fails and both
// places hold an item of the same kind are the two compared.
platform::Status setUbiquitousByPrioritizingLastModificationDate(bool ubiquitous, std::string_view item,
    std::string_view destination)
{
    // Otherwise the item, being no newer than itself, would be removed.
    if (auto same = MPItemReplacement::sameItemError(item, destination))
        return same;
    auto moveError = platform::FileManager::moveItem(item, destination);
    if (!moveError)
        return std::nullopt;
    // With one side absent there is nothing to weigh up, so the move failed for another reason and
    // its error is the one to report.
    if (!existsAt(item) || !existsAt(destination))
        return moveError;
    bool itemIsFolder = platform::FileManager::isDirectory(item);
    if (itemIsFolder != platform::FileManager::isDirectory(destination))
        return moveError;
    if (itemIsFolder)
        return makeUbiquitousSubitemsOfDirectory(ubiquitous, item, destination);

    auto itemAttributes = platform::FileManager::attributesOfItem(item);
    auto destinationAttributes = platform::FileManager::attributesOfItem(destination);
    if (!itemAttributes)
        return itemAttributes.error();
    if (!destinationAttributes)
        return destinationAttributes.error();
    // Strictly newer wins. The item is moved over the destination by a replacement, not by
    // removing the destination first, so a failure here does not cost the older version.
    if (itemAttributes->modificationDate > destinationAttributes->modificationDate)
        return MPItemReplacement::replaceItem(item, destination, true);
    // Reached when the item is older or equally old: the destination is kept and the item dropped.
    return platform::FileManager::removeItem(item);
}

// Items handled before a failure stay where they went. The folder itself is not removed, even once
// it is empty.
platform::Status makeUbiquitousSubitemsOfDirectory(bool ubiquitous, std::string_view folder,
    std::string_view destinationFolder)
{
    auto items = visibleItems(folder);
    if (!items)
        return items.error();
    for (const auto& name : *items) {
        auto error = setUbiquitousByPrioritizingLastModificationDate(ubiquitous,
            platform::FileManager::appendingPathComponent(folder, name),
            platform::FileManager::appendingPathComponent(destinationFolder, name));
        if (error)
            return error;
    }
    return std::nullopt;
}

} // namespace NSFileManager_MPExtension
