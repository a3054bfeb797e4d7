/*
 * Carries out file and folder operations with std::filesystem and plain POSIX calls. Failures pass
 * through fileError, which pairs a Foundation code, often chosen by codeFor, with the errno
 * underneath. Nothing is kept between calls, and the path helpers at the end only edit text
 * without looking at the disk.
 */
#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/StatAttributes.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

Error fileError(std::int64_t code, std::string_view what, std::string_view path, int errnoValue)
{
    std::string description = std::string(what) + " \"" + std::string(path) + "\"";
    return foundationError(code, description, path).withUnderlyingError(posixError(errnoValue, path));
}

// `reading` decides which missing-file code ENOENT becomes. Apart from EEXIST, other values become
// the unknown error for that direction, and the exact reason is left to the underlying error.
std::int64_t codeFor(int errnoValue, bool reading)
{
    if (errnoValue == ENOENT)
        return reading ? kFileReadNoSuchFileError : kFileNoSuchFileError;
    if (errnoValue == EEXIST)
        return kFileWriteFileExistsError;
    return reading ? kFileReadUnknownError : kFileWriteUnknownError;
}

// On POSIX systems the codes std::filesystem reports are errno values, so ec.value() can be used
// as one.
Error fileError(std::string_view what, std::string_view path, const std::error_code& ec, bool reading = false)
{
    return fileError(codeFor(ec.value(), reading), what, path, ec.value());
}

// Continues after short writes: if 10 bytes are asked for and 4 are taken, the next call starts at
// offset 4 with 6 left. An interrupted call is repeated, a result of 0 counts as failure so the
// loop cannot spin, and empty data succeeds without a write.
bool writeAll(int fd, const Data& data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool FileManager::fileExists(std::string_view path)
{
    std::error_code ec;
    // Links are followed, so a dangling link counts as missing. A failed lookup also gives false.
    return !path.empty() && fs::exists(fs::path(path), ec);
}

bool FileManager::isDirectory(std::string_view path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path), ec);
}

Status FileManager::createDirectory(std::string_view path, bool withIntermediateDirectories)
{
    std::error_code ec;
    fs::path p(path);
    if (withIntermediateDirectories) {
        fs::create_directories(p, ec);
        if (!ec && !fs::is_directory(p, ec))
            return fileError(kFileWriteFileExistsError, "A file is in the way of the folder", path, EEXIST);
    } else if (!fs::create_directory(p, ec) && !ec) {
        // create_directory returns false without an error when the folder was already there, which
        // the branch above accepts as success.
        return fileError(kFileWriteFileExistsError, "The folder already exists:", path, EEXIST);
    }
    if (ec)
        return fileError("Could not create the folder", path, ec);
    return std::nullopt;
}

Result<std::vector<std::string>> FileManager::contentsOfDirectory(std::string_view path)
{
    std::error_code ec;
    fs::directory_iterator it(fs::path(path), ec);
    if (ec)
        return fileError("Could not list the folder", path, ec, true);
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return fileError("Could not list the folder", path, ec, true);
        names.push_back(it->path().filename().string());
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if the
    // folder were done; without this check the caller would get a shortened list.
    if (ec)
        return fileError("Could not list the folder", path, ec, true);
    std::sort(names.begin(), names.end());
    return names;
}

Status FileManager::removeItem(std::string_view path)
{
    std::error_code ec;
    fs::path p(path);
    // symlink_status looks at the link itself, so a dangling link can still be removed. The check
    // is needed because remove_all reports no error for a missing path.
    if (!fs::exists(fs::symlink_status(p, ec)))
        return fileError(kFileNoSuchFileError, "There is no item at", path, ENOENT);
    fs::remove_all(p, ec);
    if (ec)
        return fileError("Could not remove", path, ec);
    return std::nullopt;
}

