/*
 * Finds free file names, makes temporary copies and merges folders on top of the platform file
 * manager. A temporary copy gets a folder of its own and is guarded by an object that deletes it
 * on each early return. The folder functions recurse over the items whose names do not start with
 * a dot, so hidden items stay where they are. Functions returning bool give true on success, while
 * those returning an optional error give an empty one, which is why results are often negated on
 * the way out.
 */
#include "core/NSFileManager+MPExtension.h"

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

#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"

namespace NSFileManager_MPExtension {

namespace {

constexpr double kReferenceDateSince1970 = 978307200.0; // 2001-01-01 00:00:00 UTC
constexpr std::size_t kCopyChunkSize = 512 * 1024;

// Builds an error that carries the description and the path. A nonzero `systemError` is an errno
// value and is attached as the underlying error; with 0 there is no underlying error.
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

// True if the name denotes one entry directly inside a folder. A slash or ".." would lead
// elsewhere, and a NUL would cut the path short once it is passed as a C string.
bool isSafeNameComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// A new folder ".<milliseconds since 2001>-XXXXXX" in the temporary folder;
// the random tail keeps two copies made in the same millisecond apart.
platform::Result<std::string> makeCopyFolder()
{
    double milliseconds = std::floor((platform::Date::now().timeIntervalSince1970() - kReferenceDateSince1970) * 1000.0);
    char name[64];
    std::snprintf(name, sizeof name, ".%.0f-XXXXXX", milliseconds);
    std::string root = platform::Container::temporaryDirectory();
    // The temporary folder may not exist yet, and mkdtemp creates just the last component of its
    // path.
    if (auto error = platform::FileManager::createDirectory(root, true))
        return *error;
    std::string pattern = platform::FileManager::appendingPathComponent(root, name);
    // mkdtemp overwrites the six X in place, so it needs a writable buffer ending in NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return platform::posixError(errno, pattern);
    return std::string(buffer.data());
}

// Writes the whole block or returns false with errno still set by the failed write, which the
// callers put into their error.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        // A write may take fewer bytes than asked for, so the loop goes on from where it stopped.
        // An interruption by a signal is no failure and is retried.
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Owns the copy while it is being made: closes both files and removes the
// copy and its folder unless the copy was completed.
struct CopyInProgress {
    std::string folder;
    std::string path;
    // A negative descriptor means that there is nothing to close.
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
        // The file has to go before the folder, because rmdir removes empty folders only. An empty
        // path means that no file was created and just the folder is left to remove.
        if (!path.empty())
            ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
};

} // namespace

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
        // Giving up at the largest index keeps the increment below from wrapping to 0 and starting
        // the series again.
        if (index == std::numeric_limits<unsigned>::max())
            return std::nullopt;
        // Incremented before the test, so that on leaving the loop the index is one past the
        // candidate that was found free.
        ++index;
        struct stat info;
        // lstat does not follow links, so a link whose target is gone still counts as a taken
        // name.
        if (::lstat(candidate.c_str(), &info) != 0)
            break;
    }
    if (startIndex)
        *startIndex = index;
    return candidate;
}

// Writes prefix, source contents and suffix, in that order, into a new file that keeps the
// source's name. Each call makes a new folder, so copies of files with equal names do not meet. On
// success the caller owns both the file and its folder; on failure both are removed.
platform::Result<TemporaryCopy> createTemporaryFile(std::string_view sourcePath,
    const std::optional<platform::Data>& prefix, const std::optional<platform::Data>& suffix)
{
    auto folder = makeCopyFolder();
    if (!folder)
        return folder.error();
    // From here on the guard owns the folder, so a plain return is enough to clean up.
    CopyInProgress copy;
    copy.folder = *folder;
    std::string name = platform::FileManager::lastPathComponent(sourcePath);
    // A source such as "x/.." ends in a component that cannot name a file, and an empty source has
    // no name at all.
    if (!isSafeNameComponent(name))
        return posixDomainError(512, "The copy cannot be named after its source.", sourcePath);
    copy.path = platform::FileManager::appendingPathComponent(copy.folder, name);

    // O_EXCL makes the call fail if the file is already there, and mode 0600 keeps the copy
    // readable by its owner alone.
    copy.target = ::open(copy.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (copy.target < 0) {
        // errno is saved first because later calls may change it. The path is cleared since no
        // file of ours exists there for the guard to unlink.
        int error = errno;
        copy.path.clear();
        return posixDomainError(512, "The temporary copy cannot be created.", copy.folder, error);
    }

    std::string source(sourcePath);
    struct stat sourceInfo;
    if (source.empty() || ::stat(source.c_str(), &sourceInfo) != 0)
        return posixDomainError(260, "The file to copy does not exist.", sourcePath);
    // A folder passes both stat and this open; it is refused at the first read, with code 256.
    copy.source = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy.source < 0)
        return platform::posixError(errno, sourcePath);

    // Counts the bytes written, prefix and suffix included: 1 + 1300000 + 2 gives 1300003.
    std::uint64_t size = 0;
    if (prefix && !prefix->empty()) {
        if (!writeAll(copy.target, prefix->data(), prefix->size()))
            return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
        size += prefix->size();
    }
    std::vector<std::uint8_t> chunk(kCopyChunkSize);
    for (;;) {
        // A read may return less than a full chunk, so only a result of 0 means the end of the
        // file. An empty source ends here at once and leaves just prefix and suffix.
        ssize_t got = ::read(copy.source, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return posixDomainError(256, "The file to copy cannot be read.", sourcePath, errno);
        }
        if (got == 0)
            break;
        if (!writeAll(copy.target, chunk.data(), static_cast<std::size_t>(got)))
            return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
        size += static_cast<std::uint64_t>(got);
    }
    ::close(copy.source);
    // Tells the guard that this file is closed. A second close could hit a descriptor that has
    // been reused in the meantime.
    copy.source = -1;
    if (suffix && !suffix->empty()) {
        if (!writeAll(copy.target, suffix->data(), suffix->size()))
            return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
        size += suffix->size();
    }
    int target = copy.target;
    // Taken from the guard before closing, so that the descriptor is not closed again when close
    // reports an error.
    copy.target = -1;
    // Some file systems report a failed write only at close, so the copy does not count as
    // complete before this succeeds.
    if (::close(target) != 0)
        return posixDomainError(640, "The temporary copy cannot be written.", copy.path, errno);
    // Must stay the last step: once it is set, the guard leaves file and folder in place.
    copy.completed = true;
    return TemporaryCopy { copy.path, size };
}

