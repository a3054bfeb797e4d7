/*
 * Wraps a minizip handle so that an archive is created, filled entry by entry and closed, with
 * failures returned as errors that carry the system's errno when there is one. The handle doubles
 * as the open flag: once it is null, adding and closing both fail. An entry is opened, written and
 * closed within a single call, so none stays open between calls.
 */
#include "platform/files/ZipWriter.h"

#include <cerrno>
#include <climits>
#include <minizip/zip.h>

#include "platform/foundation/FoundationErrors.h"

namespace platform {

Result<std::unique_ptr<ZipWriter>> ZipWriter::create(std::string_view path)
{
    std::string target(path);
    // Cleared so that a value left by an earlier call is not reported; if it is still zero after a
    // failure, the error has no underlying cause.
    errno = 0;
    zipFile handle = zipOpen64(target.c_str(), APPEND_STATUS_CREATE);
    if (!handle) {
        int reason = errno;
        Error error = foundationError(kFileWriteUnknownError, "The archive could not be created.", target);
        return reason ? error.withUnderlyingError(posixError(reason, target)) : error;
    }
    return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(target), handle));
}

ZipWriter::~ZipWriter()
{
    if (m_handle)
        zipClose(static_cast<zipFile>(m_handle), nullptr);
}

Error ZipWriter::failure(std::string_view what, int errnoValue) const
{
    Error error = foundationError(kFileWriteUnknownError, what, m_path);
    return errnoValue ? error.withUnderlyingError(posixError(errnoValue, m_path)) : error;
}

Status ZipWriter::addEntry(std::string_view entryPath, const Data& contents, const EntryTime& time)
{
    if (!m_handle)
        return failure("The archive is already closed.", 0);
    // minizip takes the length as an unsigned int, so the cast below would cut a larger size
    // short.
    if (contents.size() > static_cast<std::size_t>(UINT_MAX))
        return failure("The entry is too large for the archive.", EFBIG);
    zip_fileinfo info {};
    info.tmz_date.tm_sec = static_cast<uInt>(time.second);
    info.tmz_date.tm_min = static_cast<uInt>(time.minute);
    info.tmz_date.tm_hour = static_cast<uInt>(time.hour);
    info.tmz_date.tm_mday = static_cast<uInt>(time.dayOfMonth);
    info.tmz_date.tm_mon = static_cast<uInt>(time.month);
    info.tmz_date.tm_year = static_cast<uInt>(time.year);

    auto* handle = static_cast<zipFile>(m_handle);
    std::string name(entryPath);
    errno = 0;
    if (zipOpenNewFileInZip(handle, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION)
        != ZIP_OK)
        return failure("An entry could not be added to the archive.", errno);
    int written = contents.empty() ? ZIP_OK : zipWriteInFileInZip(handle, contents.data(), static_cast<unsigned>(contents.size()));
    // Saved before the entry is closed, since closing may change errno and hide the cause of the
    // failed write.
    int writeErrno = errno;
    // Closed even after a failed write, because minizip has one entry open at a time.
    int closed = zipCloseFileInZip(handle);
    if (written != ZIP_OK || closed != ZIP_OK)
        return failure("An entry could not be written to the archive.", writeErrno ? writeErrno : errno);
    return {};
}

Status ZipWriter::close()
{
    if (!m_handle)
        return failure("The archive is already closed.", 0);
    auto* handle = static_cast<zipFile>(m_handle);
    // Cleared before closing, because zipClose releases the handle even when it fails; the
    // destructor must not close it again.
    m_handle = nullptr;
    errno = 0;
    if (zipClose(handle, nullptr) != ZIP_OK)
        return failure("The archive could not be finished.", errno);
    return {};
}

} // namespace platform
