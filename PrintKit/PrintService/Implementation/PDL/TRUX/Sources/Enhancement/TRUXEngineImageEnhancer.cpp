/*
 * Feeds bands and small photos to engine runs and takes over the answer when its description fits.
 * A band goes through processBand, which makes a run with the denoise options, asks for the whole
 * band and copies the result back over it. A photo goes through newScaledImageForImage, which
 * turns it upright, lays it out as 32-bit pixels, runs the scaling options and rebuilds an image
 * from what the engine wrote. No run is kept between calls, and a failing step returns early with
 * the band or photo unchanged.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/TRUXEngineImageEnhancer.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNDescription.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBrenta.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/RGBBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace trux_engine_enhancer_detail {

constexpr const char* kEnabledKey = "enhancement_enabled";

// Offsets of red, green and blue in a pixel of the given layout; false for a
// layout the enhancer does not turn back into an image.
bool colourOffsets(std::uint32_t alphaInfo, int bitsPerPixel, int offsets[3])
{
    // Bits outside the mask are ignored. The alpha byte itself is dropped later, and premultiplied
    // colours are taken as they stand.
    switch (alphaInfo & kGBBNAlphaInfoMask) {
    case kGBBNAlphaPremultipliedFirst:
    case kGBBNAlphaFirst:
    case kGBBNAlphaNoneSkipFirst:
        // The layout must also have the matching pixel size, since the offsets would otherwise
        // point into a neighbouring pixel.
        if (bitsPerPixel != 32)
            return false;
        offsets[0] = 1, offsets[1] = 2, offsets[2] = 3;
        return true;
    case kGBBNAlphaPremultipliedLast:
    case kGBBNAlphaLast:
    case kGBBNAlphaNoneSkipLast:
        if (bitsPerPixel != 32)
            return false;
        offsets[0] = 0, offsets[1] = 1, offsets[2] = 2;
        return true;
    case kGBBNAlphaNone:
        if (bitsPerPixel != 24)
            return false;
        offsets[0] = 0, offsets[1] = 1, offsets[2] = 2;
        return true;
    default:
        return false;
    }
}

// The processed pixels as an opaque image; null when their description
// does not fit the buffer.
platform::ImageRef imageFromProcessed(const std::vector<std::uint8_t>& bytes, const GBBNBitmapInfo& info)
{
    int offsets[3];
    // `offsets` is filled only when colourOffsets returns true, so a false answer has to leave
    // before the array is read.
    if (info.width() <= 0 || info.height() <= 0 || !colourOffsets(info.alphaInfo(), info.bitsPerPixel(), offsets))
        return nullptr;
    const std::size_t pixelBytes = static_cast<std::size_t>(info.bitsPerPixel() / 8);
    const std::size_t width = static_cast<std::size_t>(info.width());
    const std::size_t height = static_cast<std::size_t>(info.height());
    // Rows may be padded and the buffer may be longer than the image, so just a shortfall is
    // refused. An 80 by 60 result of 4-byte pixels needs rows of at least 320 bytes and, with such
    // rows, 19200 bytes in all.
    if (info.bytesPerRow() < width * pixelBytes || bytes.size() < info.bytesPerRow() * height)
        return nullptr;
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        // The source steps by its own row length, which may include padding, while the output rows
        // are packed at three bytes a pixel.
        const std::uint8_t* row = bytes.data() + y * info.bytesPerRow();
        std::uint8_t* out = rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, row += pixelBytes, out += 3) {
            out[0] = row[offsets[0]];
            out[1] = row[offsets[1]];
            out[2] = row[offsets[2]];
        }
    }
    return platform::imageFromRGB(info.width(), info.height(), rgb.data());
}

} // namespace trux_engine_enhancer_detail

std::shared_ptr<TRUXEngineImageEnhancer> TRUXEngineImageEnhancer::make()
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // Presence is asked for separately, so a missing key means enabled whatever boolForKey answers
    // for it.
    const bool present = !defaults->objectForKey(trux_engine_enhancer_detail::kEnabledKey).isNull();
    const bool enabled = !present || defaults->boolForKey(trux_engine_enhancer_detail::kEnabledKey);
    return std::make_shared<TRUXEngineImageEnhancer>(enabled);
}

std::unique_ptr<GBBNConfiguration> TRUXEngineImageEnhancer::configuration()
{
    return GBBNConfiguration::defaultConfiguration();
}

std::unique_ptr<GBBNConfiguration> TRUXEngineImageEnhancer::configurationForScaling()
{
    auto configuration = GBBNConfiguration::defaultConfiguration();
    if (configuration) {
        // Switching denoise off leaves the resolutions alone; switching scaling on then sets them
        // to 300 from 72.
        configuration->setDenoiseEnabled(false);
        configuration->setScalingEnabled(true);
    }
    return configuration;
}

std::unique_ptr<GBBNBitmapInfo> TRUXEngineImageEnhancer::bitmapInfoForBand(const TRUXEnhancerBand& band)
{
    return std::make_unique<GBBNBitmapInfo>(band.width, band.height, band.alphaInfo, band.bytesPerRow);
}

void TRUXEngineImageEnhancer::processBand(const TRUXEnhancerBand& band)
{
    if (!band.bytes || band.width <= 0 || band.height <= 0)
        return;
    const auto options = configuration();
    if (!options)
        return;
    // No owner is passed: the run ends with this function, while the caller's band is still there.
    // The engine reads the band in place but writes to the run's own buffer, so the band keeps its
    // rendered pixels until the copy at the end.
    auto run = GBBrenta::create(*options, bitmapInfoForBand(band), band.bytes);
    if (!run)
        return;
    std::unique_ptr<GBBNBitmapInfo> written;
    const std::vector<std::uint8_t>* processed =
        run->processedDataForRect({ 0, 0, static_cast<double>(band.width), static_cast<double>(band.height) }, &written);
    // Only what has the band's own shape goes over it; anything else leaves
    // the band as it was rendered.
    if (!processed || !written || written->width() != band.width || written->height() != band.height
        || written->bytesPerRow() != band.bytesPerRow || written->alphaInfo() != band.alphaInfo
        || band.length < processed->size())
        return;
    // The run is new, so its buffer has exactly the size reported for this one result, and the
    // check above keeps that within `band.length`.
    std::memcpy(band.bytes, processed->data(), processed->size());
}

void TRUXEngineImageEnhancer::processData(TRUXRasterData& data)
{
    if (!isEnabled())
        return;
    const platform::Size size = data.size();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    // A negative height would become a huge size_t, so it counts as 0 for the length; processBand
    // then returns because of the height itself.
    processBand({ data.data(), data.bytesPerRow() * static_cast<std::size_t>(std::max(height, 0)), width, height,
        data.bytesPerRow(), kGBBNAlphaNoneSkipFirst });
}

platform::ImageRef TRUXEngineImageEnhancer::newScaledImageForImage(const platform::ImageRef& image)
{
    if (!image)
        return image;
    const platform::ImageRef upright = image->upright();
    // A missing upright image counts as 0 by 0, which hands the original back below.
    const int width = upright ? upright->pixelWidth() : 0;
    const int height = upright ? upright->pixelHeight() : 0;
    if (width <= 0 || height <= 0)
        return image;

    // The photo drawn into a 32-bit bitmap, alpha first (opaque).
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgb(pixels * 3);
    if (!platform::drawImageIntoRGB(*upright, width, height, rgb.data()))
        return image;
    std::vector<std::uint8_t> argb(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // With alpha at 0xFF premultiplied and plain colours are the same, so the RGB bytes can be
        // copied unchanged behind it.
        argb[i * 4] = 0xFF;
        std::memcpy(&argb[i * 4 + 1], &rgb[i * 3], 3);
    }
    rgb = {};

    const auto options = configurationForScaling();
    if (!options)
        return image;
    // `argb` is declared before the run and therefore destroyed after it, which keeps the pixels
    // in place for as long as the engine may read them.
    auto run = GBBrenta::create(*options,
        std::make_unique<GBBNBitmapInfo>(width, height, kGBBNAlphaPremultipliedFirst, static_cast<std::size_t>(width) * 4),
        argb.data());
    if (!run)
        return image;
    std::unique_ptr<GBBNBitmapInfo> written;
    const std::vector<std::uint8_t>* processed =
        run->processedDataForRect({ 0, 0, static_cast<double>(width), static_cast<double>(height) }, &written);
    if (!processed || !written)
        return image;
    // The colours are copied out of the run's buffer here, before the run and its buffer go away
    // on return.
    platform::ImageRef enlarged = trux_engine_enhancer_detail::imageFromProcessed(*processed, *written);
    return enlarged ? enlarged : image;
}

std::string TRUXEngineImageEnhancer::description() const
{
    // The name printed is the fixed text "TRUXImageEnhancer", not the name of this class.
    return gbbn_description::header("TRUXImageEnhancer", this) + " { enabled: " +
           gbbn_description::yesNo(isEnabled()) + " }";
}
