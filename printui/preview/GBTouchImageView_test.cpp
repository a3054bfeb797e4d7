// The touch image view: one finger moves the image, two fingers zoom it,
// the maximum scale springs back at the end of a gesture step, and every
// touch goes on to the next responder. Driven through the window's touches.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Window.h"
#include "printui/preview/GBTouchImageView.h"
#include "ui/MPPopoverContentViews.h"

namespace touch_image_view_test {

using platform::AffineTransform;
using platform::Point;
using platform::Rect;

// The image view's superview: records what reaches it.
class RecordingView : public platform::View {
public:
    using View::View;
    // These overrides do not call the base class, so touches stop here and can be counted. Holding
    // the touches in began also keeps their addresses valid for comparison later on.
    void touchesBegan(const platform::TouchSet& touches, const platform::Event&) override
    {
        for (auto& t : touches)
            began.push_back(t);
    }
    void touchesMoved(const platform::TouchSet& touches, const platform::Event&) override { moved += touches.size(); }
    void touchesEnded(const platform::TouchSet& touches, const platform::Event&) override { ended += touches.size(); }
    void touchesCancelled(const platform::TouchSet& touches, const platform::Event&) override { cancelled += touches.size(); }
    platform::TouchSet began;
    std::size_t moved { 0 }, ended { 0 }, cancelled { 0 };
};

// Window, holder and image view are nested so that touches sent to the window hit the image view
// and then travel on to the holder. The member initialisers run before the constructor body, so
// the views exist when they are joined.
struct Stage {
    Stage()
    {
        window->addSubview(holder);
        holder->addSubview(imageView);
        // Off by default, so without this line the gestures below would leave the transform alone.
        imageView->setAllowsTransformChangeOnTouches(true);
        window->layoutIfNeeded();
    }
    platform::WindowRef window = platform::makeView<platform::Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<RecordingView> holder = platform::makeView<RecordingView>(Rect { 0, 0, 320, 568 });
    // Centred at (160, 200): transforms act about that point.
    std::shared_ptr<GBTouchImageView> imageView = platform::makeView<GBTouchImageView>(Rect { 60, 100, 200, 200 });
    double time { 1 };
    // Each call gives a later time than the last, starting at 1.02, so the events of a test are in
    // order.
    double next() { return time += 0.02; }
};

// Compares with a tolerance, since the scales come out of square roots and divisions.
void expectTransform(const AffineTransform& actual, const AffineTransform& expected)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-9);
    EXPECT_NEAR(actual.b, expected.b, 1e-9);
    EXPECT_NEAR(actual.c, expected.c, 1e-9);
    EXPECT_NEAR(actual.d, expected.d, 1e-9);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-9);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-9);
}

TEST(GBTouchImageView, SetUpGivesTheDefaults)
{
    auto view = platform::makeView<GBTouchImageView>(Rect { 0, 0, 120, 80 });
    EXPECT_FALSE(view->allowsTransformChangeOnTouches());
    EXPECT_EQ(view->maxScaleFactor(), -1.0);
    EXPECT_TRUE(view->originalTransform().isIdentity());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_TRUE(view->isMultipleTouchEnabled());
    EXPECT_TRUE(view->isExclusiveTouch());
    // The overlay is looked up by its tag, so this also proves that setUp added it as a subview.
    auto overlay = view->viewWithTag(GBTouchImageView::kBrightnessOverlayTag);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->frame(), (Rect { 0, 0, 120, 80 }));
    EXPECT_EQ(overlay->autoresizingMask(), unsigned(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight));
    EXPECT_TRUE(overlay->isMultipleTouchEnabled());
}

TEST(GBTouchImageView, OneFingerMovesTheImageAndTheTouchesGoOn)
{
    Stage s;
    s.window->touchDown({ 100, 150 }, s.next(), 1);
    s.window->touchMove({ 120, 150 }, s.next(), 1);
    // 120 - 100 gives 20 across; the height did not change.
    expectTransform(s.imageView->transform(), AffineTransform::translation(20, 0));
    EXPECT_TRUE(s.imageView->originalTransform().isIdentity()) << "a move does not commit";
    s.window->touchMove({ 130, 140 }, s.next(), 1);
    s.window->touchUp({ 130, 140 }, s.next(), 1);
    // Measured from where the finger went down, not from the previous move: 130 - 100 = 30 and 140
    // - 150 = -10. Adding up the moves would give a different result.
    expectTransform(s.imageView->transform(), AffineTransform::translation(30, -10));
    expectTransform(s.imageView->originalTransform(), AffineTransform::translation(30, -10));
    // The lifted finger must leave the cache, or it would take part in the next gesture.
    EXPECT_EQ(s.imageView->cachedTouchCount(), 0u);
    EXPECT_EQ(s.holder->began.size(), 1u);
    EXPECT_EQ(s.holder->moved, 2u);
    EXPECT_EQ(s.holder->ended, 1u);
}

