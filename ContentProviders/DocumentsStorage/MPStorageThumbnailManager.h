#pragma once
// Thumbnails for document lists: a generated PNG for image files (made
// once by the thumbnail queue and kept in the caches folder) and a fixed
// icon by MIME type for every other document, plus the folder icon.
// Observers wait for a given source file and are told when its thumbnail
// is ready; they stay registered until they remove themselves.
//
// Lives on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class MPStorageThumbnailManager;

class MPThumbnailGenerationObserver {
public:
    virtual ~MPThumbnailGenerationObserver() = default;
    virtual void thumbnailManagerDidFinishThumbnailGeneration(MPStorageThumbnailManager& manager,
        const std::shared_ptr<platform::Image>& thumbnail, const std::string& sourcePath,
        const std::string& destinationPath, const std::optional<std::string>& error) = 0;
};

class MPStorageThumbnailManager {
public:
    static std::shared_ptr<MPStorageThumbnailManager> defaultManager();
    static bool isThubnailGenerationSupportedForURL(const std::string& path);

    // The screen's scale × 53 pixels.
    std::uint32_t thumbnailSide() const { return m_thumbnailSide; }
    [[nodiscard]] bool scheduleThumbnailGenerationForSourceURL(const std::string& source, const std::string& destination);
    bool isThumbnailGenerationPendingForURL(const std::string& source) const;
    void cancelThumbnailGenerationForURL(const std::string& source);
    void addThumbnailGenerationObserver(const std::shared_ptr<MPThumbnailGenerationObserver>& observer, const std::string& source);
    void removeThumbnailGenerationObserver(const MPThumbnailGenerationObserver* observer);

    // The icon's resource name for a MIME type ("icon-file-unsupport" for
    // none or an unknown type).
    static std::string iconNameForDocumentWithType(const std::optional<std::string>& MIMEType);
    std::shared_ptr<platform::Image> thumbnailForDocumentWithType(const std::optional<std::string>& MIMEType);
    std::shared_ptr<platform::Image> thumbnailForGenericFolder();
    std::shared_ptr<platform::Image> thumbnailForGenericDocument();

    void imageProcessingManagerDidGenerateThumbnail(const std::shared_ptr<platform::Image>& image,
        const std::string& source, const std::string& destination, const std::optional<std::string>& error);

private:
    struct Entry {
        std::shared_ptr<MPThumbnailGenerationObserver> observer;
        std::string URL;
    };
    MPStorageThumbnailManager();
    std::shared_ptr<platform::Image> icon(const std::string& name);
    std::uint32_t m_thumbnailSide;
    std::vector<Entry> m_generationObservers;
    std::map<std::string, std::shared_ptr<platform::Image>> m_icons;
};
