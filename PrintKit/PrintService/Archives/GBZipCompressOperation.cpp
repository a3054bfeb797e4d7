/*
 * Collects pairs of source and entry paths and writes them into one zip file in that order.
 * writeArchive() drives the run: it opens the file, adds each source, closes, and clears away the
 * partial file after a failure. m_archive is set just between opening and closing, and the zip
 * steps test it to see which state they are in. The stored error has a lock, but the path list and
 * the open archive have none, so adding must be over before writing starts.
 */
#include "PrintKit/PrintService/Archives/GBZipCompressOperation.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"

GBZipCompressOperation::GBZipCompressOperation(std::string archivePath) : m_destinationPath(std::move(archivePath)) { }

// Searches the list in order, so a replaced source keeps its original position.
void GBZipCompressOperation::addFilePath(const std::string& sourcePath, const std::string& destinationPath)
{
    for (auto& entry : m_contentPaths) {
        if (entry.first == sourcePath) {
            entry.second = destinationPath;
            return;
        }
    }
    m_contentPaths.emplace_back(sourcePath, destinationPath);
}

void GBZipCompressOperation::main()
{
    writeArchive().ignore("kept for archiveError()");
}

platform::Status GBZipCompressOperation::writeArchive()
{
    platform::Status outcome = openZipFile(m_destinationPath);
    if (outcome.ok()) {
        for (const auto& [source, entry] : m_contentPaths) {
            outcome = compressFileWithSourcePath(source, entry);
            if (!outcome.ok())
                break;
        }
    }
    // Closed even after a failure, so the writer is released before the file is removed. A closing
    // error counts just when nothing failed earlier, which keeps the first cause.
    platform::Status closed = closeZipFile();
    if (outcome.ok())
        outcome = closed;
    if (!outcome.ok()) {
        // Only a regular file we were writing is removed, never a device
        // or anything else the path might name.
        struct stat info {};
        // lstat does not follow a symbolic link, so a link at this path fails the regular-file
        // test and stays.
        if (::lstat(m_destinationPath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            platform::FileManager::removeItem(m_destinationPath).ignore("best effort: the failure is already reported");
    }
    setArchiveError(outcome);
    return outcome;
}

platform::Status GBZipCompressOperation::openZipFile(const std::string& path)
{
    if (m_archive)
        return {};
    auto created = platform::ZipWriter::create(path);
    if (!created)
        return created.error();
    m_archive = std::move(created.value());
    return {};
}

platform::Status GBZipCompressOperation::closeZipFile()
{
    if (!m_archive)
        return {};
    platform::Status closed = m_archive->close();
    // Dropped even when closing failed, so the next openZipFile() creates a new writer.
    m_archive.reset();
    return closed;
}

platform::ZipWriter::EntryTime GBZipCompressOperation::entryTimeForFile(const std::string& path)
{
    auto attributes = platform::FileManager::attributesOfItem(path);
    if (!attributes)
        return {};
    auto seconds = static_cast<std::time_t>(attributes->modificationDate.timeIntervalSince1970());
    std::tm local {};
    if (!::localtime_r(&seconds, &local))
        return {};
    // The month stays zero-based while the year is made absolute: tm_mon 0 with tm_year 124 gives
    // month 0 of 2024.
    return { local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon, local.tm_year + 1900 };
}

platform::Status GBZipCompressOperation::compressFileWithSourcePath(const std::string& sourcePath, const std::string& destinationPath)
{
    if (!m_archive)
        return platform::foundationError(platform::kFileWriteUnknownError, "No archive is open.", m_destinationPath);
    auto contents = platform::FileManager::contentsOfFile(sourcePath);
    if (!contents)
        return contents.error();
    return m_archive->addEntry(destinationPath, contents.value(), entryTimeForFile(sourcePath));
}

std::optional<platform::Error> GBZipCompressOperation::archiveError() const
{
    std::lock_guard lock(m_errorLock);
    return m_archiveError;
}

void GBZipCompressOperation::setArchiveError(std::optional<platform::Error> error)
{
    std::lock_guard lock(m_errorLock);
    m_archiveError = std::move(error);
}
