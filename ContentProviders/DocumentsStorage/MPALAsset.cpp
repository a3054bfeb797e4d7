/*
 * Wraps one platform photo under an identity that never changes, while the platform record behind
 * it can be refreshed or dropped. The identity is the file URL of the photo's path, and
 * updateWithALAsset accepts only a record that yields the same one. After invalidate the getters
 * answer with empty values, until a matching update makes the object valid again.
 */
#include "ContentProviders/DocumentsStorage/MPALAsset.h"

#include <filesystem>

#include "platform/foundation/URL.h"
#include "platform/ui/Screen.h"

std::string ALAsset_Additions::identifier(const platform::PhotoAsset& asset)
{
    if (asset.path.empty() || asset.identifier.empty())
        return {};
    return platform::URL::fileURLWithPath(asset.path).absoluteString();
}

std::shared_ptr<MPALAsset> MPALAsset::initWithALAsset(const platform::PhotoAsset& asset)
{
    std::string identifier = ALAsset_Additions::identifier(asset);
    if (identifier.empty())
        return nullptr;
    return std::make_shared<MPALAsset>(asset, std::move(identifier));
}

MPALAsset::MPALAsset(const platform::PhotoAsset& asset, std::string identifier)
    : m_identifier(std::move(identifier))
    , m_asset(asset)
{
}

// A photo whose path has changed counts as another asset and is refused, leaving the held record
// as it was.
bool MPALAsset::updateWithALAsset(const platform::PhotoAsset& asset)
{
    if (ALAsset_Additions::identifier(asset) != m_identifier)
        return false;
    m_asset = asset;
    setValidFlag(true);
    return true;
}

std::optional<platform::Date> MPALAsset::creationDate() const
{
    if (!m_asset)
        return std::nullopt;
    return platform::PhotoLibrary::metadata(*m_asset).creationDate;
}

bool MPALAsset::isPhoto() const
{
    return m_asset && m_asset->mediaType == platform::PhotoMediaType::Image;
}

// Callers ask in points and the platform works in pixels: at scale 2, 75 by 75 points becomes a
// request for 150 by 150 pixels. The result is tagged with the same scale so that it still
// measures in points.
platform::ImageRef MPALAsset::image(platform::Size points, bool fill) const
{
    if (!m_asset)
        return nullptr;
    const double scale = platform::Screen::main().scale();
    auto image = platform::PhotoLibrary::image(*m_asset, { points.width * scale, points.height * scale }, fill);
    return image ? image->withScale(scale) : nullptr;
}

platform::ImageRef MPALAsset::thumbnail() const
{
    return image({ 75, 75 }, true);
}

platform::ImageRef MPALAsset::fullScreenImage() const
{
    const platform::Rect bounds = platform::Screen::main().bounds();
    return image({ bounds.width(), bounds.height() }, false);
}

platform::ImageRef MPALAsset::fullResolutionImage() const
{
    if (!m_asset)
        return nullptr;
    return platform::PhotoLibrary::image(*m_asset, {}, false);
}

platform::CoveringImage MPALAsset::previewImage(platform::Size box) const
{
    if (!m_asset)
        return {};
    return platform::PhotoLibrary::imageFitting(*m_asset, box);
}

std::string MPALAsset::filename() const
{
    return m_asset ? std::filesystem::path(m_asset->path).filename().string() : std::string();
}

// The identifier is kept, so an album walk can still match this object and revive it.
void MPALAsset::invalidate()
{
    if (!isValid())
        return;
    setValidFlag(false);
    m_asset.reset();
}
