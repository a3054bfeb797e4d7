/*
 * Serves the images of a sequence, whole or cut to an area, and adapts that to scan jobs. A posted
 * body reaches setupWithData(), which the scan job overrides to store the colour mode and crop
 * area. The colour mode then completes the file name in path(), while a non-zero crop area makes
 * data() decode the file, cut it and encode it again as JPEG. Both values stay in force until they
 * are set again.
 */
#include "devices/virtual/MPImageVirtualResource.h"

#include <filesystem>

#include "core/xml/MPXMLCoder.h"
#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPImageVirtualResource);
PLATFORM_DEFINE_CLASS(MPTOVAUScanJobVirtualResource);

namespace image_virtual_resource_detail {

constexpr double kCroppedJPEGQuality = 0.7;
constexpr int kFileMissingCode = 260;

// The eSCL colour modes by the names the scan job's files carry.
std::string colorModeName(const std::string& esclMode)
{
    if (esclMode == "Grayscale8")
        return "Gray";
    if (esclMode == "BlackAndWhite1")
        return "K";
    // Any other mode, a missing one included, counts as colour.
    return "Color";
}

// The parts of a posted eSCL ScanSettings document the scan job uses.
class ScanSettings : public MPXMLCoding {
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        colorMode = colorModeName(coder.decodeStringForKey("ColorMode").value_or(""));
        // Only the exact text "true" turns automatic cropping on; "1" or a missing element leaves
        // it off.
        autoCrop = coder.decodeStringForKey("AutoCrop").value_or("") == "true";
        region = platform::Rect(coder.decodeNumberForKey("ScanRegions/ScanRegion/XOffset").realValue(0),
            coder.decodeNumberForKey("ScanRegions/ScanRegion/YOffset").realValue(0),
            coder.decodeNumberForKey("ScanRegions/ScanRegion/Width").realValue(0),
            coder.decodeNumberForKey("ScanRegions/ScanRegion/Height").realValue(0));
        return true;
    }
    void encodeWithXMLCoder(MPXMLCoder&) const override { }

    std::string colorMode;
    bool autoCrop { false };
    platform::Rect region;
};

} // namespace image_virtual_resource_detail

std::shared_ptr<platform::HTTPURLResponse> MPImageVirtualResource::handleRequest(const platform::URLRequest& request)
{
    // The base answers first, so its response is made before the posted settings take effect.
    auto response = MPSequenceVirtualResource::handleRequest(request);
    if (request.httpBody() && !request.httpBody()->empty())
        setupWithData(*request.httpBody());
    return response;
}

bool MPImageVirtualResource::isCropping() const
{
    // Four zeros mean no cropping, so settings without a region or AutoCrop bring the whole files
    // back.
    return m_cropArea.x() != 0 || m_cropArea.y() != 0 || m_cropArea.width() != 0 || m_cropArea.height() != 0;
}

std::optional<platform::Data> MPImageVirtualResource::data()
{
    if (!isCropping())
        return MPSequenceVirtualResource::data();
    return dataOfCroppedImage();
}

platform::Value MPImageVirtualResource::responseHeaderFieldsForRequest(const platform::URLRequest& request)
{
    platform::Value fields = MPSequenceVirtualResource::responseHeaderFieldsForRequest(request);
    if (isCropping())
        fields.remove("Content-Length");
    return fields;
}

std::optional<platform::Data> MPImageVirtualResource::dataOfCroppedImage()
{
    // The base's data() is named explicitly: the overridden one would come back here for as long
    // as a crop area is set and never end.
    auto bytes = MPSequenceVirtualResource::data();
    if (!bytes || bytes->empty())
        return std::nullopt;
    auto image = platform::Image::fromData(*bytes);
    auto cut = image ? image->croppedToPixels(m_cropArea) : nullptr;
    if (!cut)
        return std::nullopt;
    platform::Data jpeg = cut->jpegData(image_virtual_resource_detail::kCroppedJPEGQuality);
    if (jpeg.empty())
        return std::nullopt;
    return jpeg;
}

void MPTOVAUScanJobVirtualResource::setupWithData(const platform::Data& body)
{
    auto coder = MPXMLCoder::initWithXMLData(body);
    if (!coder)
        return;
    auto settings = (*coder)->deserializeRootObject<image_virtual_resource_detail::ScanSettings>();
    if (!settings)
        return;
    // The colour mode is taken in either case; with AutoCrop the posted region is ignored and the
    // earlier crop area stays.
    m_colorMode = settings->colorMode;
    if (!settings->autoCrop)
        setCropArea(settings->region);
}

std::optional<std::string> MPTOVAUScanJobVirtualResource::path() const
{
    auto pattern = MPSequenceVirtualResource::path();
    if (!pattern)
        return pattern;
    // The directory is split off first, so a "%@" in a folder name is left alone.
    std::filesystem::path file(*pattern);
    // Only the placeholder is replaced: the name is not a format string.
    std::string name = file.filename().string();
    // Replaces the first placeholder only: with "Gray", page%@-1.png becomes pageGray-1.png. Until
    // a mode is set the placeholder simply disappears, giving page-1.png.
    if (auto at = name.find("%@"); at != std::string::npos)
        name.replace(at, 2, m_colorMode);
    return (file.parent_path() / name).string();
}

std::optional<platform::Error> MPTOVAUScanJobVirtualResource::error() const
{
    auto stored = MPImageVirtualResource::error();
    // Every other error is passed on as the base stored it.
    if (stored && stored->code() == image_virtual_resource_detail::kFileMissingCode)
        return MPVirtualResourceNotFoundError();
    return stored;
}
