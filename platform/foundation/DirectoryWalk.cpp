/*
 * Lists a folder through readdir and, when asked, goes down by recursion, opening each subfolder
 * relative to its parent's descriptor. One Entry and one path string serve the whole recursion:
 * the entry is refilled for each listing record, and the path is lengthened before a descent and
 * cut back after it. Attribute and date requests use the entry's folder descriptor, so they belong
 * inside the visit, while that folder is open. Each folder drains the date reader before closing
 * its stream.
 */
#include "platform/foundation/DirectoryWalk.h"

#include <cerrno>
#include <chrono>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/DateReader.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/StatAttributes.h"

namespace platform {

namespace {

DirectoryWalk::Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return DirectoryWalk::Kind::File;
    if (S_ISDIR(mode))
        return DirectoryWalk::Kind::Directory;
    if (S_ISLNK(mode))
        return DirectoryWalk::Kind::Link;
    return DirectoryWalk::Kind::Other;
}

DirectoryWalk::Kind kindOfEntry(int folder, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return DirectoryWalk::Kind::File;
    case DT_DIR:
        return DirectoryWalk::Kind::Directory;
    case DT_LNK:
        return DirectoryWalk::Kind::Link;
    case DT_UNKNOWN: {
        // Some file systems leave the kind out of the listing.
        struct stat info { };
        // Without AT_SYMLINK_NOFOLLOW a link would take the kind of its target and could then be
        // walked into.
        if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return DirectoryWalk::Kind::Other;
        return kindOfMode(info.st_mode);
    }
    default:
        return DirectoryWalk::Kind::Other;
    }
}

} // namespace

class DirectoryWalk::Walker {
public:
    Walker(bool recursive, const std::function<DirectoryWalk::Step(const DirectoryWalk::Entry&)>& visit, DateReader* dates)
        : m_recursive(recursive), m_visit(visit), m_dates(dates)
    {
    }

    // Reads the open folder `stream` (closed at the end) whose path is `path`.
    void walkFolder(DIR* stream, std::string& path, int depth, DirectoryWalk::Entry& entry)
    {
        // The descriptor still belongs to the stream; closedir closes both.
        const int folder = ::dirfd(stream);
        while (dirent* found = ::readdir(stream)) {
            const std::string_view name(found->d_name);
            if (name == "." || name == "..")
                continue;
            // Every field is set again for each record, because a descent in the previous turn
            // left deeper values in the shared entry.
            entry.m_dates = m_dates;
            entry.m_folder = folder;
            entry.m_folderPath = &path;
            entry.m_name = name;
            entry.m_kind = kindOfEntry(folder, *found);
            entry.m_depth = depth;
            const auto step = m_visit(entry);
            if (!m_recursive || entry.m_kind != DirectoryWalk::Kind::Directory || step == DirectoryWalk::Step::SkipDescendants)
                continue;
            // O_NOFOLLOW and O_DIRECTORY make the open fail if the folder was swapped for a link
            // or a file since it was listed.
            const int child = ::openat(folder, found->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue; // no permission, or gone meanwhile
            DIR* childStream = ::fdopendir(child);
            // fdopendir takes over the descriptor only on success, so a failure leaves it to be
            // closed here.
            if (!childStream) {
                ::close(child);
                continue;
            }
            // With path "/a" and child "b" the length kept is 2, the child is walked as "/a/b",
            // and the resize restores "/a". A path of "/" gets no second slash.
            const std::size_t length = path.size();
            if (path.empty() || path.back() != '/')
                path += '/';
            path += name;
            walkFolder(childStream, path, depth + 1, entry);
            path.resize(length);
        }
        if (m_dates)
            m_dates->drain(); // the dates read relative to this folder, before it closes
        ::closedir(stream);
    }

private:
    const bool m_recursive;
    const std::function<DirectoryWalk::Step(const DirectoryWalk::Entry&)>& m_visit;
    DateReader* const m_dates;
};

// `out` is cleared first, so neither view may point into it. "/a" and "b" give "/a/b"; "/" and "b"
// give "/b".
void DirectoryWalk::joinPath(std::string& out, std::string_view folder, std::string_view name)
{
    out.clear();
    out.reserve(folder.size() + 1 + name.size());
    out += folder;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
}

std::string DirectoryWalk::Entry::path() const
{
    std::string out;
    joinPath(out, *m_folderPath, m_name);
    return out;
}

Result<FileAttributes> DirectoryWalk::Entry::attributes() const
{
    struct stat info { };
    // The name is the listing's own, which ends in a zero byte.
    if (::fstatat(m_folder, m_name.data(), &info, 0) != 0) {
        // Saved before path() allocates, which may change errno.
        const int saved = errno;
        const std::string where = path();
        return foundationError(saved == ENOENT ? kFileReadNoSuchFileError : kFileReadUnknownError,
            "Could not read the attributes of \"" + where + "\"", where)
            .withUnderlyingError(posixError(saved, where));
    }
    return attributesFromStat(info);
}

void DirectoryWalk::Entry::requestModificationDate(std::size_t tag) const
{
    // A walk started without `dated` has no reader, and the request does nothing.
    if (m_dates)
        m_dates->request(m_folder, m_name, tag);
}

Status DirectoryWalk::walk(std::string_view folder, bool recursive, const std::function<Step(const Entry&)>& visit)
{
    return walk(folder, recursive, visit, nullptr);
}

Status DirectoryWalk::walk(std::string_view folder, bool recursive, const std::function<Step(const Entry&)>& visit,
    const std::function<void(std::size_t tag, std::optional<Date> date)>& dated)
{
    std::string path(folder);
    // A link given as the top folder is followed, unlike links met further down.
    const int top = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = top < 0 ? nullptr : ::fdopendir(top);
    if (!stream) {
        // No call was made for an empty path, so errno means nothing there and ENOENT stands in.
        // It is read before close can overwrite it.
        const int saved = path.empty() ? ENOENT : errno;
        if (top >= 0)
            ::close(top);
        return foundationError(saved == ENOENT ? kFileReadNoSuchFileError : kFileReadUnknownError,
            "Could not list the folder \"" + path + "\"", path)
            .withUnderlyingError(posixError(saved, path));
    }
    // Lives in this frame, so it outlasts the walker and entry that point to it.
    std::optional<DateReader> dates;
    if (dated)
        dates.emplace(dated);
    Entry entry;
    Walker(recursive, visit, dates ? &*dates : nullptr).walkFolder(stream, path, 0, entry);
    return std::nullopt;
}

} // namespace platform
