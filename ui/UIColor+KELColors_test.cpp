/*
 * Compares the colour functions with literal component values, so a changed table entry fails
 * under the name of its row. The state-dependent colours run through one table of cases, the fixed
 * ones are checked directly, and both go through the same comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ui/UIColor+KELColors.h"

namespace kel_colors_test {

struct Case {
    const char* name;
    // Holds the colour function itself, so one loop can cover all three families.
    std::function<platform::Color(unsigned)> operation;
    unsigned state;
    int r, g, b;
};

// Components are scaled back to 0 to 255; the tolerance absorbs the rounding of that conversion.
void expectRGB(const platform::Color& c, int r, int g, int b, double alpha, const char* what)
{
    EXPECT_NEAR(c.red() * 255.0, r, 1e-6) << what;
    EXPECT_NEAR(c.green() * 255.0, g, 1e-6) << what;
    EXPECT_NEAR(c.blue() * 255.0, b, 1e-6) << what;
    EXPECT_DOUBLE_EQ(c.alpha(), alpha) << what;
}

} // namespace kel_colors_test

TEST(KELColors, ControlColoursFollowTheStateTable)
{
    using namespace UIColor_KELColors;
    // The states 4 and 9 cover the fallback to normal. 9 is 8 + 1 and so contains the highlighted
    // bit, yet must not give the highlighted colour.
    const kel_colors_test::Case cases[] = {
        { "blue normal", controlBlueColorForState, 0, 0, 150, 214 },
        { "blue highlighted", controlBlueColorForState, 1, 0, 123, 187 },
        { "blue disabled", controlBlueColorForState, 2, 127, 200, 236 },
        { "blue selected is normal", controlBlueColorForState, 4, 0, 150, 214 },
        { "blue other is normal", controlBlueColorForState, 9, 0, 150, 214 },
        { "gray normal", controlGrayColorForState, 0, 139, 139, 139 },
        { "gray highlighted", controlGrayColorForState, 1, 77, 77, 77 },
        { "gray disabled", controlGrayColorForState, 2, 213, 213, 213 },
        { "dark gray normal", controlDarkGrayColorForState, 0, 60, 60, 60 },
        { "dark gray highlighted is lighter", controlDarkGrayColorForState, 1, 135, 135, 135 },
        { "dark gray disabled is lighter", controlDarkGrayColorForState, 2, 149, 149, 149 },
    };
    for (const auto& c : cases)
        kel_colors_test::expectRGB(c.operation(c.state), c.r, c.g, c.b, 1.0, c.name);
}

TEST(KELColors, PlainColours)
{
    kel_colors_test::expectRGB(UIColor_KELColors::lightGrayBackgroundColor(), 242, 242, 242, 1.0, "light gray background");
    kel_colors_test::expectRGB(UIColor_KELColors::labelGrayColor(), 118, 118, 118, 1.0, "label gray");
    // The one colour here that is not opaque.
    kel_colors_test::expectRGB(UIColor_KELColors::dimmingViewColor(), 8, 12, 18, 0.5, "dimming");
}
