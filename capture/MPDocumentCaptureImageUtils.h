#pragma once
// Turns images for the capture and scan flows: redraws an image so that
// its orientation becomes up, turns one a quarter turn in memory, and turns
// an image file a quarter turn, strip by strip through temporary JPEG files
// when the image is too large to turn in one piece.
// Stateless and thread-safe: every operation runs synchronously on the
// caller's thread, and turns may run on several threads at once (each
// strip turn has a folder of its own).
//
// Directions: 1 turns the stored pixels a quarter turn anticlockwise, -1 a
// quarter turn clockwise; the turned image keeps the source's orientation
// value and has scale 1.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

class MPDocumentCaptureImageUtils {
public:
    // Limits on width x height x 4, the bytes of a 32-bit bitmap.
    static constexpr std::uint64_t kTooLargeToRotateBytes = 249'561'088;
    static constexpr std::uint64_t kSliceApproachBytes = 131'072'000;
    // Pixels per strip: the strip width is this over the image height.
    static constexpr std::int64_t kSlicePixelBudget = 7'864'320;

    virtual ~MPDocumentCaptureImageUtils() = default;

    // The picture as seen, stored upright (orientation up); null for no
    // image, or when the bitmap cannot be had.
    [[nodiscard]] platform::ImageRef imageByRotating(const platform::ImageRef& image) const;
    // The stored pixels turned a quarter turn; any direction other than 1
    // and -1 gives the image unturned. Null when the bitmap cannot be had.
    [[nodiscard]] platform::ImageRef imageByRotating90(const platform::ImageRef& image, int direction) const;
    // The stored pixels drawn through `transform` into a bitmap with width
    // and height swapped. The transform is in the drawing convention of the
    // turns (y upwards, the bitmap flipped as a whole); transformForImage
    // gives the two quarter turns.
    [[nodiscard]] platform::ImageRef imageByRotatingImage(
        const platform::ImageRef& image, const platform::AffineTransform& transform) const;
    // Loads the file and turns it; strip by strip above kSliceApproachBytes,
    // null above kTooLargeToRotateBytes or on any failure. Strips live in a
    // private folder under the caches folder, removed whatever happens.
    [[nodiscard]] platform::ImageRef imageByRotating90ImageAtPath(const std::string& path, int direction) const;

    // -1: translation (height, 0) then a rotation by pi / 2; any other
    // value: translation (0, width) then a rotation by 3 pi / 2.
    [[nodiscard]] static platform::AffineTransform transformForImage(const platform::Image& image, int direction);
    // width x height x 4 strictly beyond the limit; false for no image.
    [[nodiscard]] virtual bool isImageTooHugeToRotate(const platform::Image* image) const;
    [[nodiscard]] virtual bool imageShouldBeRotatedWithSliceApproach(const platform::Image* image) const;
    // Cuts the stored pixels into strips of the full height, left to right,
    // written as JPEG files "Slice<x>.jpg" into `folder`; their paths in
    // order, or nothing when a write fails (the strips written so far are
    // deleted).
    [[nodiscard]] virtual std::optional<std::vector<std::string>> slicesOfImage(
        const platform::Image& image, const std::string& folder) const;
    // Deletes each file, ignoring failures.
    static void cleanSlicesDataAtPaths(const std::vector<std::string>& paths);

protected:
    // The bitmap a turn draws into; null when it cannot be had.
    [[nodiscard]] virtual std::unique_ptr<platform::ImageRenderer> makeBitmap(int width, int height) const;
    [[nodiscard]] virtual std::int64_t slicePixelBudget() const { return kSlicePixelBudget; }
};
