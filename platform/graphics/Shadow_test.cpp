#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

using namespace platform;

namespace shadow_test {

// The coverage a Gaussian blur of standard deviation `sigma` gives at
// signed distance `d` inside a straight edge of a large filled shape.
double edgeCoverage(double d, double sigma) { return 0.5 * std::erfc(-d / (sigma * std::sqrt(2.0))); }

// The shadow of the square (50, 50, 100, 100), red, moved by (20, 10), on
// white, drawn at `scale`.
std::shared_ptr<Image> shadowOnWhite(double radius, double scale)
{
    ImageRenderer r({ 300, 200 }, scale, true);
    r.context().setFillColor(Color::whiteColor());
    r.context().fillRect({ 0, 0, 300, 200 });
    r.context().drawShadow(Path::rect({ 50, 50, 100, 100 }), Color(1, 0, 0, 1), { 20, 10 }, radius);
    return r.image();
}

// How much of the red shadow covers a pixel, from its green channel.
double coverage(std::uint32_t argb) { return 1 - (argb >> 8 & 0xff) / 255.0; }

} // namespace shadow_test

TEST(Shadow, BlurFollowsAGaussianAroundTheMovedShape)
{
    using namespace shadow_test;
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        auto image = shadowOnWhite(8, scale);
        const double sigma = 4 * scale; // half the radius, in pixels
        // The moved square covers 70...170 across and 60...160 down.
        for (int d = -12; d <= 12; d += 2) {
            // The right edge, along the middle row.
            int x = static_cast<int>(170 * scale) + d;
            double expected = edgeCoverage(170 * scale - (x + 0.5), sigma);
            EXPECT_NEAR(coverage(image->pixel(x, static_cast<int>(110 * scale))), expected, 0.03) << "right edge, pixel " << x;
            // The top edge, along the middle column.
            int y = static_cast<int>(60 * scale) + d;
            expected = edgeCoverage((y + 0.5) - 60 * scale, sigma);
            EXPECT_NEAR(coverage(image->pixel(static_cast<int>(120 * scale), y)), expected, 0.03) << "top edge, pixel " << y;
        }
        // Inside it is the colour itself; far outside, nothing.
        EXPECT_EQ(image->pixel(static_cast<int>(120 * scale), static_cast<int>(110 * scale)), 0xffff0000u);
        EXPECT_EQ(image->pixel(static_cast<int>(40 * scale), static_cast<int>(110 * scale)), 0xffffffffu);
    }
}

TEST(Shadow, ARadiusOfZeroGivesAHardEdge)
{
    using namespace shadow_test;
    auto image = shadowOnWhite(0, 1);
    EXPECT_EQ(image->pixel(169, 110), 0xffff0000u);
    EXPECT_EQ(image->pixel(170, 110), 0xffffffffu);
    EXPECT_EQ(image->pixel(120, 59), 0xffffffffu);
    EXPECT_EQ(image->pixel(120, 60), 0xffff0000u);
}
