// The quarter-turn geometry: angles between vectors and the turn of a
// transform, with the values the paged image view relies on.

#include <gtest/gtest.h>

#include <cfloat>
#include <numbers>

#include "printui/screens/MPImageScrollGeometry.h"

namespace image_scroll_geometry_test {

constexpr double kPi = std::numbers::pi;

struct TurnCase {
    const char* name;
    platform::AffineTransform transform;
    float expected;
};

TEST(ImageScrollGeometry, TurnOfATransformAgainstTheIdentity)
{
    // The diagonal (1, 1) explains each row. A quarter turn sends it to (-1, 1), a shift moves
    // both of its ends alike and leaves k at 0, and the zero scale puts both ends on the origin,
    // where the FLT_MAX answer is turned into 0.
    const TurnCase cases[] = {
        { "identity gives a full turn, not 0", platform::AffineTransform::identity(), static_cast<float>(2 * kPi) },
        { "quarter turn", platform::AffineTransform::rotation(kPi / 2), static_cast<float>(kPi / 2) },
        { "quarter turn back", platform::AffineTransform::rotation(-kPi / 2), static_cast<float>(3 * kPi / 2) },
        { "half turn", platform::AffineTransform::rotation(kPi), static_cast<float>(kPi) },
        { "a shift alone does not turn", platform::AffineTransform::translation(40, -7), static_cast<float>(2 * kPi) },
        { "collapsed transform has no angle", platform::AffineTransform::scale(0, 0), 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance absorbs the single-precision result and the rounding in the rotation's
        // sine and cosine.
        EXPECT_NEAR(MPAffineTransformGetRotationAngle(c.transform), c.expected, 1e-5);
    }
}

TEST(ImageScrollGeometry, AngleBetweenVectors)
{
    const platform::Point o { 0, 0 };
    // FLT_MAX is a marker and not a computed value, so it is compared exactly.
    EXPECT_EQ(MPAngleBetweenVectors(o, o, o, { 1, 0 }), FLT_MAX) << "first vector of zero length";
    EXPECT_EQ(MPAngleBetweenVectors(o, { 0, 1 }, { 3, 3 }, { 3, 3 }), FLT_MAX) << "second vector of zero length";
    // From the y axis to the x axis and back: measured with x first.
    EXPECT_NEAR(MPAngleBetweenVectors(o, { 0, 1 }, o, { 1, 0 }), static_cast<float>(3 * kPi / 2), 1e-6);
    // With x first, atan2(1, 0) is π/2 and atan2(0, 1) is 0, so no wrap is needed.
    EXPECT_NEAR(MPAngleBetweenVectors(o, { 1, 0 }, o, { 0, 1 }), static_cast<float>(kPi / 2), 1e-6);
    // Both differences are (2, 3), so the two atan2 results cancel to exactly 0.
    EXPECT_EQ(MPAngleBetweenVectors({ 2, 2 }, { 4, 5 }, { 7, 1 }, { 9, 4 }), 0.0f) << "parallel vectors";
}

TEST(ImageScrollGeometry, TurnBetweenTwoTransforms)
{
    const auto quarter = platform::AffineTransform::rotation(kPi / 2);
    EXPECT_NEAR(MPAffineTransformGetRotationAngleBetween(quarter, quarter), static_cast<float>(2 * kPi), 1e-5);
    // The diagonals point at 135° and 225°, so k is a quarter turn and the result is the remaining
    // three quarters.
    EXPECT_NEAR(MPAffineTransformGetRotationAngleBetween(quarter, platform::AffineTransform::rotation(kPi)),
        static_cast<float>(3 * kPi / 2), 1e-5);
}

} // namespace image_scroll_geometry_test
