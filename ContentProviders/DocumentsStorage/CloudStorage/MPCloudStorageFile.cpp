/*
 * Ties a cloud file to its downloaded copy, its thumbnail and its updating flag. When loading
 * finishes, the copy at the downloaded path is wrapped as a local document, which document() then
 * hands out in place of the cloud file. Cleaning up drops both and deletes the copy on a
 * background queue.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"

MPCloudStorageFile::MPCloudStorageFile(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageItem(storage, std::move(url), parent)
{
}

MPCloudStorageFile::~MPCloudStorageFile()
{
    // Cleaning up at the end: the storage no longer holds the item (its
    // queues hold items strongly), so only the copy is left to remove.
    m_thumbnail.reset();
    if (auto path = std::move(m_downloadedFilePath))
        platform::DispatchQueue::global()->async([path = *path] { (void)platform::FileManager::removeItem(path); });
}

std::shared_ptr<MPStoredDocumentItem> MPCloudStorageFile::document()
{
    if (m_downloadedFile)
        return m_downloadedFile;
    return std::dynamic_pointer_cast<MPStoredDocumentItem>(shared_from_this());
}

void MPCloudStorageFile::prepareForPresentation()
{
    if (isMetadataReloadingSupported()) {
        // Set before the reload starts, so that an answer arriving during the call can still clear
        // it. A finished update or a failed load resets it.
        m_updating = true;
        reloadMetadata();
        return;
    }
    MPCloudStorageItem::prepareForPresentation();
}

std::shared_ptr<platform::Image> MPCloudStorageFile::thumbnail()
{
    // The flag drops the cached image at the next request, not when it is set. A null result is
    // not cached, so the next call asks again.
    if (m_shouldReloadThumbnail) {
        m_shouldReloadThumbnail = false;
        m_thumbnail.reset();
    }
    if (!m_thumbnail)
        m_thumbnail = obtainThumbnail();
    return m_thumbnail;
}

std::shared_ptr<platform::Image> MPCloudStorageFile::obtainThumbnail()
{
    return MPStorageThumbnailManager::defaultManager()->thumbnailForDocumentWithType(m_MIMEType);
}

void MPCloudStorageFile::cleanUp()
{
    MPCloudStorageItem::cleanUp();
    m_thumbnail.reset();
    if (auto path = std::move(m_downloadedFilePath))
        platform::DispatchQueue::global()->async([path = *path] { (void)platform::FileManager::removeItem(path); });
    // Moving from an optional leaves it engaged with a moved-from string; without this reset the
    // file would still seem to have a copy.
    m_downloadedFilePath.reset();
    m_downloadedFile.reset();
}

void MPCloudStorageFile::cloudStorageDidFinishLoadingOfContents(MPCloudStorage& storage)
{
    // Runs before the base handles the completion, so document() already answers with the local
    // copy by then. With no path or no file on disk, m_downloadedFile stays as it was.
    if (m_downloadedFilePath && platform::FileManager::fileExists(*m_downloadedFilePath))
        m_downloadedFile = MPMainDocumentsStorageFile::create(*m_downloadedFilePath, nullptr);
    MPCloudStorageItem::cloudStorageDidFinishLoadingOfContents(storage);
}

void MPCloudStorageFile::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    m_updating = false;
    MPCloudStorageItem::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}

void MPCloudStorageFile::cloudStorageDidFinishUpdatingItem(MPCloudStorage& storage, MPStorageItem& item)
{
    m_updating = false;
    MPCloudStorageItem::cloudStorageDidFinishUpdatingItem(storage, item);
}
