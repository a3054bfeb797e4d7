#include "scanning/MPScanPagePreviewImage.h"

#include <algorithm>
#include <cmath>

#include "capture/GBImageScalingOperation.h"

namespace scan_page_preview_detail {

// Rounded down, but a side a hair under a whole number (from the division
// inside the factor) counts as that number.
double wholePixels(double side) { return std::floor(side + 1e-6); }

// What the scaling job makes of `image` at `factor`: its size times the
// factor, each side truncated.
platform::Size jobSize(const platform::ImageRef& image, float factor)
{
    const platform::Size size = GBImageScalingOperation(image, factor).expectedImageSize();
    return { std::trunc(size.width), std::trunc(size.height) };
}

// A factor in float that takes `image` to `wanted` under the job's rule;
// failing one (the reduced sides do not keep the full picture's ratio
// exactly), the smallest factor that gives the wanted width or height.
float factorReaching(const platform::ImageRef& image, platform::Size wanted)
{
    const platform::Size read = image->size();
    // Every factor in [low, high) gives the wanted size.
    const double low = std::max(wanted.width / read.width, wanted.height / read.height);
    const double high = std::min((wanted.width + 1) / read.width, (wanted.height + 1) / read.height);
    if (low < high) {
        const float middle = static_cast<float>((low + high) / 2);
        if (jobSize(image, middle) == wanted)
            return middle;
    }
    // Not both sides at once: the one that binds the preview reaches its
    // maximum, the other stays within a pixel.
    return static_cast<float>(std::min((wanted.width + 0.5) / read.width, (wanted.height + 0.5) / read.height));
}

} // namespace scan_page_preview_detail

double MPScanPagePreviewScaleFactor(platform::Size imageSize, platform::Size maxSize)
{
    if (imageSize.width <= 0 || imageSize.height <= 0)
        return 0;
    return std::min(maxSize.width / imageSize.width, maxSize.height / imageSize.height);
}

platform::Size MPScanPagePreviewPixelSize(platform::Size imageSize, platform::Size maxSize)
{
    const double factor = MPScanPagePreviewScaleFactor(imageSize, maxSize);
    if (factor <= 0)
        return {};
    return { scan_page_preview_detail::wholePixels(imageSize.width * factor), scan_page_preview_detail::wholePixels(imageSize.height * factor) };
}

MPScanPagePreviewSource MPScanPagePreviewSourceForFile(const std::string& path, platform::Size maxSize)
{
    // Fitting never reads more than the picture; a picture smaller than
    // the maximum is read in full and enlarged by the scaling.
    platform::CoveringImage read = platform::Image::fromFileFitting(path, maxSize);
    if (!read.image)
        return {};
    MPScanPagePreviewSource source;
    source.image = read.image;
    source.fullPixelSize = read.fullPixelSize;
    source.fullScaleFactor = MPScanPagePreviewScaleFactor(read.fullPixelSize, maxSize);
    const platform::Size wanted = MPScanPagePreviewPixelSize(read.fullPixelSize, maxSize);
    if (wanted.width >= 1 && wanted.height >= 1)
        source.scaleFactor = scan_page_preview_detail::factorReaching(read.image, wanted);
    return source;
}

platform::ImageRef MPScanPagePreviewImageForFile(const std::string& path, platform::Size maxSize)
{
    MPScanPagePreviewSource source = MPScanPagePreviewSourceForFile(path, maxSize);
    if (!source.image)
        return nullptr;
    auto scaled = GBImageScalingOperation::operationWithImage(source.image, source.scaleFactor)->newScaledImage();
    return scaled ? scaled : source.image;
}
