#include "core/files/MPItemReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"

namespace fs = std::filesystem;

namespace MPItemReplacement {

namespace {

bool statAt(const std::string& path, struct stat& info, bool followLinks)
{
    return (followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
}

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

platform::Error replacementError(std::string_view description, std::string_view path, int systemError)
{
    auto error = platform::foundationError(platform::kFileWriteUnknownError, description, path);
    return systemError ? error.withUnderlyingError(platform::posixError(systemError, path)) : error;
}

// Joins the parts of a message (paths are quoted by the caller's parts).
std::string sentence(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

} // namespace

platform::Status sameItemError(std::string_view source, std::string_view destination)
{
    const std::string from(source);
    const std::string to(destination);
    struct stat sourceLink, sourceTarget, other;
    if (!statAt(from, sourceLink, false))
        return std::nullopt;
    bool sourceResolves = statAt(from, sourceTarget, true);

    const std::string sameItem = sentence({ "\"", source, "\" cannot be put in the place of itself (\"", destination, "\" is the same item)." });
    if (statAt(to, other, false) && sameInode(sourceLink, other))
        return replacementError(sameItem, destination, 0);
    if (!sourceResolves)
        return std::nullopt;
    if (statAt(to, other, true) && sameInode(sourceTarget, other))
        return replacementError(sameItem, destination, 0);
    if (!S_ISDIR(sourceTarget.st_mode))
        return std::nullopt;

    // The existing part of the destination's path, resolved; the rest is
    // still to be made and cannot be the source.
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::path(to), ec);
    if (ec)
        return std::nullopt;
    for (fs::path ancestor = resolved.parent_path(); !ancestor.empty(); ancestor = ancestor.parent_path()) {
        if (statAt(ancestor.string(), other, true) && sameInode(sourceTarget, other))
            return replacementError(sentence({ "The folder \"", source, "\" cannot be put inside itself (\"", destination, "\")." }),
                destination, 0);
        if (ancestor == ancestor.root_path())
            break;
    }
    return std::nullopt;
}

Staging::Staging(std::string destination, std::string folder)
    : m_destination(std::move(destination))
    , m_folder(std::move(folder))
    , m_item(platform::FileManager::appendingPathComponent(m_folder, "item"))
{
}

Staging::Staging(Staging&& other) noexcept
    : m_destination(std::move(other.m_destination))
    , m_folder(std::move(other.m_folder))
    , m_item(std::move(other.m_item))
{
    other.m_folder.clear();
}

Staging::~Staging()
{
    if (m_folder.empty())
        return;
    std::error_code ec;
    fs::remove_all(fs::path(m_folder), ec);
}

platform::Result<Staging> Staging::beside(std::string_view destination)
{
    std::string parent = platform::FileManager::deletingLastPathComponent(destination);
    if (parent.empty())
        parent.assign(1, destination.starts_with('/') ? '/' : '.');
    // A short fixed name: the destination's own may be as long as a name can be.
    std::string pattern = platform::FileManager::appendingPathComponent(parent, ".replacing-XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return replacementError(sentence({ "Could not prepare the replacement of \"", destination, "\"" }), destination, errno);
    return Staging(std::string(destination), std::string(buffer.data()));
}

platform::Status Staging::install()
{
    struct stat existing, made;
    bool replacesSomething = statAt(m_destination, existing, false);
    if (!statAt(m_item, made, false))
        return replacementError(sentence({ "Nothing was made to replace \"", m_destination, "\"" }), m_destination, ENOENT);
    // rename() puts a file over a file atomically, but neither replaces a
    // folder with a file nor a non-empty folder: those two are swapped.
    if (replacesSomething && (S_ISDIR(existing.st_mode) || S_ISDIR(made.st_mode))) {
        if (::renameat2(AT_FDCWD, m_item.c_str(), AT_FDCWD, m_destination.c_str(), RENAME_EXCHANGE) == 0)
            return std::nullopt; // the old item, now in the staging folder, goes with it
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return replacementError(sentence({ "Could not replace \"", m_destination, "\"" }), m_destination, errno);
        // A file system without swapping: put the old item aside first and
        // back again when the new one cannot take its place.
        std::string aside = platform::FileManager::appendingPathComponent(m_folder, "old");
        if (::rename(m_destination.c_str(), aside.c_str()) != 0)
            return replacementError(sentence({ "Could not replace \"", m_destination, "\"" }), m_destination, errno);
        if (::rename(m_item.c_str(), m_destination.c_str()) != 0) {
            int failure = errno;
            if (::rename(aside.c_str(), m_destination.c_str()) != 0)
                keep(); // the old item must not go with the staging folder
            return replacementError(sentence({ "Could not replace \"", m_destination, "\"" }), m_destination, failure);
        }
        return std::nullopt;
    }
    if (::rename(m_item.c_str(), m_destination.c_str()) != 0)
        return replacementError(sentence({ "Could not replace \"", m_destination, "\"" }), m_destination, errno);
    return std::nullopt;
}

platform::Status replaceItem(std::string_view source, std::string_view destination, bool move)
{
    if (auto error = sameItemError(source, destination))
        return error;
    auto staging = Staging::beside(destination);
    if (!staging)
        return staging.error();
    const std::string from(source);
    bool renamed = false;
    if (move) {
        renamed = ::rename(from.c_str(), staging->itemPath().c_str()) == 0;
        if (!renamed && errno != EXDEV)
            return replacementError(sentence({ "Could not move \"", source, "\" to \"", destination, "\"" }), source, errno);
    }
    if (!renamed) {
        if (auto error = platform::FileManager::copyItem(source, staging->itemPath()))
            return error;
    }
    if (auto error = staging->install()) {
        // The source goes back where it was; should even that fail, it
        // stays in the hidden folder rather than being removed with it.
        if (renamed && ::rename(staging->itemPath().c_str(), from.c_str()) != 0)
            staging->keep();
        return error;
    }
    if (move && !renamed)
        return platform::FileManager::removeItem(source);
    return std::nullopt;
}

} // namespace MPItemReplacement
