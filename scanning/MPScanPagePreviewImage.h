#pragma once
// The preview image of a scanned page: the page's file read as an image and
// scaled by the smaller of (maximum width / image width) and (maximum
// height / image height), the maximum being the main screen's bounds size
// (the scan screen's scanPagePreviewMaxSize). The file is decoded no larger
// than the preview needs (a JPEG at the smallest libjpeg scale N/8 that
// covers it, platform::Image::fromFileFitting); the page's file is left as
// it is. The factor and sizes are those of the full picture in the file.
//
// Two ways to use it:
// - MPScanPagePreviewSourceForFile gives the picture as read and the
//   factor to hand with it to MPImageProcessingManager::scaleImage (the
//   "scaleFactor" attribute); the scaled image that comes back is the
//   preview (on the main thread, as the manager answers).
// - MPScanPagePreviewImageForFile does both at once on the calling thread,
//   with the same scaling operation as the manager's job.
//
// Preview size: each side of the full picture times the factor, rounded
// down, where a product that is whole but for rounding (2550 x 1024 / 2550)
// counts as whole. (The scaling job reads its factor as a 32-bit float and
// truncates; handed min(1024 / 2550, ...) it would make 1023 pixels. The
// factor given here is picked so that the job lands on the whole size.)
// Thread-safe: functions without shared state; reading a page takes tens of
// milliseconds, so a screen calls them off its main thread.

#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// min(maxSize.width / imageSize.width, maxSize.height / imageSize.height);
// 0 for an empty image size.
[[nodiscard]] double MPScanPagePreviewScaleFactor(platform::Size imageSize, platform::Size maxSize);

// The preview's pixel size for a picture of `imageSize` pixels (see above);
// zero for an empty image size.
[[nodiscard]] platform::Size MPScanPagePreviewPixelSize(platform::Size imageSize, platform::Size maxSize);

struct MPScanPagePreviewSource {
    // The page picture as read (reduced); null when the file is no picture.
    platform::ImageRef image;
    // The full picture's size in pixels, as seen.
    platform::Size fullPixelSize;
    // MPScanPagePreviewScaleFactor of the full picture.
    double fullScaleFactor { 0 };
    // The factor that takes `image` to MPScanPagePreviewPixelSize of the
    // full picture under the scaling job's float-and-truncate rule.
    float scaleFactor { 0 };
};

[[nodiscard]] MPScanPagePreviewSource MPScanPagePreviewSourceForFile(const std::string& path, platform::Size maxSize);

// The preview image itself; null when the file is no picture. When the
// scaled bitmap cannot be made, the picture as read (as the manager's job
// answers with its input).
[[nodiscard]] platform::ImageRef MPScanPagePreviewImageForFile(const std::string& path, platform::Size maxSize);