TEST(GBTouchImageView, MovingWhileChangesAreOffLeavesTheTransformButPassesTheTouchesOn)
{
    Stage s;
    s.imageView->setAllowsTransformChangeOnTouches(false);
    s.window->touchDown({ 100, 150 }, s.next(), 1);
    s.window->touchMove({ 150, 180 }, s.next(), 1);
    EXPECT_TRUE(s.imageView->transform().isIdentity());
    // Turned on mid-gesture: the whole movement since the finger went down counts.
    s.imageView->setAllowsTransformChangeOnTouches(true);
    s.window->touchMove({ 160, 180 }, s.next(), 1);
    // The begin point (100, 150) was cached although changes were off, so the movement is 160 -
    // 100 = 60 and 180 - 150 = 30.
    expectTransform(s.imageView->transform(), AffineTransform::translation(60, 30));
    s.window->touchUp({ 160, 180 }, s.next(), 1);
    EXPECT_EQ(s.holder->moved, 2u);
    EXPECT_EQ(s.holder->ended, 1u);
}

TEST(GBTouchImageView, TwoFingersZoomAndAddingOrLiftingAFingerNeverJumps)
{
    Stage s;
    s.window->touchDown({ 110, 200 }, s.next(), 1);
    s.window->touchMove({ 120, 200 }, s.next(), 1); // a pan of (10, 0)
    // The second finger landing commits the pan and moves the first finger's begin point to (120,
    // 200), so the distance at the start is 220 - 120 = 100.
    s.window->touchDown({ 220, 200 }, s.next(), 2); // 100 apart
    expectTransform(s.imageView->transform(), AffineTransform::translation(10, 0));
    s.window->touchMove({ 320, 200 }, s.next(), 2); // 200 apart: twice as large
    // The zoom by 200 / 100 = 2 also doubles the committed offset of 10.
    expectTransform(s.imageView->transform(), AffineTransform { 2, 0, 0, 2, 20, 0 });
    s.window->touchUp({ 320, 200 }, s.next(), 2);
    // Lifting commits exactly what the last move showed, so nothing jumps.
    expectTransform(s.imageView->transform(), AffineTransform { 2, 0, 0, 2, 20, 0 });
    // The remaining finger pans on from the committed look.
    s.window->touchMove({ 125, 205 }, s.next(), 1);
    // The first finger's begin point was taken again at (120, 200), so this move adds (5, 5) to
    // the offset of 20. It is not doubled by the zoom, because a step acts in the superview's
    // coordinates.
    expectTransform(s.imageView->transform(), AffineTransform { 2, 0, 0, 2, 25, 5 });
    s.window->touchUp({ 125, 205 }, s.next(), 1);
    expectTransform(s.imageView->originalTransform(), AffineTransform { 2, 0, 0, 2, 25, 5 });
}

TEST(GBTouchImageView, TheMaximumScaleSpringsBackWithThePanOffset)
{
    struct Case {
        double maxScale;
        AffineTransform expected;
    };
    // A pan of (20, 0), then a pinch to six times: the limit 4 takes 4/6 of
    // everything (the offset too); -1 sets no limit.
    for (const Case& c : { Case { 4.0, { 4, 0, 0, 4, 80, 0 } }, Case { -1.0, { 6, 0, 0, 6, 120, 0 } } }) {
        SCOPED_TRACE(c.maxScale);
        Stage s;
        s.imageView->setMaxScaleFactor(c.maxScale);
        s.window->touchDown({ 100, 200 }, s.next(), 1);
        s.window->touchMove({ 120, 200 }, s.next(), 1);
        // Lifting here commits the pan as a step of its own, so the pinch starts from an offset of
        // 20.
        s.window->touchUp({ 120, 200 }, s.next(), 1);
        s.window->touchDown({ 100, 200 }, s.next(), 1);
        s.window->touchDown({ 150, 200 }, s.next(), 2);
        s.window->touchMove({ 400, 200 }, s.next(), 2); // 50 → 300 apart
        // While the fingers move the limit is not applied, so both cases show the full 300 / 50 =
        // 6 and an offset of 20 * 6 = 120.
        expectTransform(s.imageView->transform(), { 6, 0, 0, 6, 120, 0 });
        s.window->touchUp({ 400, 200 }, s.next(), 2);
        // The lift applies the limit: with 4 the factor is 4 / 6, which takes the scale from 6 to
        // 4 and the offset from 120 to 80.
        expectTransform(s.imageView->transform(), c.expected);
        expectTransform(s.imageView->originalTransform(), c.expected);
        s.window->touchUp({ 100, 200 }, s.next(), 1);
    }
}

