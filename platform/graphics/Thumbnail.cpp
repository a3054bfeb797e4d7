/*
 * Decodes a picture, works out the size it has once upright and fitted in the square, and draws
 * its first frame at that size into a new image. Any step that fails ends in null.
 */
#include "platform/graphics/Thumbnail.h"

#include <fstream>
#include <iterator>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCodec.h"

namespace platform {

std::shared_ptr<Image> thumbnailFromData(const Data& data, int side)
{
    if (side <= 0)
        return nullptr;
    DecodedImage decoded = decodeImage(data.data(), data.size(), side);
    if (decoded.frames.empty())
        return nullptr;
    const ImageOrientation orientation = imageOrientationFromExif(decoded.exifOrientation);
    // A quarter turn swaps the sides before fitting: 3200 x 2400 seen turned is fitted as 2400 x
    // 3200, which gives 79 x 106 for a side of 106.
    const bool turned = isQuarterTurn(orientation);
    // The size comes from the picture in the file, so a reduced decode
    // gives the same thumbnail size as a full one.
    ThumbnailSize size = turned ? thumbnailSizeFitting(decoded.sourceHeight, decoded.sourceWidth, side)
                                : thumbnailSizeFitting(decoded.sourceWidth, decoded.sourceHeight, side);
    Image stored(decoded.frames.front());
    auto seen = Image::fromImage(stored, 1, orientation);
    auto renderer = ImageRenderer::create({ static_cast<double>(size.width), static_cast<double>(size.height) });
    if (!renderer)
        return nullptr;
    renderer->context().drawImage(seen, Rect { { 0, 0 }, { static_cast<double>(size.width), static_cast<double>(size.height) } });
    return renderer->takeImage();
}

std::shared_ptr<Image> thumbnailFromFile(const std::string& path, int side)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // The extra parentheses keep this from being parsed as a function declaration.
    Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return thumbnailFromData(data, side);
}

} // namespace platform
