/*
 * Wraps one platform photo and renders its images on request. Each image method copies the held
 * asset under the lock and calls the photo library after releasing it, so a slow render does not
 * hold up a refresh. Once invalidated there is no asset to copy, and the methods return null or an
 * empty preview until a matching update brings one.
 */
#include "ContentProviders/DocumentsStorage/MPPHAsset.h"

#include "platform/ui/Screen.h"

std::shared_ptr<MPPHAsset> MPPHAsset::initWithAsset(const platform::PhotoAsset& asset)
{
    if (asset.identifier.empty())
        return nullptr;
    return std::make_shared<MPPHAsset>(asset);
}

MPPHAsset::MPPHAsset(const platform::PhotoAsset& asset)
    : m_identifier(asset.identifier)
    , m_asset(asset)
    // The platform knows its assets' dates; here they are read once per
    // refresh, on the walk's worker.
    , m_creationDate(platform::PhotoLibrary::metadata(asset).creationDate)
{
}

bool MPPHAsset::updateWithAsset(const platform::PhotoAsset& asset)
{
    if (asset.identifier != m_identifier)
        return false;
    // Read before taking the lock, so readers do not wait for the library.
    auto date = platform::PhotoLibrary::metadata(asset).creationDate;
    {
        std::lock_guard lock(m_mutex);
        m_asset = asset;
        m_creationDate = date;
    }
    setValidFlag(true);
    return true;
}

std::optional<platform::PhotoAsset> MPPHAsset::asset() const
{
    std::lock_guard lock(m_mutex);
    return m_asset;
}

std::optional<platform::Date> MPPHAsset::creationDate() const
{
    std::lock_guard lock(m_mutex);
    return m_creationDate;
}

bool MPPHAsset::isPhoto() const
{
    auto held = asset();
    return held && held->mediaType == platform::PhotoMediaType::Image;
}

platform::ImageRef MPPHAsset::image(platform::Size points, bool fill) const
{
    auto held = asset();
    if (!held)
        return nullptr;
    // The library is asked for pixels: at scale 2, 100 × 100 points become 200 × 200, and the
    // result is then marked with that scale.
    const double scale = platform::Screen::main().scale();
    auto image = platform::PhotoLibrary::image(*held, { points.width * scale, points.height * scale }, fill);
    return image ? image->withScale(scale) : nullptr;
}

platform::ImageRef MPPHAsset::thumbnail() const
{
    return image({ 100, 100 }, true);
}

platform::ImageRef MPPHAsset::fullScreenImage() const
{
    const platform::Rect bounds = platform::Screen::main().bounds();
    return image({ bounds.width(), bounds.height() }, false);
}

platform::ImageRef MPPHAsset::fullResolutionImage() const
{
    auto held = asset();
    if (!held)
        return nullptr;
    return platform::PhotoLibrary::image(*held, {}, false);
}

platform::CoveringImage MPPHAsset::previewImage(platform::Size box) const
{
    auto held = asset();
    if (!held)
        return {};
    return platform::PhotoLibrary::imageFitting(*held, box);
}

// The identifier and the date stay, so updateWithAsset can still match this photo and revive it. A
// second call does nothing.
void MPPHAsset::invalidate()
{
    if (!isValid())
        return;
    setValidFlag(false);
    std::lock_guard lock(m_mutex);
    m_asset.reset();
}
