/*
 * Supplies the pictures shown for stored documents: thumbnails made from image files, and stock
 * icons chosen by MIME type. Generation is handed to a shared queue under an identifier built from
 * the source path, and the same identifier serves to ask about or cancel the work. A finished job
 * comes back through a completion to the default manager, which tells the observers registered for
 * that source. Icons are loaded on first use and then kept by name.
 */
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"

#include "ContentProviders/DocumentsStorage/MPThumbnailGenerationQueue.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/URL.h"

namespace storage_thumbnail_manager_detail {

struct IconRow {
    const char* icon;
    std::vector<const char*> types;
};

// Built on the first call and then reused. Rows are searched from the top and the first equal type
// wins, so a type should stand in one row only.
const std::vector<IconRow>& iconTable()
{
    static const std::vector<IconRow> table {
        { "icon-file-pdf", { "application/pdf" } },
        { "icon-file-doc", { "text/plain", "application/msword", "application/word", "application/doc",
                               "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "text/html" } },
        { "icon-file-xls", { "application/msexcel", "application/vnd.ms-excel", "application/xls",
                               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" } },
        { "icon-file-ppt", { "application/mspowerpnt", "application/vnd.ms-powerpoint", "application/powerpoint",
                               "application/vnd.openxmlformats-officedocument.presentationml.presentation" } },
        { "icon-file-image", { "image/tiff", "image/png", "image/jpeg", "image/gif", "image/bmp", "image/xbm",
                                 "image/x-xbitmap", "image/ico", "image/x-icon", "image/vnd.microsoft.icon",
                                 "application/x-win-bitmap" } },
    };
    return table;
}

} // namespace storage_thumbnail_manager_detail

std::shared_ptr<MPStorageThumbnailManager> MPStorageThumbnailManager::defaultManager()
{
    // The static reference keeps the manager alive until the process exits, which lets queued
    // completions hold it weakly.
    static std::shared_ptr<MPStorageThumbnailManager> manager(new MPStorageThumbnailManager());
    return manager;
}

// The side grows with the screen scale and the cast drops any fraction: a scale of 2 gives 106,
// and 2.625 gives 139.
MPStorageThumbnailManager::MPStorageThumbnailManager()
    : m_thumbnailSide(static_cast<std::uint32_t>(platform::Device::currentDevice()->screenScale() * 53))
{
}

bool MPStorageThumbnailManager::isThubnailGenerationSupportedForURL(const std::string& path)
{
    return !path.empty() && NSString_MPMIMETypeStringExtension::documentTypeFromPathExtension(path) == MPDocumentTypeImage;
}

// Does not check that the type is supported, so callers ask isThubnailGenerationSupportedForURL
// first. False means an empty source or a refusal by the queue.
bool MPStorageThumbnailManager::scheduleThumbnailGenerationForSourceURL(const std::string& source, const std::string& destination)
{
    if (source.empty())
        return false;
    std::weak_ptr<MPStorageThumbnailManager> weak = defaultManager();
    // The pending check and the cancel call build this string the same way and must stay in step
    // with it. The destination is not part of it, so requests for one source share an identifier.
    std::string id = platform::URL::fileURLWithPath(source).absoluteString();
    return MPThumbnailGenerationQueue::shared().generateThumbnail(source, destination, static_cast<int>(m_thumbnailSide), id,
        [weak, source, destination](std::shared_ptr<platform::Image> image, std::optional<std::string> error) {
            if (auto manager = weak.lock())
                manager->imageProcessingManagerDidGenerateThumbnail(image, source, destination, error);
        });
}

bool MPStorageThumbnailManager::isThumbnailGenerationPendingForURL(const std::string& source) const
{
    return MPThumbnailGenerationQueue::shared().containsOperationWithID(platform::URL::fileURLWithPath(source).absoluteString());
}

void MPStorageThumbnailManager::cancelThumbnailGenerationForURL(const std::string& source)
{
    MPThumbnailGenerationQueue::shared().dismissOperationWithID(platform::URL::fileURLWithPath(source).absoluteString());
}

// The entry holds the observer strongly, so it lives until it is removed. Duplicates are not
// filtered: adding the same pair twice brings two calls.
void MPStorageThumbnailManager::addThumbnailGenerationObserver(const std::shared_ptr<MPThumbnailGenerationObserver>& observer, const std::string& source)
{
    if (!observer || source.empty())
        return;
    m_generationObservers.push_back({ observer, source });
}

// Drops every entry of this observer, whatever the source. The pointer is only compared, never
// followed.
void MPStorageThumbnailManager::removeThumbnailGenerationObserver(const MPThumbnailGenerationObserver* observer)
{
    std::erase_if(m_generationObservers, [observer](const Entry& entry) { return entry.observer.get() == observer; });
}

void MPStorageThumbnailManager::imageProcessingManagerDidGenerateThumbnail(const std::shared_ptr<platform::Image>& image,
    const std::string& source, const std::string& destination, const std::optional<std::string>& error)
{
    // Works on a copy because an observer may add or remove entries while being told, which would
    // invalidate the loop. One removed meanwhile is still alive and still gets this call.
    auto entries = m_generationObservers;
    for (auto& entry : entries)
        if (entry.URL == source)
            entry.observer->thumbnailManagerDidFinishThumbnailGeneration(*this, image, source, destination, error);
}

std::string MPStorageThumbnailManager::iconNameForDocumentWithType(const std::optional<std::string>& MIMEType)
{
    // Types must match exactly, so "text/plain" gives icon-file-doc, but "text/plain;
    // charset=utf-8" falls through to icon-file-unsupport, as does a missing type.
    if (MIMEType)
        for (const auto& row : storage_thumbnail_manager_detail::iconTable())
            for (const char* type : row.types)
                if (*MIMEType == type)
                    return row.icon;
    return "icon-file-unsupport";
}

std::shared_ptr<platform::Image> MPStorageThumbnailManager::icon(const std::string& name)
{
    auto found = m_icons.find(name);
    if (found != m_icons.end())
        return found->second;
    auto image = platform::Image::named(name);
    // A blank square stands in for an icon that cannot be loaded, so callers need not handle that
    // case. It is cached too, so the load is not tried again.
    if (!image)
        image = platform::Image::blank(static_cast<int>(m_thumbnailSide), static_cast<int>(m_thumbnailSide));
    m_icons[name] = image;
    return image;
}

std::shared_ptr<platform::Image> MPStorageThumbnailManager::thumbnailForDocumentWithType(const std::optional<std::string>& MIMEType)
{
    return icon(iconNameForDocumentWithType(MIMEType));
}

std::shared_ptr<platform::Image> MPStorageThumbnailManager::thumbnailForGenericFolder()
{
    return icon("icon-file-folder");
}

std::shared_ptr<platform::Image> MPStorageThumbnailManager::thumbnailForGenericDocument()
{
    return icon("icon-file-unsupport");
}
