#pragma once
// A file of a Google Drive storage: one Drive file entry. Its identifier
// and modification date are the entry's; a file the user put in the trash
// is not shown. Lives on the main thread.

#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "platform/cloud/google/DriveFile.h"

class MPGoogleDocsCloudStorageFile : public MPCloudStorageFile {
public:
    using MPCloudStorageFile::MPCloudStorageFile;

    [[nodiscard]] const std::optional<platform::google::DriveFile>& driveFile() const { return m_driveFile; }
    void setDriveFile(std::optional<platform::google::DriveFile> entry) { m_driveFile = std::move(entry); }
    [[nodiscard]] const std::optional<std::string>& downloadURL() const { return m_downloadURL; }
    void setDownloadURL(std::optional<std::string> url) { m_downloadURL = std::move(url); }
    // Takes a fresh entry of the same file; the URL becomes the parent's
    // URL with the entry's name as it is (no extension added).
    void updateWithDriveFile(const platform::google::DriveFile& entry);

    std::optional<std::string> identifier() const override;
    std::optional<platform::Date> modificationDate() const override;
    bool isVisible() const override;

private:
    std::optional<platform::google::DriveFile> m_driveFile;
    std::optional<std::string> m_downloadURL;
};