Status FileManager::moveItem(std::string_view from, std::string_view to)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(fs::path(from), ec)))
        return fileError(kFileNoSuchFileError, "There is no item at", from, ENOENT);
    // rename would silently replace an existing file, so the target is checked first.
    if (fs::exists(fs::symlink_status(fs::path(to), ec)))
        return fileError(kFileWriteFileExistsError, "An item already exists at", to, EEXIST);
    fs::rename(fs::path(from), fs::path(to), ec);
    // rename cannot cross file systems. The source is removed only after the copy succeeded; if
    // that removal fails, its error is returned and the copy stays.
    if (ec == std::errc::cross_device_link) {
        if (auto error = copyItem(from, to))
            return error;
        return removeItem(from);
    }
    if (ec)
        return fileError("Could not move the item to", to, ec);
    return std::nullopt;
}

Status FileManager::copyItem(std::string_view from, std::string_view to)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(fs::path(from), ec)))
        return fileError(kFileNoSuchFileError, "There is no item at", from, ENOENT);
    if (fs::exists(fs::symlink_status(fs::path(to), ec)))
        return fileError(kFileWriteFileExistsError, "An item already exists at", to, EEXIST);
    fs::copy(fs::path(from), fs::path(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec)
        return fileError("Could not copy the item to", to, ec);
    return std::nullopt;
}

Result<FileAttributes> FileManager::attributesOfItem(std::string_view path)
{
    // One stat (following links, as std::filesystem::status does) gives
    // the kind, size and date together: a folder of thousands of files is
    // looked up once a file.
    const std::string p(path);
    struct stat info { };
    if (p.empty() || ::stat(p.c_str(), &info) != 0) {
        // No stat ran for an empty path, so errno would be left from some earlier call.
        const int saved = p.empty() ? ENOENT : errno;
        return fileError(codeFor(saved, true), "Could not read the attributes of", path, saved);
    }
    return attributesFromStat(info);
}

Result<Data> FileManager::contentsOfFile(std::string_view path)
{
    std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fileError(codeFor(errno, true), "Could not open", path, errno);
    Data data;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close may change errno, so the reason is kept first.
            int saved = errno;
            ::close(fd);
            return fileError(kFileReadUnknownError, "Could not read", path, saved);
        }
        if (n == 0)
            break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

Status FileManager::writeAtomically(std::string_view path, const Data& data)
{
    fs::path target(path);
    fs::path folder = target.parent_path();
    // For /a/b.txt the pattern is /a/.b.txt.XXXXXX. Staying in the same folder lets rename put the
    // file in place without copying.
    std::string temporaryName(1, '.');
    temporaryName += target.filename().string();
    temporaryName += ".XXXXXX";
    std::string pattern = (folder / temporaryName).string();
    // mkstemp writes the chosen name into `pattern`, which rename and unlink then use. It creates
    // the file with mode 0600, hence the fchmod to 0644 below.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return fileError(codeFor(errno, false), "Could not write", path, errno);
    // fsync comes before the rename so that the contents are flushed before the final name points
    // to them.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    int saved = errno;
    ::fchmod(fd, 0644);
    // A late write error can surface at close; it is recorded only if nothing failed earlier, so
    // the first reason is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        return fileError(codeFor(saved, false), "Could not write", path, saved);
    }
    return std::nullopt;
}

// Leading slashes of the component are dropped: /a/ and //b give /a/b. An empty path and b give b,
// and a component of slashes alone leaves the path as it is.
std::string FileManager::appendingPathComponent(std::string_view path, std::string_view component)
{
    std::string result(path);
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (component.empty())
        return result;
    if (!result.empty() && result.back() != '/')
        result += '/';
    result += component;
    return result;
}

// Trailing slashes are ignored, so /a/b/ gives b, but a path of slashes alone gives /.
std::string FileManager::lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

// /a/b/ gives /a, /a gives /, and a bare name gives an empty string. The root stays /.
std::string FileManager::deletingLastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string FileManager::pathExtension(std::string_view path)
{
    std::string last = lastPathComponent(path);
    auto dot = last.rfind('.');
    // A dot at the front marks a hidden name, not an extension: .profile gives nothing, while
    // archive.tar.gz gives gz.
    if (dot == std::string::npos || dot == 0)
        return {};
    return last.substr(dot + 1);
}

} // namespace platform
