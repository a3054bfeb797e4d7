/*
 * Checks how the popover's content background divides its height among three stacked parts, and
 * how a touch view decides whether a point belongs to it. The layout cases register pictures of
 * known height and read the frames back; the touch cases swap data sources on one view.
 */
#include <gtest/gtest.h>

#include "ui/MPPopoverContentViews.h"
#include "ui/testing/UITestImages.h"

namespace popover_content_views_test {

using namespace platform;

// Accepts the upper half of the 100-point test view, so a point inside the bounds can still be
// refused.
class Picky : public IMPTouchEventViewDataSource {
public:
    bool implementsShouldViewHandleEvent() const override { return true; }
    bool shouldViewHandleEvent(MPTouchEventView&, const Event*, Point point) override { return point.y < 50; }
};


// The top takes its picture's 12 points, the bottom the centre picture's 8, and the centre the
// remaining 100 - 12 - 8 = 80.
TEST(PopoverContentBackground, ThreePartsStackAndTheBottomUsesTheCentrePicture)
{
    ui_testing::TestImages images;
    images.add("PopoverArea_Top", 30, 12);
    images.add("PopoverArea_Center", 30, 8);
    auto view = MPPopoverContentBackgroundView::create({ 0, 0, 200, 100 });
    view->layoutSubviews();
    EXPECT_EQ(view->topBackgroundView().frame(), Rect(0, 0, 200, 12));
    EXPECT_EQ(view->centerBackgroundView().frame(), Rect(0, 12, 200, 80));
    EXPECT_EQ(view->bottomBackgroundView().frame(), Rect(0, 92, 200, 8));
    EXPECT_TRUE(view->centerBackgroundView().backgroundColor());
    ASSERT_EQ(view->subviews().size(), 3u);
}

// Without pictures the top and bottom take no height, which leaves the centre all 100 points.
TEST(PopoverContentBackground, MissingPicturesStillLayOut)
{
    ui_testing::TestImages none;
    auto view = MPPopoverContentBackgroundView::create({ 0, 0, 200, 100 });
    view->layoutSubviews();
    EXPECT_EQ(view->centerBackgroundView().frame(), Rect(0, 0, 200, 100));
}

TEST(TouchEventView, AsksTheDataSourceOnlyWhenItAnswers)
{
    auto view = makeView<MPTouchEventView>(Rect { 0, 0, 100, 100 });
    EXPECT_TRUE(view->pointInside({ 10, 80 }, nullptr));
    // The base class used as it is leaves the decision to the bounds, so y = 80 still counts as
    // inside.
    auto plain = std::make_shared<IMPTouchEventViewDataSource>();
    view->setDataSource(plain);
    EXPECT_TRUE(view->pointInside({ 10, 80 }, nullptr));
    auto picky = std::make_shared<Picky>();
    view->setDataSource(picky);
    EXPECT_TRUE(view->pointInside({ 10, 20 }, nullptr));
    EXPECT_FALSE(view->pointInside({ 10, 80 }, nullptr));
    EXPECT_FALSE(view->pointInside({ 150, 20 }, nullptr)); // outside the bounds
}

} // namespace popover_content_views_test
