/*
 * Keeps a file item in step with the Drive entry it stands for: identifier, date and trash state
 * are read from the stored entry on demand, so replacing the entry refreshes them together.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFile.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFolder.h"

void MPGoogleDocsCloudStorageFile::updateWithDriveFile(const platform::google::DriveFile& entry)
{
    m_driveFile = entry;
    // The entry is already replaced here, so a refused name leaves the old URL beside the new
    // date.
    if (!MPGoogleDocsCloudStorageFolder::isUsableName(entry.name))
        return;
    if (auto owner = std::dynamic_pointer_cast<MPCloudStorageItem>(parent()))
        setURL(owner->URL().appendingPathComponent(entry.name));
}

std::optional<std::string> MPGoogleDocsCloudStorageFile::identifier() const
{
    if (!m_driveFile)
        return std::nullopt;
    return m_driveFile->identifier;
}

std::optional<platform::Date> MPGoogleDocsCloudStorageFile::modificationDate() const
{
    if (!m_driveFile)
        return std::nullopt;
    return m_driveFile->modifiedTime;
}

bool MPGoogleDocsCloudStorageFile::isVisible() const
{
    return MPCloudStorageFile::isVisible() && !(m_driveFile && m_driveFile->explicitlyTrashed);
}
