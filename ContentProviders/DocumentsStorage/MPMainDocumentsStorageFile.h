#pragma once
// A document of the main storage: MIME type and size read from the file,
// a thumbnail (the type icon at once, the generated picture once it
// exists), a preview file owned by the item, and, for an iCloud document,
// a private copy made under a coordinated read that viewers open instead.
//
// Lives on the main thread (see MPMainDocumentsStorageItem).

#include <mutex>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageItem.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"

class MPMainDocumentsStorageFile : public MPMainDocumentsStorageItem, public virtual MPStoredDocumentItem,
                                   public MPThumbnailGenerationObserver {
public:
    static std::shared_ptr<MPMainDocumentsStorageFile> create(std::string path, const std::shared_ptr<MPStorageItem>& parent);
    MPMainDocumentsStorageFile(std::string path, const std::shared_ptr<MPStorageItem>& parent);
    ~MPMainDocumentsStorageFile() override;

    std::optional<std::string> MIMEType() const override;
    std::optional<std::uint64_t> sizeValue() const;
    std::int64_t size() const override;
    std::optional<platform::Date> modificationDate() const override;
    bool isAvailable() const override;
    std::shared_ptr<MPStoredDocumentItem> document() override;
    std::shared_ptr<platform::Image> thumbnail() override;
    std::optional<std::string> previewURL() override;
    void setPreviewURL(const std::optional<std::string>& path) override;

    void blockThumbnail();
    void unblockThumbnail();
    void update() override;
    void onFinishDownloading() override;
    void prepareForDeletion() override;
    void cleanUp() override;
    void cancelPreparingForPresentation() override;
    std::optional<std::string> temporaryFileURL() const;

    void thumbnailManagerDidFinishThumbnailGeneration(MPStorageThumbnailManager& manager,
        const std::shared_ptr<platform::Image>& thumbnail, const std::string& sourcePath,
        const std::string& destinationPath, const std::optional<std::string>& error) override;

protected:
    platform::Status prepareForPresentationPrivately() override;

private:
    void resetThumbnail();
    std::shared_ptr<platform::Image> obtainThumbnail();
    void readGeneratedThumbnailWithCompletion(std::function<void(std::shared_ptr<platform::Image>)> completion);
    void tellParentThumbnailChanged();

    std::recursive_mutex m_thumbnailMutex;
    bool m_observingThumbnailGeneration { false };
    bool m_shouldReloadThumbnail { false };
    bool m_shouldUseDefaultThumbnail { false };
    bool m_expectsThumbnailGeneration { true };
    std::shared_ptr<platform::Image> m_thumbnail;
    std::optional<std::string> m_previewURL;
    mutable std::mutex m_fileMutex;
    std::optional<std::string> m_temporaryFileURL;
    std::shared_ptr<MPMainDocumentsStorageFile> m_temporaryDocumentItem;
    std::shared_ptr<platform::FileCoordinator> m_fileCoordinator;
};
