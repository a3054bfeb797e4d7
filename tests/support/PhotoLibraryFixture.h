#pragma once
// Builds photo libraries for tests at run time: pictures from the platform
// encoder, EXIF dates and orientations written through libexif, and the
// awkward files a real library holds (videos, empty and truncated pictures,
// damaged or huge EXIF blocks, links out of the library).
// Functions without shared state; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace photos_testing {

struct ExifFields {
    std::optional<std::string> dateTimeOriginal; // "YYYY:MM:DD HH:MM:SS"
    std::optional<int> orientation;
    std::size_t paddingBytes { 0 }; // a user comment of this size, for huge EXIF blocks
};

// Encoded JPEG of `width` × `height` pixels: the left half `left`, the
// right half `right` (0xRRGGBB), with an EXIF block when `exif` is given.
std::string jpegBytes(int width, int height, std::uint32_t left, std::uint32_t right, const std::optional<ExifFields>& exif = std::nullopt);
// An EXIF APP1 segment spliced in after the start-of-image marker.
std::string withExifSegment(const std::string& jpeg, const std::string& exifPayload);
std::string pngBytes(int width, int height, std::uint32_t color);
// A 1 × 1 GIF.
std::string gifBytes();

void writeFile(const std::string& path, const std::string& bytes);
void setFileDate(const std::string& path, double secondsSince1970);

// What the `exif` tool reads for a tag ("DateTimeOriginal", "Orientation")
// as its raw value; empty when the tool finds nothing.
std::string exifToolValue(const std::string& path, const std::string& tag);

} // namespace photos_testing
