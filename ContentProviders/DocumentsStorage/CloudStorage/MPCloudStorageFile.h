#pragma once
// A file of a cloud storage. Prepared for the first time it is downloaded
// into the storage's temporary folder; once downloaded, preparing only
// checks the remote file for changes (a changed file is downloaded again).
// Its downloaded copy is a local document file; cleaning up removes it.
// Lives on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageItem.h"

class MPMainDocumentsStorageFile;

class MPCloudStorageFile : public MPCloudStorageItem, public virtual MPStoredDocumentItem {
public:
    MPCloudStorageFile(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent);
    ~MPCloudStorageFile() override;

    [[nodiscard]] bool isUpdating() const { return m_updating; }
    void setUpdating(bool updating) { m_updating = updating; }
    [[nodiscard]] bool shouldReloadThumbnail() const { return m_shouldReloadThumbnail; }
    void setShouldReloadThumbnail(bool reload) { m_shouldReloadThumbnail = reload; }
    void setMIMEType(std::optional<std::string> type) { m_MIMEType = std::move(type); }
    void setSize(std::int64_t size) { m_size = size; }
    [[nodiscard]] const std::shared_ptr<MPMainDocumentsStorageFile>& downloadedFile() const { return m_downloadedFile; }
    void setDownloadedFile(std::shared_ptr<MPMainDocumentsStorageFile> file) { m_downloadedFile = std::move(file); }
    [[nodiscard]] const std::optional<std::string>& downloadedFilePath() const { return m_downloadedFilePath; }
    void setDownloadedFilePath(std::optional<std::string> path) { m_downloadedFilePath = std::move(path); }
    void setThumbnail(std::shared_ptr<platform::Image> thumbnail) { m_thumbnail = std::move(thumbnail); }
    // The icon of the file's type.
    [[nodiscard]] virtual std::shared_ptr<platform::Image> obtainThumbnail();

    bool isMetadataReloadingSupported() const override { return m_downloadedFile != nullptr; }
    std::shared_ptr<MPStoredDocumentItem> document() override;
    bool isDownloaded() override { return m_downloadedFile != nullptr; }
    void prepareForPresentation() override;
    bool isPreparingForPresentation() const override { return MPCloudStorageItem::isPreparingForPresentation() || m_updating; }
    std::shared_ptr<platform::Image> thumbnail() override;
    // Also removes the downloaded copy (on a background queue).
    void cleanUp() override;

    std::optional<std::string> MIMEType() const override { return m_MIMEType; }
    std::int64_t size() const override { return m_size; }
    std::optional<std::string> previewURL() override { return m_previewURL; }
    void setPreviewURL(const std::optional<std::string>& path) override { m_previewURL = path; }

    void cloudStorageDidFinishLoadingOfContents(MPCloudStorage& storage) override;
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;
    void cloudStorageDidFinishUpdatingItem(MPCloudStorage& storage, MPStorageItem& item) override;

private:
    bool m_shouldReloadThumbnail { false };
    bool m_updating { false };
    std::optional<std::string> m_MIMEType;
    std::shared_ptr<MPMainDocumentsStorageFile> m_downloadedFile;
    std::optional<std::string> m_downloadedFilePath;
    std::shared_ptr<platform::Image> m_thumbnail;
    std::optional<std::string> m_previewURL;
    std::int64_t m_size { 0 };
};
