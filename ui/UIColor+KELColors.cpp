/*
 * Looks up control colours by state from small tables of 0 to 255 components, next to a few fixed
 * colours.
 */
#include "ui/UIColor+KELColors.h"

#include "platform/ui/Control.h"

namespace UIColor_KELColors {

namespace kel_colors_detail {

// The tables below are written without field names, so the order normal, highlighted, disabled
// matters.
struct StateTriple {
    int normal[3];
    int highlighted[3];
    int disabled[3];
};

platform::Color pick(const StateTriple& t, unsigned state)
{
    // The whole value is compared, not single bits: highlighted and disabled together, 1 | 2 = 3,
    // matches neither and gives the normal colour.
    const int* c = state == platform::ControlStateDisabled ? t.disabled
        : state == platform::ControlStateHighlighted       ? t.highlighted
                                                           : t.normal;
    return platform::Color::fromRGB255(c[0], c[1], c[2], 1.0);
}

} // namespace kel_colors_detail

platform::Color controlBlueColorForState(unsigned state)
{
    return kel_colors_detail::pick({ { 0, 150, 214 }, { 0, 123, 187 }, { 127, 200, 236 } }, state);
}

platform::Color controlGrayColorForState(unsigned state)
{
    return kel_colors_detail::pick({ { 139, 139, 139 }, { 77, 77, 77 }, { 213, 213, 213 } }, state);
}

platform::Color controlDarkGrayColorForState(unsigned state)
{
    return kel_colors_detail::pick({ { 60, 60, 60 }, { 135, 135, 135 }, { 149, 149, 149 } }, state);
}

platform::Color lightGrayBackgroundColor() { return platform::Color::fromRGB255(242, 242, 242, 1.0); }
platform::Color labelGrayColor() { return platform::Color::fromRGB255(118, 118, 118, 1.0); }
// Half transparent, so what lies beneath stays visible.
platform::Color dimmingViewColor() { return platform::Color::fromRGB255(8, 12, 18, 0.5); }

} // namespace UIColor_KELColors
