#pragma once
// Rounded and scaled copies of images, the process-wide image names, scale
// factors for the screen, and animated images from decoded GIF frames.
// Main thread only (the name table is not locked).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace UIImage_GBExtension {

// The application's icon with corners rounded by 13 points on a tablet, 10 on a phone; null without an icon.
[[nodiscard]] std::shared_ptr<platform::Image> gb_applicationIcon();
// Clipped to a rounded square whose side is the image's width; scale 1.
[[nodiscard]] std::shared_ptr<platform::Image> gb_imageWithRoundedCornersByRadius(const platform::Image& image, double radius);
// Drawn into (0, 0, size) of a new context of that size; scale 1.
[[nodiscard]] std::shared_ptr<platform::Image> gb_imageScaledForSize(const platform::Image& image, platform::Size size);
// The image seen only through the glyphs of `text`, centred in it and moved
// by `offset`; the font is made one point smaller at a time until the text
// fits (not below one point). Same size and scale as the image.
[[nodiscard]] std::shared_ptr<platform::Image> gb_imageWithText(const platform::Image& image, const std::string& text,
    const platform::Font& font, platform::Point offset);
// "%p" of the image.
[[nodiscard]] std::string pointerString(const platform::Image& image);
// The name given to the image, if any; an empty optional removes the entry.
[[nodiscard]] std::optional<std::string> name(const platform::Image& image);
void setName(const platform::Image& image, std::optional<std::string> name);
// The short side fitted to the rectangle's width and the long side to its
// height, in pixels of a screen of `screenScale`; the smaller of the two.
[[nodiscard]] double scaleFactorForViewRect(const platform::Image& image, const platform::Rect& rect, double screenScale);
[[nodiscard]] double scaleFactorForViewRect(const platform::Image& image, const platform::Rect& rect);
[[nodiscard]] double scaleFactorForMainScreen(const platform::Image& image);

} // namespace UIImage_GBExtension

namespace UIImage_GIF {

// A frame's delay in hundredths of a second from its unclamped delay and its
// delay (seconds; absent when the file has none): the unclamped one unless it
// is missing or below 1.1920928955078125e-7 in magnitude; a positive delay
// gives delay x 100 truncated, anything else 1.
[[nodiscard]] unsigned delayCentiseconds(std::optional<double> unclampedDelay, std::optional<double> delay);
[[nodiscard]] long durationsSumOfValues(const std::vector<unsigned>& delays);
// Each image repeated delays[k] times: one entry per hundredth of a second.
[[nodiscard]] std::vector<std::shared_ptr<platform::Image>> framesArrayFromImages(
    const std::vector<std::shared_ptr<platform::Image>>& images, const std::vector<unsigned>& delays);
// The decoded frames of a GIF as one animated image of total / 100 seconds;
// null when the file does not decode.
[[nodiscard]] std::shared_ptr<platform::Image> animatedGIFImageWithPath(const std::string& path);
[[nodiscard]] std::shared_ptr<platform::Image> animatedImageWithDecodedGIF(const platform::Image& decoded);

} // namespace UIImage_GIF
