/*
 * Answers questions about documents in a container folder by comparing it with a sibling folder
 * whose name adds ".cloud", and copies documents in or deletes local copies. Nothing is remembered
 * about a document: each answer is read from the disk at the time of the call. The queries start
 * from the configured container path, which an override for this process can replace, and reach
 * the cloud's side by swapping that prefix. Without a configured container the queries come back
 * empty or false, and downloading and evicting return an error.
 */
#include "platform/files/Ubiquity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"

namespace platform {

namespace ubiquity_detail {

// Guards overrideValue(). Both are function-local statics, so they are built on first use and do
// not depend on the order in which source files initialise.
std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The outer optional says whether an override is in force, the inner one what it is. Outer empty:
// the environment setting decides. Outer filled with an empty inner: no container, whatever the
// setting says.
std::optional<std::optional<std::string>>& overrideValue()
{
    static std::optional<std::optional<std::string>> value;
    return value;
}

// Turns "/a/b//" into "/a/b" but leaves "/" alone. inside() and cloudPath() rely on the container
// path having no trailing slash.
std::string trimmed(std::string_view path)
{
    std::string clean(path);
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

bool inside(const std::string& path, const std::string& root)
{
    // The character after the root must be a slash, otherwise "/x/c2" would pass as being inside
    // "/x/c".
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// Contents are never read: files match on size and on modification time to the nanosecond. Two
// folders match whatever they hold, and a path that cannot be examined matches nothing.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    if (S_ISDIR(sa.st_mode) || S_ISDIR(sb.st_mode))
        return S_ISDIR(sa.st_mode) && S_ISDIR(sb.st_mode);
    return sa.st_size == sb.st_size && sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec;
}

} // namespace ubiquity_detail

Ubiquity& Ubiquity::shared()
{
    static Ubiquity ubiquity;
    return ubiquity;
}

void Ubiquity::setConfiguredContainerForTesting(std::optional<std::string> path)
{
    std::lock_guard lock(ubiquity_detail::overrideMutex());
    // The conditional yields an optional string, so passing none fills the outer optional with an
    // empty inner one. Assigning std::nullopt directly would clear the override and let the
    // environment setting count again.
    ubiquity_detail::overrideValue() = path ? std::optional<std::string>(ubiquity_detail::trimmed(*path)) : std::nullopt;
}

std::optional<std::string> Ubiquity::configuredContainer() const
{
    {
        std::lock_guard lock(ubiquity_detail::overrideMutex());
        // Tests the outer optional only, so an override of "no container" returns here too and the
        // setting is not consulted.
        if (ubiquity_detail::overrideValue())
            return *ubiquity_detail::overrideValue();
    }
    const std::optional<std::string> setting = environment::firstNonEmpty({ "STEWARD_UBIQUITY_CONTAINER" });
    if (!setting)
        return std::nullopt;
    return ubiquity_detail::trimmed(*setting);
}

std::optional<std::string> Ubiquity::cloudPath() const
{
    auto container = configuredContainer();
    if (!container)
        return std::nullopt;
    // Works as a sibling name only because the path is trimmed: "/x/c" gives "/x/c.cloud", while
    // "/x/c/" would give a hidden folder within the container.
    return *container + ".cloud";
}

std::optional<std::string> Ubiquity::identityToken() const
{
    auto cloud = cloudPath();
    if (!cloud)
        return std::nullopt;
    auto contents = FileManager::contentsOfFile(*cloud + "/.identity");
    if (!contents || contents->empty())
        return std::nullopt;
    // The bytes are taken as they stand, a trailing newline included.
    return std::string(contents->begin(), contents->end());
}

// Stricter than the queries on single paths, which need only the configured name and neither an
// account nor an existing folder.
std::optional<std::string> Ubiquity::containerPath() const
{
    auto container = configuredContainer();
    if (!container || !identityToken() || !FileManager::isDirectory(*container))
        return std::nullopt;
    return container;
}

bool Ubiquity::isUbiquitousItem(std::string_view path) const
{
    auto container = configuredContainer();
    return container && ubiquity_detail::inside(ubiquity_detail::trimmed(path), *container);
}

std::optional<std::string> Ubiquity::cloudCounterpart(std::string_view path) const
{
    auto container = configuredContainer();
    std::string clean = ubiquity_detail::trimmed(path);
    if (!container || !ubiquity_detail::inside(clean, *container))
        return std::nullopt;
    // With the container "/x/c", "/x/c/Documents/a.pdf" becomes "/x/c.cloud/Documents/a.pdf". The
    // container itself leaves an empty remainder and maps to the cloud folder.
    return *cloudPath() + clean.substr(container->size());
}

std::optional<Ubiquity::DownloadingStatus> Ubiquity::downloadingStatus(std::string_view path) const
{
    if (!isUbiquitousItem(path))
        return std::nullopt;
    // A local file is Current as soon as it exists, without a comparison with the cloud's copy.
    // Downloaded is never returned.
    if (FileManager::fileExists(path))
        return DownloadingStatus::Current;
    auto counterpart = cloudCounterpart(path);
    if (counterpart && FileManager::fileExists(*counterpart))
        return DownloadingStatus::NotDownloaded;
    return std::nullopt;
}

std::optional<bool> Ubiquity::isUploaded(std::string_view path) const
{
    auto counterpart = cloudCounterpart(path);
    if (!counterpart)
        return std::nullopt;
    // An item in the container with no local file gives false rather than none, because sameFile()
    // cannot examine it.
    return ubiquity_detail::sameFile(std::string(path), *counterpart);
}

Status Ubiquity::startDownloading(std::string_view path)
{
    auto counterpart = cloudCounterpart(path);
    if (!counterpart)
        return foundationError(kFileReadNoSuchFileError, "not an iCloud item", path);
    // An existing local file is left untouched even if the cloud's differs, so local changes are
    // not overwritten.
    if (FileManager::fileExists(path))
        return {};
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(std::string(path)).parent_path(), error);
    std::filesystem::copy(*counterpart, std::string(path),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, error);
    if (error)
        return foundationError(kFileReadUnknownError, error.message(), path);
    // Keep the cloud's date so the copy reads as uploaded.
    struct stat info {};
    if (::stat(counterpart->c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        struct timespec times[2] = { info.st_atim, info.st_mtim };
        ::utimensat(AT_FDCWD, std::string(path).c_str(), times, 0);
    }
    return {};
}

Status Ubiquity::evict(std::string_view path)
{
    if (!isUbiquitousItem(path))
        return foundationError(kFileReadNoSuchFileError, "not an iCloud item", path);
    std::error_code error;
    // The files are listed first and removed afterwards, so the walk does not run over a tree that
    // is changing. A path that does not exist leaves the list empty and the call succeeds.
    std::vector<std::string> files;
    std::string top(path);
    if (std::filesystem::is_regular_file(top, error)) {
        files.push_back(top);
    } else {
        for (auto it = std::filesystem::recursive_directory_iterator(top, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file(error))
                files.push_back(it->path().string());
    }
    // Only regular files are removed; the folders that held them stay.
    for (const auto& file : files)
        if (isUploaded(file).value_or(false))
            std::filesystem::remove(file, error);
    return {};
}

} // namespace platform
