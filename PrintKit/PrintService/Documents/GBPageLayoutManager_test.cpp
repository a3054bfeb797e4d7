// Fitting an image rectangle into a media box.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Documents/GBPageLayoutManager.h"

namespace gb_page_layout_manager_test {

// One layout to check: the box, the image, the mode, then the scale and offsets expected from
// them.
struct LayoutCase {
    platform::Rect media;
    platform::Rect image;
    bool preserve;
    double scale;
    double tx, ty;
};

class PageLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(PageLayout, ScaleAndCentring)
{
    const LayoutCase c = GetParam();
    auto layout = GBPageLayoutManager::initWithMediaBox(c.media);
    // Checked before the mode is set, so this pins the default of a new layout manager.
    EXPECT_TRUE(layout->fillPaper());
    layout->setPreserveEntireImage(c.preserve);
    EXPECT_EQ(layout->fillEntirePaper(), !c.preserve);
    EXPECT_NEAR(layout->imageScaleForImageRect(c.image), c.scale, 1e-9);
    platform::AffineTransform t = layout->transformForImageRect(c.image);
    EXPECT_NEAR(t.a, c.scale, 1e-9);
    EXPECT_NEAR(t.d, c.scale, 1e-9);
    EXPECT_EQ(t.b, 0);
    EXPECT_EQ(t.c, 0);
    // The offsets pass through 32-bit floats, hence a looser tolerance than for the scale.
    EXPECT_NEAR(t.tx, c.tx, 1e-3);
    EXPECT_NEAR(t.ty, c.ty, 1e-3);
}

// In the first case the scaled width is 1000 * 1.584 = 1584, so tx = 306 - 792 = -486 and the
// excess hangs over both sides. In the last, the box's centre is (60, 70) and the scaled image 100
// x 100, which gives (10, 20).
INSTANTIATE_TEST_SUITE_P(Cases, PageLayout,
    ::testing::Values(
        // Letter and a 2:1 image: fill takes 792 / 500, preserve 612 / 1000.
        LayoutCase { { 0, 0, 612, 792 }, { 0, 0, 1000, 500 }, false, 1.584, 306 - 792, 0 },
        LayoutCase { { 0, 0, 612, 792 }, { 0, 0, 1000, 500 }, true, 0.612, 0, 243 },
        // Fractions are cut: 100.9 x 50.5 counts as 100 x 50.
        LayoutCase { { 0, 0, 200, 200 }, { 0, 0, 100.9, 50.5 }, false, 4, -100, 0 },
        LayoutCase { { 0, 0, 200, 200 }, { 0, 0, 100.9, 50.5 }, true, 2, 0, 50 },
        // The image's origin is not used; the box's is.
        LayoutCase { { 10, 20, 100, 100 }, { 500, 500, 50, 50 }, false, 2, 10, 20 }));

TEST(GBPageLayoutManager, AnEmptyImageRectangleHasNothingToLayOut)
{
    auto layout = GBPageLayoutManager::initWithMediaBox({ 0, 0, 612, 792 });
    // A width of 0.5 is cut to 0, so the scale is 0 instead of a division by zero, even though the
    // height is usable.
    EXPECT_EQ(layout->imageScaleForImageRect({ 0, 0, 0.5, 100 }), 0);
    EXPECT_EQ(layout->transformForImageRect({ 0, 0, 0, 0 }).a, 0);
}

} // namespace gb_page_layout_manager_test
