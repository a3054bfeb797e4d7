#pragma once
// The demo scanner's page: a neutral drawn document (a title bar, lines
// of grey "text", a picture block and a frame) of any size, drawn in
// proportion so it looks the same at every resolution, encoded as JPEG.
// Pure functions; thread-safe.

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/graphics/Geometry.h"

namespace MPVirtualScanPage {

// US Letter in three-hundredths of an inch, for settings without a region.
inline constexpr platform::Size kLetterArea { 2550, 3300 };
// The demo scanner's glass: A4's height and Letter's width.
inline constexpr platform::Size kPlatenArea { 2550, 3508 };
// The resolutions it offers, lowest and highest (dpi).
inline constexpr double kMinResolution = 75;
inline constexpr double kMaxResolution = 300;

// The page's size in pixels for an area in three-hundredths of an inch
// scanned at `resolution`: an empty area is Letter, a larger one is cut
// to the glass, and the resolution is kept within the offered ones.
platform::Size pixelSize(platform::Size area, platform::Size resolution);

// The page drawn at `pixels` (colour, or shades of grey), as JPEG;
// none when the size is empty or the bitmap cannot be had.
std::optional<platform::Data> JPEGData(platform::Size pixels, bool gray);

} // namespace MPVirtualScanPage
