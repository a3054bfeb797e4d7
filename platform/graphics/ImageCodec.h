#pragma once
// Decoders and encoders between encoded bytes and pixel stores. Internal to
// the graphics library; code outside reads pictures through Image.
// Thread-safe: functions without shared state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/graphics/Image.h"

namespace platform {

struct DecodedImage {
    std::vector<std::shared_ptr<Image::Pixels>> frames;
    std::vector<double> delays; // seconds, one per frame of an animation
    // The EXIF orientation tag of a JPEG (1 to 8 when valid), 0 when the
    // picture has none; the pixels are as stored.
    int exifOrientation { 0 };
    // The stored size of the picture in the file, which a reduced decode
    // makes larger than the frames.
    int sourceWidth { 0 };
    int sourceHeight { 0 };
};

// The pixel size of a thumbnail that fits a `side` x `side` square: the
// picture scaled down (never up) keeping its aspect, each side truncated
// and at least 1.
struct ThumbnailSize {
    int width;
    int height;
};
ThumbnailSize thumbnailSizeFitting(int width, int height, int side);

// The EXIF orientation tag in JPEG data, 0 when there is none or it cannot
// be read.
int readExifOrientation(const std::uint8_t* bytes, std::size_t length);

// The stored pixel size of a grey or colour JPEG from its header alone
// (nothing is decoded); none for anything else or a damaged header.
bool readJPEGSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height);

// Recognises PNG, JPEG and GIF by their signatures; empty on anything else
// or on damaged data. A `thumbnailSide` above 0 says the picture is only
// wanted for a thumbnail fitting that square: a JPEG is then decoded at the
// smallest DCT scale (N/8) whose result still covers the thumbnail, which
// skips most of the decoding work of a large photo.
DecodedImage decodeImage(const std::uint8_t* bytes, std::size_t length, int thumbnailSide = 0);
// As decodeImage, for a picture wanted at no more than `coverWidth` x
// `coverHeight` pixels as seen (its EXIF orientation applied): a JPEG is
// decoded at the smallest DCT scale N/8 (N from 1 to 8) whose output is at
// least that wide and that high, in full when none smaller is; PNG and GIF
// are decoded in full. sourceWidth/sourceHeight keep the stored size.
DecodedImage decodeImageCovering(const std::uint8_t* bytes, std::size_t length, int coverWidth, int coverHeight);
// As decodeImageCovering, covering the picture scaled down (never up) to
// fit a `boxWidth` x `boxHeight` box as seen, keeping its aspect, each
// side of the fitted size rounded up.
DecodedImage decodeImageFitting(const std::uint8_t* bytes, std::size_t length, double boxWidth, double boxHeight);
Data encodePNG(const Image::Pixels& pixels);
Data encodeJPEG(const Image::Pixels& pixels, double quality);

} // namespace platform