TEST(GBTouchImageView, OnlyTheTwoLowestAddressedFingersZoom)
{
    Stage s;
    const Point places[] = { { 100, 200 }, { 200, 200 }, { 150, 300 } };
    // One touch arrives per call, so began[id] is the finger with that id. The fingers have not
    // moved when the next one lands, so these commits leave the identity.
    for (int id = 0; id < 3; ++id)
        s.window->touchDown(places[id], s.next(), id);
    // The lines below index began up to 2, so the test must stop here if a touch is absent.
    ASSERT_EQ(s.holder->began.size(), 3u);
    // Which finger is which in address order.
    std::vector<int> order { 0, 1, 2 };
    // Where the touches are allocated is not known beforehand, so the test works out the order
    // rather than assuming that ids and addresses agree.
    std::sort(order.begin(), order.end(), [&](int x, int y) { return s.holder->began[x].get() < s.holder->began[y].get(); });
    EXPECT_EQ(UITouch_GBSorting::gb_compareByAddress(*s.holder->began[order[0]], *s.holder->began[order[1]]), -1);
    EXPECT_EQ(UITouch_GBSorting::gb_compareByAddress(*s.holder->began[order[2]], *s.holder->began[order[1]]), 1);
    EXPECT_EQ(UITouch_GBSorting::gb_compareByAddress(*s.holder->began[order[2]], *s.holder->began[order[2]]), 0);

    const int third = order[2];
    s.window->touchMove({ places[third].x + 90, places[third].y + 40 }, s.next(), third);
    // The two fingers that count have not moved, so their distance ratio is 1 however far the
    // third one goes.
    expectTransform(s.imageView->transform(), AffineTransform::identity());

    // Moving one of the two counting fingers away from the other doubles their distance.
    const Point fixed = places[order[0]], moving = places[order[1]];
    // Goes twice the way from the fixed finger: with fixed (100, 200) and moving (200, 200) the
    // target is (300, 200), and the distance grows from 100 to 200.
    const Point doubled { fixed.x + 2 * (moving.x - fixed.x), fixed.y + 2 * (moving.y - fixed.y) };
    s.window->touchMove(doubled, s.next(), order[1]);
    expectTransform(s.imageView->transform(), AffineTransform::scale(2, 2));
    for (int id = 0; id < 3; ++id)
        s.window->touchUp(places[id], s.next(), id);
}

TEST(GBTouchImageView, CancelledTouchesCommitAndGoOnAsEndedThenCancelled)
{
    Stage s;
    s.window->touchDown({ 100, 150 }, s.next(), 1);
    s.window->touchMove({ 140, 150 }, s.next(), 1);
    s.window->cancelTouches(s.next());
    // A cancel keeps the movement rather than undoing it: 140 - 100 = 40 is committed.
    expectTransform(s.imageView->originalTransform(), AffineTransform::translation(40, 0));
    // One finger is counted once as ended and once as cancelled, since touchesCancelled goes
    // through the ending path first.
    EXPECT_EQ(s.holder->ended, 1u);
    EXPECT_EQ(s.holder->cancelled, 1u);
    EXPECT_EQ(s.imageView->cachedTouchCount(), 0u);
}

TEST(GBTouchImageView, ResizingKeepsThePanInProportion)
{
    auto view = platform::makeView<GBTouchImageView>(Rect {});
    // The first frame on zero bounds keeps the transform as it is.
    view->setTransform(AffineTransform::translation(10, 20));
    view->setFrame({ 0, 0, 200, 100 });
    expectTransform(view->transform(), AffineTransform::translation(10, 20));
    view->setFrame({ 0, 0, 400, 100 });
    // The width doubles, so the 10 across becomes 20; the height stays at 100, so the 20 down is
    // kept.
    expectTransform(view->transform(), AffineTransform::translation(20, 20));
    expectTransform(view->originalTransform(), AffineTransform::translation(20, 20));
    // Bounds and centre follow the frame alone. If the pan were in force while the frame is set,
    // it could leak into them.
    EXPECT_EQ(view->bounds().size, (platform::Size { 400, 100 }));
    EXPECT_EQ(view->center(), (Point { 200, 50 }));
    // The overlay is not resized by setFrame itself; its flexible width and height make it follow.
    EXPECT_EQ(view->viewWithTag(GBTouchImageView::kBrightnessOverlayTag)->frame().size, (platform::Size { 400, 100 }));
}

TEST(GBTouchImageView, TheFilterTintsAndReplaces)
{
    auto shown = platform::Image::blank(4, 4);
    auto replacement = platform::Image::blank(8, 8);
    auto view = platform::makeView<GBTouchImageView>(shown);
    auto overlay = view->viewWithTag(GBTouchImageView::kBrightnessOverlayTag);
    view->setImageFilter(std::make_shared<GBImageFilter>(GBImageFilter { platform::Color(1, 1, 1, 0.3), replacement }));
    EXPECT_EQ(view->image(), replacement);
    ASSERT_TRUE(overlay->backgroundColor());
    EXPECT_EQ(overlay->backgroundColor()->alpha(), 0.3);
    // Puts the first image back, so that the next filter can be seen to leave it alone.
    view->setImage(shown);
    // Without a brightness: a clear overlay; without an image: the shown one stays.
    view->setImageFilter(std::make_shared<GBImageFilter>());
    EXPECT_EQ(view->image(), shown);
    ASSERT_TRUE(overlay->backgroundColor());
    EXPECT_TRUE(overlay->backgroundColor()->isClear());
}

} // namespace touch_image_view_test
