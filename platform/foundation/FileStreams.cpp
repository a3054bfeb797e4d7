/*
 * Reads files in pieces and writes them so that the target changes in one step, directly on POSIX
 * descriptors. Reading fills a whole buffer before each callback. A writer collects its bytes in a
 * temporary file, remembers the first errno it meets, and reports it when commit() is called; the
 * constructor and append() give no error details. Failures of both sides become a foundation error
 * with the POSIX error underneath.
 */
#include "platform/foundation/FileStreams.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FoundationErrors.h"

namespace platform {

namespace {

Error streamError(std::int64_t code, std::string_view what, std::string_view path, int errnoValue)
{
    std::string description = std::string(what) + " \"" + std::string(path) + "\"";
    return foundationError(code, description, path).withUnderlyingError(posixError(errnoValue, path));
}

// Reads until `size` bytes or the end of the file; -1 on an error.
ssize_t readFully(int fd, std::uint8_t* buffer, std::size_t size)
{
    // One read may return less than asked before the file ends. With size 4, a read of 3 is
    // followed by a request for the last 1, so a short result means the end.
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n = ::read(fd, buffer + filled, size - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

} // namespace

Status forEachChunkOfFile(std::string_view path, std::size_t chunkSize, const std::function<bool(const std::uint8_t*, std::size_t)>& chunk)
{
    const std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because later calls such as close() may overwrite errno.
        const int saved = errno;
        return streamError(saved == ENOENT ? kFileReadNoSuchFileError : kFileReadUnknownError, "Could not open", path, saved);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A size of 0 becomes 1; an empty buffer would read 0 bytes and look like the end of the file.
    std::vector<std::uint8_t> buffer(chunkSize > 0 ? chunkSize : 1);
    for (;;) {
        ssize_t n = readFully(fd, buffer.data(), buffer.size());
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            return streamError(kFileReadUnknownError, "Could not read", path, saved);
        }
        // With pieces of 4, a file of 10 bytes gives 4, 4, 2 and stops at the short piece; one of
        // 8 gives 4, 4 and then a read of 0, which is not handed on. A stop asked for by the
        // callback also counts as success.
        if (n == 0 || !chunk(buffer.data(), static_cast<std::size_t>(n)) || static_cast<std::size_t>(n) < buffer.size())
            break;
    }
    ::close(fd);
    return std::nullopt;
}

bool isReadableFile(std::string_view path)
{
    const std::string p(path);
    struct stat info { };
    return !p.empty() && ::stat(p.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(p.c_str(), R_OK) == 0;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path))
{
    std::filesystem::path target(m_path);
    // For /d/out.txt the pattern is /d/.out.txt.XXXXXX. The same folder keeps the rename within
    // one file system, and mkstemp writes the real name over the X's in m_temporary.
    m_temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    m_fd = ::mkstemp(m_temporary.data());
    if (m_fd < 0)
        m_errno = errno;
    m_created = m_fd >= 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // m_created is separate from m_fd because commit() closes the descriptor before the rename; if
    // the rename fails, the file still has to go.
    if (m_created && !m_committed)
        ::unlink(m_temporary.c_str());
}

bool AtomicFileWriter::append(std::string_view bytes)
{
    if (m_fd < 0 || m_errno != 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_errno = n < 0 ? errno : EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Order matters: data reaches the disk before the rename, so a crash should not leave the target's
// name on unwritten contents. The rename is skipped after any earlier error, but the descriptor is
// closed either way. A second call finds no descriptor and fails with EBADF.
Status AtomicFileWriter::commit()
{
    if (m_fd < 0 && m_errno == 0)
        m_errno = EBADF;
    if (m_errno == 0 && ::fsync(m_fd) != 0)
        m_errno = errno;
    if (m_fd >= 0) {
        ::fchmod(m_fd, 0644);
        if (::close(m_fd) != 0 && m_errno == 0)
            m_errno = errno;
        m_fd = -1;
    }
    if (m_errno == 0 && ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        m_errno = errno;
    if (m_errno != 0)
        return streamError(m_errno == ENOENT ? kFileNoSuchFileError : kFileWriteUnknownError, "Could not write", m_path, m_errno);
    m_committed = true;
    return std::nullopt;
}

} // namespace platform
