#pragma once
// Text measuring for layout: the same answers on every system version, in
// whole points.

#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextLayout.h"

namespace NSString_MPDrawingExtension {

// One unconstrained line.
platform::Size crossSystemSizeWithFont(const std::string& text, const platform::Font& font);
// As many lines as the text needs within `size`'s width, no taller than `size`.
platform::Size crossSystemSizeWithFont(const std::string& text, const platform::Font& font, platform::Size size);
// One line of the font within `width`, broken or truncated by `mode`.
platform::Size crossSystemSizeWithFont(const std::string& text, const platform::Font& font, double width,
    platform::LineBreakMode mode);
// Within `size`, lines broken or truncated by `mode`.
platform::Size crossSystemSizeWithFont(const std::string& text, const platform::Font& font, platform::Size size,
    platform::LineBreakMode mode);

} // namespace NSString_MPDrawingExtension
