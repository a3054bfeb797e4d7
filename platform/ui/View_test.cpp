/*
 * Builds small view trees in memory and checks tree edits, coordinates, hit testing, gestures,
 * animation, teardown and scrolling against worked numbers. Touches enter through the window as
 * points with a time passed in by hand, so the gesture tests need no sleeping: a tick with a later
 * time stands for waiting, and times must grow within a test. Views are held by shared pointers
 * while the links up to parent and window are compared as raw ones, which is why one test lets a
 * window die before its views. The deferred call scheduler is set on the class, not on a view, so
 * the test that installs one removes it again.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using namespace platform;

// Subview lists run back to front: index 0 is the rearmost view and the last entry is on top.
TEST(View, TreeOperationsAndTags)
{
    auto root = makeView<View>(Rect { 0, 0, 100, 100 });
    auto a = makeView<View>(), b = makeView<View>(), c = makeView<View>();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);
    EXPECT_EQ(root->subviews(), (std::vector<ViewRef> { c, a, b }));
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(root->subviews().back(), c);
    root->sendSubviewToBack(b.get());
    EXPECT_EQ(root->subviews().front(), b);
    // The view is already a child here, so inserting it moves it and must not list it twice: b, a,
    // c becomes b, c, a.
    root->insertSubviewAbove(a, c.get());
    EXPECT_EQ(root->subviews(), (std::vector<ViewRef> { b, c, a }));
    // Moving a view to another parent takes it from the first.
    auto other = makeView<View>();
    other->addSubview(a);
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(a->superview(), other.get());
    // A view cannot contain its own ancestor.
    a->addSubview(other);
    // The call before this must leave the tree as it was. Accepting it would close a loop of
    // superviews, and any walk up to the window would then never end.
    EXPECT_EQ(other->superview(), nullptr);
    c->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), c);
    EXPECT_EQ(root->viewWithTag(8), nullptr);
}

// A null target means window coordinates. A child's point goes up one level by adding the parent's
// frame origin and taking away its bounds origin, which is how scrolling shifts content without
// touching any child's frame.
TEST(View, FrameBoundsCentreAndConversion)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto scroll = makeView<View>(Rect { 10, 20, 200, 200 });
    auto inner = makeView<View>(Rect { 5, 5, 50, 50 });
    window->addSubview(scroll);
    scroll->addSubview(inner);
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, nullptr), (Point { 15, 25 }));
    scroll->setBounds({ 0, 100, 200, 200 }); // scrolled down 100
    // Down the y axis: 5 in the inner view's frame, plus 20 for the parent's frame, minus the 100
    // scrolled, gives -75. The next line runs the same sum backwards: 25 - 20 + 100 - 5 = 100.
    EXPECT_EQ(inner->convertPointTo({ 0, 0 }, window.get()), (Point { 15, -75 }));
    EXPECT_EQ(window->convertPointTo({ 15, 25 }, inner.get()), (Point { 0, 100 }));
    // The target is the direct parent, whose own bounds origin plays no part, so the scrolled 100
    // does not show.
    EXPECT_EQ(inner->convertRectTo(inner->bounds(), scroll.get()), Rect(5, 5, 50, 50));

    inner->setCenter({ 100, 100 });
    EXPECT_EQ(inner->frame(), Rect(75, 75, 50, 50));
    // The transform works about the centre, which stays at (100, 100): the frame doubles to 100 by
    // 100 and its origin moves from 75 to 50, while the bounds keep the size before scaling. The
    // inner corner is 25 from the centre, so it lands at 100 - 2 * 25 = 50.
    inner->setTransform(AffineTransform::scale(2, 2));
    EXPECT_EQ(inner->frame(), Rect(50, 50, 100, 100));
    EXPECT_EQ(inner->bounds().size, (Size { 50, 50 }));
    auto p = inner->convertPointTo({ 0, 0 }, scroll.get());
    EXPECT_NEAR(p.x, 50, 1e-9);
}

// The front view is asked first, and one that cannot take touches is passed over in favour of what
// lies behind it. Turning interaction off on a parent takes its whole subtree out, leaving the
// window itself, and a point outside the window finds nothing.
TEST(View, HitTestingSkipsHiddenAndNonInteractiveViews)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto back = makeView<View>(Rect { 0, 0, 320, 568 });
    auto button = makeView<Button>(Rect { 10, 10, 100, 44 });
    auto label = makeView<Label>(Rect { 10, 10, 100, 44 }); // on top, not interactive
    window->addSubview(back);
    back->addSubview(button);
    back->addSubview(label);
    EXPECT_EQ(window->hitTest({ 20, 20 }, nullptr), button);
    button->setHidden(true);
    EXPECT_EQ(window->hitTest({ 20, 20 }, nullptr), back);
    back->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({ 20, 20 }, nullptr), window);
    EXPECT_EQ(window->hitTest({ 400, 20 }, nullptr), nullptr);
}

TEST(View, TouchesReachControlsAndRecognisers)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto container = makeView<View>(Rect { 0, 0, 320, 568 });
    auto button = makeView<Button>(Rect { 10, 10, 100, 44 });
    window->addSubview(container);
    container->addSubview(button);
    int taps = 0, doubleTaps = 0, presses = 0;
    button->addAction([&](Control&) { ++presses; }, ControlEventTouchUpInside);
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            ++taps;
    });
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            ++doubleTaps;
    });
    twice->setNumberOfTapsRequired(2);
    // Without this link the first tap of a double tap would already count as a single one. The
    // price is that a real single tap is reported late, from a tick and not from the touch.
    single->requireToFail(twice);
    container->addGestureRecognizer(single);
    container->addGestureRecognizer(twice);

    window->tap({ 20, 20 }, 1.0); // on the button: the button keeps it
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 0);
    // A double tap: the single tap waits for the double to fail, which it
    // does not.
    window->tap({ 200, 300 }, 2.0);
    EXPECT_EQ(taps, 0);
    window->tap({ 200, 300 }, 2.2); // second tap within the interval
    window->tick(3.0);
    EXPECT_EQ(doubleTaps, 1);
    EXPECT_EQ(taps, 0);
    // A single tap fires once the pause for a second tap is over.
    window->tap({ 200, 300 }, 4.0);
    // No touch comes to settle the wait, so time has to: 0.5 after the tap the double tap has
    // failed, which releases the single one. The 0.2 between the taps above was short enough to
    // count as a double.
    window->tick(4.5);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(doubleTaps, 1);

    // Dragging off the button and letting go outside is not a press.
    window->touchDown({ 20, 20 }, 5.0);
    window->touchMove({ 250, 400 }, 5.1);
    window->touchUp({ 250, 400 }, 5.2);
    EXPECT_EQ(presses, 1);
}

TEST(View, PanLongPressAndSwipe)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto area = makeView<View>(Rect { 0, 0, 320, 568 });
    window->addSubview(area);
    std::vector<GestureState> panStates;
    Point translation;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        panStates.push_back(g.state());
        translation = static_cast<PanGestureRecognizer&>(g).translationInView(area.get());
    });
    area->addGestureRecognizer(pan);
    window->touchDown({ 100, 100 }, 1.0);
    window->touchMove({ 105, 100 }, 1.05);
    window->touchMove({ 140, 130 }, 1.1);
    window->touchMove({ 150, 140 }, 1.15);
    window->touchUp({ 150, 140 }, 1.2);
    // The touch down and the first move of 5 points report nothing, being too small to tell a pan
    // from an unsteady tap. The move to (140, 130) begins the pan, the next changes it and the
    // release ends it.
    EXPECT_EQ(panStates, (std::vector<GestureState> { GestureState::Began, GestureState::Changed, GestureState::Ended }));
    // Measured from where the finger went down, not from where the pan was recognised: (150 - 100,
    // 140 - 100).
    EXPECT_EQ(translation, (Point { 50, 40 }));
    // Each recogniser is taken off before the next part, so that it does not compete for the
    // touches that follow.
    area->removeGestureRecognizer(pan.get());

    bool pressed = false;
    auto longPress = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began)
            pressed = true;
    });
    area->addGestureRecognizer(longPress);
    window->touchDown({ 50, 50 }, 10.0);
    // A resting finger sends no events, so only a tick can complete a long press: 0.3 after the
    // touch is too soon, 0.6 is enough.
    window->tick(10.3);
    EXPECT_FALSE(pressed);
    window->tick(10.6);
    EXPECT_TRUE(pressed);
    window->touchUp({ 50, 50 }, 10.7);
    area->removeGestureRecognizer(longPress.get());

    int swipes = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++swipes; });
    swipe->setDirection(SwipeLeft);
    area->addGestureRecognizer(swipe);
    // Both strokes cover 150 points in 0.2 with a drift of 5 down, so they differ in direction
    // alone and just the leftward one may count.
    window->touchDown({ 250, 200 }, 20.0);
    window->touchMove({ 150, 205 }, 20.1);
    window->touchUp({ 100, 205 }, 20.2);
    window->touchDown({ 100, 200 }, 21.0);
    window->touchUp({ 250, 205 }, 21.2); // the other way
    EXPECT_EQ(swipes, 1);
}

TEST(View, AnimationsMoveWhatIsDrawnNotTheModel)
{
    // A scheduler that holds the calls, as a window host's run loop would.
    std::vector<std::function<void()>> later;
    View::setDeferredCallScheduler([&](double, std::function<void()> call) { later.push_back(std::move(call)); });
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    window->makeKeyAndVisible();
    auto box = makeView<View>(Rect { 0, 0, 20, 20 });
    window->addSubview(box);
    bool finished = false;
    View::animate(10, [&] { box->setCenter({ 200, 300 }); }, [&](bool) { finished = true; });
    EXPECT_EQ(box->center(), (Point { 200, 300 })); // the model moved at once
    PresentationState shown = Animator::shared().presentation(*box);
    // The box started with its centre at x 10 and has 10 seconds to reach 200, so the time this
    // test takes moves it far less than the tolerance of 1.
    EXPECT_NEAR(shown.center.x, 10, 1); // the screen has barely started
    EXPECT_TRUE(Animator::shared().isAnimating());
    EXPECT_FALSE(finished);
    // One call is waiting, the one that completes the animation. Running it by hand finishes the
    // animation without the 10 seconds passing; the assertion stops the test before front() is
    // used on an empty list.
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    EXPECT_TRUE(finished);
    // The scheduler refers to the local list, so it must be gone before this test returns.
    View::setDeferredCallScheduler({});
    box->removeFromSuperview();
    box.reset();
    EXPECT_FALSE(Animator::shared().tick()); // a view that is gone stops animating
}

// The label and the recogniser are held outside the block, the container only inside it. Taking
// the container out and adding it again checks that the label's link follows its ancestor both
// ways before the window dies; a link left behind would then point at freed memory.
TEST(View, SubviewsOutlivingTheirWindowForgetIt)
{
    auto label = makeView<Label>();
    auto tap = std::make_shared<TapGestureRecognizer>();
    {
        auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
        auto container = makeView<View>();
        container->addGestureRecognizer(tap);
        window->addSubview(container);
        container->addSubview(label);
        EXPECT_EQ(label->window(), window.get());
        container->removeFromSuperview();
        window->addSubview(container);
    }
    EXPECT_EQ(label->window(), nullptr);
    EXPECT_EQ(label->superview(), nullptr);
    EXPECT_EQ(tap->view(), nullptr);
}

TEST(View, ScrollViewPagesZoomsAndTakesTheWheel)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto pages = makeView<ScrollView>(Rect { 0, 0, 320, 200 });
    pages->setContentSize({ 960, 200 });
    pages->setPagingEnabled(true);
    window->addSubview(pages);
    // A short drag to the left still turns the page.
    window->touchDown({ 200, 100 }, 1.0);
    window->touchMove({ 180, 100 }, 1.05);
    window->touchMove({ 130, 100 }, 1.1);
    window->touchUp({ 130, 100 }, 1.15);
    // The drag covers 70 of the 320 points of a page, less than half, so going to the nearest page
    // would have fallen back to 0.
    EXPECT_EQ(pages->contentOffset(), (Point { 320, 0 }));
    // The wheel over it turns one page at a time, never past the end.
    window->scrollWheel({ 100, 100 }, 40, 0);
    window->scrollWheel({ 100, 100 }, 40, 0);
    // The last offset is content width less view width, 960 - 320 = 640. The first turn of the
    // wheel reaches it from 320 and the second has nowhere to go.
    EXPECT_EQ(pages->contentOffset(), (Point { 640, 0 }));

    auto photo = makeView<ScrollView>(Rect { 0, 200, 320, 368 });
    auto image = makeView<View>(Rect { 0, 0, 320, 368 });
    photo->addSubview(image);
    photo->setContentSize({ 320, 368 });
    photo->setMinimumZoomScale(1);
    photo->setMaximumZoomScale(4);
    // The scroll view asks its delegate which view to scale; the content size then follows the
    // zoom, 320 by 368 becoming 640 by 736 at a scale of 2.
    struct Zoom : ScrollViewDelegate {
        std::shared_ptr<View> target;
        std::shared_ptr<View> viewForZooming(ScrollView&) override { return target; }
    };
    auto zoom = std::make_shared<Zoom>();
    zoom->target = image;
    photo->setDelegate(zoom);
    window->addSubview(photo);
    photo->setZoomScale(2);
    EXPECT_EQ(photo->contentSize(), (Size { 640, 736 }));
    EXPECT_EQ(image->frame(), Rect(0, 0, 640, 736));
    photo->setZoomScale(9); // clamped
    EXPECT_EQ(photo->zoomScale(), 4);
    // Ctrl and the wheel pinch the view under the pointer.
    photo->setZoomScale(1);
    // The point is inside the photo's frame, which starts at y 200, so the pages above are not
    // pinched. Factors multiply the current scale: 1 * 1.5, then * 1 for the closing call.
    window->pinchWheel({ 160, 300 }, 1.5, false);
    window->pinchWheel({ 160, 300 }, 1, true);
    EXPECT_NEAR(photo->zoomScale(), 1.5, 1e-9);
}