namespace {

// Lists the names in a folder without those that start with a dot. A failed listing is passed on
// as an error, so it cannot be mistaken for an empty folder.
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

// Looks at the entry itself, so a dangling link exists too.
bool existsAt(std::string_view path)
{
    struct stat info;
    return ::lstat(std::string(path).c_str(), &info) == 0;
}

std::optional<platform::Error> moveOrCopy(std::string_view source, std::string_view destination, bool move)
{
    return move ? platform::FileManager::moveItem(source, destination) : platform::FileManager::copyItem(source, destination);
}

// "folder/report.pdf" → "folder/report_1.pdf"
std::string appendingOneToBaseName(std::string_view path)
{
    std::string folder = platform::FileManager::deletingLastPathComponent(path);
    std::string name = platform::FileManager::lastPathComponent(path);
    std::string extension = platform::FileManager::pathExtension(name);
    // The extra 1 drops the dot: "report.pdf" has 10 characters, and 10 - 3 - 1 leaves the 6 of
    // "report".
    std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    std::string renamed = base;
    renamed.append("_1");
    if (!extension.empty())
        renamed.append(".").append(extension);
    // A bare file name has no folder, and the result is then a bare name as well.
    return folder.empty() ? renamed : platform::FileManager::appendingPathComponent(folder, renamed);
}

} // namespace

// Merges `source` into `destination`, replacing files that are in the way. A missing source counts
// as success. When moving, files are moved one by one and the source folders themselves stay,
// along with their hidden items.
bool coordinatedCopyRecursively(std::string_view source, std::string_view destination, bool removeSourceItem)
{
    if (!existsAt(source))
        return true;
    if (platform::FileManager::isDirectory(source)) {
        bool destinationIsFile = existsAt(destination) && !platform::FileManager::isDirectory(destination);
        // removeItem returns an error or nothing, so a true condition here means that the removal
        // failed.
        if (destinationIsFile && platform::FileManager::removeItem(destination))
            return false;
        if (!existsAt(destination) && platform::FileManager::createDirectory(destination, true))
            return false;
        auto items = visibleItems(source);
        if (!items)
            return false;
        // One failed item makes the result false but does not stop the others, so after a failure
        // the destination may hold part of the items.
        bool result = true;
        for (const auto& name : *items) {
            if (!coordinatedCopyRecursively(platform::FileManager::appendingPathComponent(source, name),
                    platform::FileManager::appendingPathComponent(destination, name), removeSourceItem))
                result = false;
        }
        return result;
    }
    // Whatever stands at the destination is removed first, even a folder, since a copy or move
    // does not replace an existing item.
    if (existsAt(destination) && platform::FileManager::removeItem(destination))
        return false;
    return !moveOrCopy(source, destination, removeSourceItem);
}

// Tries the wanted name first and adds "_1" to the last tried name after each clash: a.txt,
// a_1.txt, a_1_1.txt. The suffix is repeated, not counted up.
bool copyItemRenamingIfExists(std::string_view source, std::string_view destination, bool shouldDeleteSourceItem)
{
    if (source.empty() || destination.empty())
        return false;
    std::string target(destination);
    // Bounded so that a name that keeps growing cannot run away.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The operation itself reports whether the name is taken, so there is no separate check
        // beforehand.
        auto error = moveOrCopy(source, target, shouldDeleteSourceItem);
        if (!error)
            return true;
        // Another name helps only against a name clash; a missing source, for example, would fail
        // under each of them.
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

// The parent folder must exist. Anything already at the path counts as success, even a plain file,
// so true does not prove that a folder is there.
bool createDirectoryIfAbsent(std::string_view path)
{
    if (path.empty())
        return false;
    auto error = platform::FileManager::createDirectory(path, false);
    return !error || error->is(platform::kCocoaErrorDomain, platform::kFileWriteFileExistsError);
}

// Moves the item if the destination is free. If both places hold a file, the one modified last is
// kept, and two folders are merged item by item by the same rule. An empty result means success.
std::optional<platform::Error> setUbiquitousByPrioritizingLastModificationDate(bool ubiquitous, std::string_view item,
    std::string_view destination)
{
    auto moveError = platform::FileManager::moveItem(item, destination);
    if (!moveError)
        return std::nullopt;
    // Without an item on both sides there is no conflict to settle, so the failure of the move
    // stands. The same goes for a file facing a folder.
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
    // Only a strictly newer item replaces the destination. With equal dates the destination stays
    // and the item is removed below.
    if (itemAttributes->modificationDate > destinationAttributes->modificationDate) {
        if (auto error = platform::FileManager::removeItem(destination))
            return error;
        return platform::FileManager::moveItem(item, destination);
    }
    return platform::FileManager::removeItem(item);
}

// Applies the rule to each visible item and stops at the first error; items handled before it stay
// moved. The source folder is not removed, even if it ends up empty.
std::optional<platform::Error> makeUbiquitousSubitemsOfDirectory(bool ubiquitous, std::string_view folder,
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
