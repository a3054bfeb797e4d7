#include "capture/MPDocumentCaptureImageUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

namespace capture_image_utils_detail {

// A rotation by `quarters` quarter turns with exact entries (sine and
// cosine of multiples of pi / 2 are 0 and +-1), so whole pixels land on
// whole pixels.
platform::AffineTransform quarterRotation(int quarters)
{
    switch (((quarters % 4) + 4) % 4) {
    case 1: return { 0, 1, -1, 0, 0, 0 }; // pi / 2
    case 2: return { -1, 0, 0, -1, 0, 0 }; // pi
    case 3: return { 0, -1, 1, 0, 0, 0 }; // 3 pi / 2
    default: return {};
    }
}

std::uint64_t bitmapBytes(const platform::Image& image)
{
    return static_cast<std::uint64_t>(image.pixelWidth()) * static_cast<std::uint64_t>(image.pixelHeight()) * 4u;
}

// The stored pixels as an upright image, so drawing them applies no
// orientation.
platform::ImageRef storedPixels(const platform::Image& image)
{
    return platform::Image::fromImage(image, 1, platform::ImageOrientation::Up);
}

// Sets up `context` (over an H x W bitmap) for drawing a W x H bitmap
// through `transform`, which is written for a context with y upwards: the
// context's own y axis points down, so the bitmap is flipped as a whole, and
// a bitmap drawn into a rectangle shows its top row at the rectangle's
// greater y, as in that convention.
void prepareQuarterTurnContext(platform::GraphicsContext& context, double w, double h, const platform::AffineTransform& transform)
{
    // From y upwards (origin bottom left) to this context's y downwards.
    context.translate(0, w);
    context.scale(1, -1);
    // The turn proper.
    context.scale(-1, -1);
    context.translate(-h, -w);
    context.concat(transform);
    // Bitmaps drawn top row up.
    context.translate(0, h);
    context.scale(1, -1);
}

// A folder of its own under the caches folder for one strip turn, removed
// with everything in it when the turn ends, however it ends.
class PrivateSliceFolder {
public:
    PrivateSliceFolder()
    {
        std::string pattern = platform::FileManager::appendingPathComponent(
            platform::Container::cachesDirectory(), "RotationSlices-XXXXXX");
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~PrivateSliceFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored; // best effort: a folder already gone is fine
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateSliceFolder(const PrivateSliceFolder&) = delete;
    PrivateSliceFolder& operator=(const PrivateSliceFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace capture_image_utils_detail

platform::ImageRef MPDocumentCaptureImageUtils::imageByRotating(const platform::ImageRef& image) const
{
    if (!image || !image->pixels())
        return nullptr;
    switch (image->imageOrientation()) {
    case platform::ImageOrientation::Up:
    case platform::ImageOrientation::Down:
    case platform::ImageOrientation::Left:
    case platform::ImageOrientation::Right:
    case platform::ImageOrientation::UpMirrored:
    case platform::ImageOrientation::DownMirrored:
    case platform::ImageOrientation::LeftMirrored:
    case platform::ImageOrientation::RightMirrored: break;
    default: return nullptr; // not one of the eight: nothing to draw
    }
    auto upright = image->upright();
    if (!upright || upright->pixelWidth() <= 0 || upright->pixelHeight() <= 0)
        return nullptr;
    return upright;
}

platform::AffineTransform MPDocumentCaptureImageUtils::transformForImage(const platform::Image& image, int direction)
{
    const double w = image.pixelWidth(), h = image.pixelHeight();
    if (direction == -1)
        return capture_image_utils_detail::quarterRotation(1).concat(platform::AffineTransform::translation(h, 0));
    return capture_image_utils_detail::quarterRotation(3).concat(platform::AffineTransform::translation(0, w));
}

platform::ImageRef MPDocumentCaptureImageUtils::imageByRotating90(const platform::ImageRef& image, int direction) const
{
    if (!image || !image->pixels())
        return nullptr;
    if (direction != 1 && direction != -1)
        return image;
    return imageByRotatingImage(image, transformForImage(*image, direction));
}

platform::ImageRef MPDocumentCaptureImageUtils::imageByRotatingImage(
    const platform::ImageRef& image, const platform::AffineTransform& transform) const
{
    if (!image || !image->pixels())
        return nullptr;
    const int w = image->pixelWidth(), h = image->pixelHeight();
    // A bitmap that cannot be had gives no image (never an exception).
    auto bitmap = makeBitmap(h, w);
    if (!bitmap)
        return nullptr;
    capture_image_utils_detail::prepareQuarterTurnContext(bitmap->context(), w, h, transform);
    bitmap->context().drawImage(capture_image_utils_detail::storedPixels(*image), { 0, 0, double(w), double(h) });
    auto turned = bitmap->takeImage();
    if (!turned)
        return nullptr;
    return platform::Image::fromImage(*turned, 1.0, image->imageOrientation());
}

bool MPDocumentCaptureImageUtils::isImageTooHugeToRotate(const platform::Image* image) const
{
    return image && capture_image_utils_detail::bitmapBytes(*image) > kTooLargeToRotateBytes;
}

bool MPDocumentCaptureImageUtils::imageShouldBeRotatedWithSliceApproach(const platform::Image* image) const
{
    return image && capture_image_utils_detail::bitmapBytes(*image) > kSliceApproachBytes;
}

std::optional<std::vector<std::string>> MPDocumentCaptureImageUtils::slicesOfImage(
    const platform::Image& image, const std::string& folder) const
{
    const int w = image.pixelWidth(), h = image.pixelHeight();
    if (w <= 0 || h <= 0 || folder.empty())
        return std::nullopt;
    const int stripWidth = static_cast<int>(std::max<std::int64_t>(1, slicePixelBudget() / h));
    const auto source = capture_image_utils_detail::storedPixels(image);
    std::vector<std::string> paths;
    for (int x = 0; x < w; x += stripWidth) {
        const int width = std::min(stripWidth, w - x);
        auto strip = platform::ImageRenderer::create({ double(width), double(h) });
        platform::Status failure;
        std::string path;
        if (strip) {
            strip->context().drawImage(source, { double(-x), 0, double(w), double(h) });
            char name[48];
            std::snprintf(name, sizeof name, "Slice%ld.jpg", static_cast<long>(x));
            path = platform::FileManager::appendingPathComponent(folder, name);
            const auto pixels = strip->takeImage();
            failure = platform::FileManager::writeAtomically(path, pixels ? pixels->jpegData(1.0) : platform::Data {});
        }
        if (!strip || failure) {
            cleanSlicesDataAtPaths(paths);
            return std::nullopt;
        }
        paths.push_back(path);
    }
    return paths;
}

void MPDocumentCaptureImageUtils::cleanSlicesDataAtPaths(const std::vector<std::string>& paths)
{
    for (const auto& path : paths)
        platform::FileManager::removeItem(path).ignore("best effort: a strip already gone is fine");
}

platform::ImageRef MPDocumentCaptureImageUtils::imageByRotating90ImageAtPath(const std::string& path, int direction) const
{
    auto image = platform::Image::fromFile(path);
    if (!image || isImageTooHugeToRotate(image.get()))
        return nullptr;
    if (!imageShouldBeRotatedWithSliceApproach(image.get()))
        return imageByRotating90(image, direction);

    const capture_image_utils_detail::PrivateSliceFolder folder;
    if (folder.path().empty())
        return nullptr;
    const auto strips = slicesOfImage(*image, folder.path());
    if (!strips)
        return nullptr;
    const int w = image->pixelWidth(), h = image->pixelHeight();
    const auto orientation = image->imageOrientation();
    const auto transform = transformForImage(*image, direction);
    // The strips hold the picture now: let the source go before the turned
    // bitmap is made, so the two large bitmaps are not held at once.
    image.reset();

    auto bitmap = makeBitmap(h, w);
    if (!bitmap)
        return nullptr;
    capture_image_utils_detail::prepareQuarterTurnContext(bitmap->context(), w, h, transform);
    double x = 0;
    for (const auto& stripPath : *strips) {
        const auto strip = platform::Image::fromFile(stripPath);
        if (!strip)
            return nullptr;
        const double width = strip->pixelWidth();
        bitmap->context().drawImage(capture_image_utils_detail::storedPixels(*strip), { x, 0, width, double(strip->pixelHeight()) });
        x += width;
    }
    cleanSlicesDataAtPaths(*strips);
    auto turned = bitmap->takeImage();
    if (!turned)
        return nullptr;
    return platform::Image::fromImage(*turned, 1.0, orientation);
}

std::unique_ptr<platform::ImageRenderer> MPDocumentCaptureImageUtils::makeBitmap(int width, int height) const
{
    return platform::ImageRenderer::create({ double(width), double(height) });
}
