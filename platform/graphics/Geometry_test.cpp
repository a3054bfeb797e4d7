/*
 * Checks rectangle and transform arithmetic on small cases worked by hand, with a tolerance where
 * rounding enters.
 */
#include "platform/graphics/Geometry.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace platform;

TEST(Geometry, RectangleOperations)
{
    Rect a(0, 0, 100, 50), b(50, 25, 100, 50);
    EXPECT_EQ(a.intersection(b), Rect(50, 25, 50, 25));
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 150, 75));
    EXPECT_TRUE(a.intersection(Rect(200, 200, 1, 1)).isEmpty());
    EXPECT_EQ(Rect(0.5, 0.2, 10, 10).integral(), Rect(0, 0, 11, 11));
    EXPECT_TRUE(a.contains(Point { 0, 0 }));
    EXPECT_FALSE(a.contains(Point { 100, 0 }));
    EXPECT_EQ(a.inset({ 1, 2, 3, 4 }), Rect(2, 1, 94, 46));
}

TEST(Geometry, TransformsComposeAndInvert)
{
    AffineTransform t = AffineTransform::translation(10, 20).concat(AffineTransform::scale(2, 3));
    // Shift first, then scale: (1 + 10) * 2 = 22 and (1 + 20) * 3 = 63.
    Point p = t.apply(Point { 1, 1 });
    EXPECT_DOUBLE_EQ(p.x, 22);
    EXPECT_DOUBLE_EQ(p.y, 63);
    Point back = t.inverted().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    // A quarter turn swaps the sides; the computed cosine is not quite zero, hence the tolerance.
    Rect r = AffineTransform::rotation(std::numbers::pi / 2).apply(Rect(0, 0, 10, 20));
    EXPECT_NEAR(r.width(), 20, 1e-9);
    EXPECT_NEAR(r.height(), 10, 1e-9);
}
