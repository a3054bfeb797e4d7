#pragma once
// Thumbnails of pictures: the picture as seen (EXIF orientation applied),
// scaled down to fit a square. A JPEG is decoded at a reduced size fit for
// the thumbnail, so a large photo costs a fraction of a full decode.
// Thread-safe: functions without shared state.

#include <memory>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/graphics/Image.h"

namespace platform {

// An upright image (scale 1) fitting a `side` x `side` square in pixels,
// never larger than the picture; null when the data is no picture or
// `side` is not positive.
std::shared_ptr<Image> thumbnailFromData(const Data& data, int side);
std::shared_ptr<Image> thumbnailFromFile(const std::string& path, int side);

} // namespace platform
