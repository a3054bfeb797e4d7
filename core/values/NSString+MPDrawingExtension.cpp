/*
 * Four overloads pass their limits to the platform's text layout and differ in width, line count
 * and break mode. Those taking a box then cap the height, since only the width goes into the
 * measurement.
 */
#include "core/values/NSString+MPDrawingExtension.h"

#include <algorithm>
#include <cmath>

namespace NSString_MPDrawingExtension {

using platform::Font;
using platform::LineBreakMode;
using platform::Size;
using platform::TextLayout;

namespace {

Size withinHeight(Size measured, double height)
{
    // The cap is rounded up to stay in whole points: a limit of 30.4 allows 31. A negative limit
    // counts as 0.
    measured.height = std::min(measured.height, std::ceil(std::max(height, 0.0)));
    return measured;
}

} // namespace

Size crossSystemSizeWithFont(const std::string& text, const Font& font)
{
    return TextLayout::measure(text, font, 0, 1);
}

Size crossSystemSizeWithFont(const std::string& text, const Font& font, Size size)
{
    return crossSystemSizeWithFont(text, font, size, LineBreakMode::WordWrap);
}

Size crossSystemSizeWithFont(const std::string& text, const Font& font, double width, LineBreakMode mode)
{
    return TextLayout::measure(text, font, width, 1, mode);
}

Size crossSystemSizeWithFont(const std::string& text, const Font& font, Size size, LineBreakMode mode)
{
    return withinHeight(TextLayout::measure(text, font, size.width, 0, mode), size.height);
}

} // namespace NSString_MPDrawingExtension
