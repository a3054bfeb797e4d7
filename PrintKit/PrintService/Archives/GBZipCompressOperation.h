#pragma once
// An operation that writes one zip archive from a list of files: each
// source file becomes one entry (deflate, default level) stamped with the
// file's modification time in the local calendar.
//
// Every failure is reported: a source that cannot be read, an entry or
// directory that cannot be written, an archive that cannot be created. The
// first failure stops the archive, the partly written file is removed and
// archiveError() says why; a source is never turned into an empty entry.
//
// Set up (addFilePath) on one thread, then run once by an operation queue;
// archiveError() may be read from any thread once the operation finished.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/ZipWriter.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/Status.h"

class GBZipCompressOperation : public platform::Operation {
public:
    explicit GBZipCompressOperation(std::string archivePath);

    // Adds a source file under `destinationPath` inside the archive; adding
    // the same source again replaces its entry path.
    void addFilePath(const std::string& sourcePath, const std::string& destinationPath);

    void main() override;

    // Opens the archive at `path` (replacing a file there); nothing to do
    // when one is open already.
    [[nodiscard]] platform::Status openZipFile(const std::string& path);
    // Finishes the open archive; nothing to do when none is open.
    [[nodiscard]] platform::Status closeZipFile();
    [[nodiscard]] platform::Status compressFileWithSourcePath(const std::string& sourcePath, const std::string& destinationPath);

    const std::string& destinationPath() const { return m_destinationPath; }
    // Source path → entry path, in the order the sources were added.
    const std::vector<std::pair<std::string, std::string>>& contentPaths() const { return m_contentPaths; }
    bool hasOpenArchive() const { return m_archive != nullptr; }

    // Why the last run wrote no archive; empty after a successful one.
    [[nodiscard]] std::optional<platform::Error> archiveError() const;

    // The time stamp an entry gets for a file; all zero when the file's
    // date cannot be read.
    [[nodiscard]] static platform::ZipWriter::EntryTime entryTimeForFile(const std::string& path);

protected:
    // Writes the whole archive: open, every entry, close; on failure the
    // partial file is removed. The outcome is also kept for archiveError().
    [[nodiscard]] platform::Status writeArchive();
    void setArchiveError(std::optional<platform::Error> error);

private:
    std::string m_destinationPath;
    std::vector<std::pair<std::string, std::string>> m_contentPaths;
    std::unique_ptr<platform::ZipWriter> m_archive;
    mutable std::mutex m_errorLock;
    std::optional<platform::Error> m_archiveError;
};
