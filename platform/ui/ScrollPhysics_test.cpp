/*
 * Drives a ScrollView with timed touches and checks where it comes to rest and what it tells its
 * delegate. ScrollScreen supplies the window and the finger, and Listener records the calls and
 * offsets. Touch times are made-up numbers passed with each touch, while glides and springs run on
 * the real run loop, so tests wait with settle or spinUntil before reading a final offset.
 * HostScheduler is needed where animated scrolls should take time; without it they finish at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;
using platform::testing::spinUntil;

namespace scroll_physics_test {

// Writes down what the scroll view tells, in order; repeated did-scrolls
// count once.
struct Listener : ScrollViewDelegate {
    std::vector<std::string> log;
    std::vector<Point> scrolled;
    Point velocity;
    Point target;
    // When set, this overrides the resting place the scroll view proposes.
    std::optional<Point> replaceTarget;
    // Lets a test act at the moment of release, after the call has been logged.
    std::function<void(ScrollView&)> onEndDragging;
    bool finished = false;

    void note(const std::string& what)
    {
        // The number of scroll steps depends on timing, so a run of them is folded into one entry
        // and logs can be compared exactly. The offsets in `scrolled` are not folded.
        if (what == "didScroll" && !log.empty() && log.back() == what)
            return;
        log.push_back(what);
    }
    void scrollViewWillBeginDragging(ScrollView&) override { note("willBeginDragging"); }
    void scrollViewDidScroll(ScrollView& s) override
    {
        note("didScroll");
        scrolled.push_back(s.contentOffset());
    }
    void scrollViewWillEndDragging(ScrollView&, Point v, Point& t) override
    {
        note("willEndDragging");
        velocity = v;
        // The proposal is saved before it is replaced, so `target` holds what the scroll view
        // worked out, not the test's choice.
        target = t;
        if (replaceTarget)
            t = *replaceTarget;
    }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override
    {
        note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
        if (onEndDragging)
            onEndDragging(s);
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { note("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override
    {
        note("didEndDecelerating");
        finished = true;
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override
    {
        note("didEndScrollingAnimation");
        finished = true;
    }
};

// A phone-sized window filled by one scroll view with content of the given height. The view is 568
// points tall, so content of 2000 can scroll to 1432.
struct ScrollScreen {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<ScrollView> scroll = makeView<ScrollView>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    explicit ScrollScreen(double contentHeight)
    {
        scroll->setContentSize({ 320, contentHeight });
        scroll->setDelegate(listener);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
    }
    // A finger from `from` to `to` in `steps` moves 10 ms apart; `still`
    // holds it at the end a moment before lifting (no speed left).
    void drag(Point from, Point to, int steps, bool still, bool lift = true)
    {
        double t = m_time;
        window->touchDown(from, t);
        // Places the finger in equal steps along the line: from 500 to 200 in 3 steps it passes
        // 400 and 300. Each move adds 10 ms, so the last two moves fix the speed at release.
        for (int i = 1; i <= steps; ++i)
            window->touchMove({ from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps }, t += 0.01);
        // A repeat of the last point 100 ms later, which leaves no recent movement to make a fling
        // from.
        if (still)
            window->touchMove(to, t += 0.1);
        if (lift)
            window->touchUp(to, t += 0.005);
        // Leaves a second before the next touch, so gestures in one test do not run together.
        m_time = t + 1;
    }
    void lift(Point at) { window->touchUp(at, m_time += 0.01); }
    // Waits until neither a finger nor a glide moves the view; false means it did not come to rest
    // in time.
    bool settle() { return spinUntil([&] { return !scroll->isDecelerating() && !scroll->isDragging(); }); }

private:
    double m_time = 100;
};

// The distance a release at `speed` glides at deceleration `rate` (the
// share of speed kept each millisecond): the integral of speed × rate^ms.
double glideDistance(double speed, double rate) { return speed / (-1000 * std::log(rate)); }

// Runs completions and animated scrolls on the main run loop, as the window host does.
struct HostScheduler {
    HostScheduler()
    {
        // The scheduler is shared by all views, so it changes how later code in the process
        // behaves until the destructor clears it. Negative delays are raised to zero.
        View::setDeferredCallScheduler([](double delay, std::function<void()> call) {
            RunLoop::main()->performAfterDelay(std::max(0.0, delay), nullptr, std::move(call));
        });
    }
    ~HostScheduler() { View::setDeferredCallScheduler({}); }
};


// Runs the same pull with and without stretching. Content shorter than the view stays put unless
// it is told to bounce, and long content stays put once bouncing is off. In each case the offset
// must be back at 0 after the release.
TEST(ScrollPhysics, DragPastTheTopStretchesLessThanTheFingerAndSpringsBack)
{
    struct Case {
        const char* name;
        bool bounces;
        bool alwaysBounceVertical;
        double contentHeight;
        bool stretches;
    } cases[] = {
        { "long content", true, false, 2000, true },
        { "bouncing off", false, false, 2000, false },
        { "short content", true, false, 300, false },
        { "short content that always bounces", true, true, 300, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollScreen s(c.contentHeight);
        s.scroll->setBounces(c.bounces);
        s.scroll->setAlwaysBounceVertical(c.alwaysBounceVertical);
        s.window->touchDown({ 160, 100 }, 1.0);
        double previous = 0;
        // The finger's total distance from its starting point, not a step. The touch time grows
        // with it: a pull of 120 comes at 1.12.
        for (double pull : { 40.0, 120.0, 240.0, 480.0 }) {
            s.window->touchMove({ 160, 100 + pull }, 1.0 + pull / 1000);
            double y = s.scroll->contentOffset().y;
            if (c.stretches) {
                EXPECT_LT(y, previous) << pull; // further with the finger...
                EXPECT_GT(y, -pull) << pull; // ...but less than it
                EXPECT_GT(y, -568) << pull; // and never a whole view
            } else {
                EXPECT_EQ(y, 0) << pull;
            }
            // The next, longer pull must go beyond this offset, so the stretch may weaken but must
            // not stop.
            previous = y;
        }
        // The finger is already at 580 after the pull of 480, so this move only lets time pass and
        // the release carries no speed.
        s.window->touchMove({ 160, 580 }, 2.0);
        s.window->touchUp({ 160, 580 }, 2.01);
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.scroll->contentOffset(), (Point { 0, 0 }));
    }
}

TEST(ScrollPhysics, APullHeldBelowTheTopSpringsBackToTheInsetTheDelegateSetsOnRelease)
{
    // What a pull-to-refresh list does: released beyond its 52-point
    // header, it shows the header by an inset and the list rests below it.
    ScrollScreen s(2000);
    // The inset is set inside the release callback, after the proposed target was recorded as 0.
    // The spring must therefore take the new edge at -52 as its goal and not the one known when
    // the finger lifted.
    s.listener->onEndDragging = [](ScrollView& scroll) {
        if (scroll.contentOffset().y <= -52)
            View::animate(0.3, [&] { scroll.setContentInset({ 52, 0, 0, 0 }); });
    };
    // The pull is 180 points and stretches the list by less than that, but it must pass 52 or the
    // callback would leave the inset alone.
    s.drag({ 160, 100 }, { 160, 280 }, 6, true);
    ASSERT_EQ(s.listener->target.y, 0); // at rest where the edge was when released
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.scroll->contentOffset().y, -52);
    // Even a release without speed is reported as decelerating, because the view still has to
    // spring back.
    EXPECT_EQ(s.listener->log, (std::vector<std::string> { "willBeginDragging", "didScroll", "willEndDragging",
                                   "didEndDragging(decelerate)", "willBeginDecelerating", "didScroll", "didEndDecelerating" }));
    // The refresh ends: the inset goes, and the list at rest follows it.
    View::animate(0.3, [&] { s.scroll->setContentInset({}); });
    EXPECT_EQ(s.scroll->contentOffset().y, 0);
}

TEST(ScrollPhysics, AFlingGlidesAsFarAsTheDecelerationRateCarriesIt)
{
    ScrollScreen s(20000);
    s.scroll->setDecelerationRate(kScrollViewDecelerationRateFast);
    // 100 points in the last 10 ms: 10,000 points per second upwards.
    s.drag({ 160, 500 }, { 160, 200 }, 3, false);
    // The finger moved up by 300 points within the content, so the offset follows it one to one.
    const double released = 300;
    EXPECT_NEAR(s.listener->velocity.x, 0, 1e-9);
    EXPECT_NEAR(s.listener->velocity.y, 10000, 1e-6);
    // The glide adds the distance worked out from speed and rate to the offset at release. Content
    // of 20000 keeps the end far out of reach, so nothing cuts the glide short.
    const double expected = released + glideDistance(10000, kScrollViewDecelerationRateFast);
    EXPECT_NEAR(s.listener->target.y, expected, 0.01);
    EXPECT_TRUE(s.scroll->isDecelerating());
    EXPECT_LT(s.scroll->contentOffset().y, expected); // still on its way
    ASSERT_TRUE(s.settle());
    // Looser than the check of the target, since the glide stops once it has become slow enough.
    EXPECT_NEAR(s.scroll->contentOffset().y, expected, 0.5);
    EXPECT_EQ(s.listener->log, (std::vector<std::string> { "willBeginDragging", "didScroll", "willEndDragging",
                                   "didEndDragging(decelerate)", "willBeginDecelerating", "didScroll", "didEndDecelerating" }));
    // The glide only slows down: every step goes on the same way, by less.
    const auto& seen = s.listener->scrolled;
    // The first offsets belong to the drag, so the check starts later. Writing i + 1 < size()
    // stays correct for an empty list, where size() - 1 would wrap round.
    for (std::size_t i = 4; i + 1 < seen.size(); ++i)
        EXPECT_GE(seen[i + 1].y, seen[i].y);
}

TEST(ScrollPhysics, AFlingIntoTheEndBouncesOnlyWhenTheViewBounces)
{
    for (bool bounces : { true, false }) {
        SCOPED_TRACE(bounces ? "bounces" : "does not bounce");
        ScrollScreen s(1500); // the greatest offset is 1500 - 568 = 932
        s.scroll->setBounces(bounces);
        // Forgets the drag's offsets at the release, so `furthest` below measures the glide alone.
        s.listener->onEndDragging = [&](ScrollView&) { s.listener->scrolled.clear(); };
        // Released at 300 points, on its way to 300 + 10,000 / 2.002.
        s.drag({ 160, 500 }, { 160, 200 }, 3, false);
        // The free glide would end near 300 + 4995 = 5295, far beyond the content, so the proposed
        // target is held at the last valid offset, with or without bouncing.
        EXPECT_EQ(s.listener->target.y, 932);
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.scroll->contentOffset().y, 932);
        // Coming to rest at 932 does not show how the view got there; the greatest offset seen on
        // the way does. It goes past 932 with bouncing and stops right at it without.
        double furthest = 0;
        for (Point p : s.listener->scrolled)
            furthest = std::max(furthest, p.y);
        if (bounces)
            EXPECT_GT(furthest, 932);
        else
            EXPECT_EQ(furthest, 932);
        EXPECT_EQ(s.listener->log.back(), "didEndDecelerating");
    }
}

TEST(ScrollPhysics, TheDelegateChoosesWhereAFlingComesToRest)
{
    ScrollScreen s(20000);
    s.scroll->setDecelerationRate(kScrollViewDecelerationRateFast);
    // Only 140 points beyond the release at 300, much nearer than the fling would carry by itself.
    s.listener->replaceTarget = Point { 0, 440 };
    s.drag({ 160, 500 }, { 160, 200 }, 3, false);
    ASSERT_TRUE(s.settle());
    // The tolerance is tight because the glide has to end on the chosen point, not merely near it.
    EXPECT_NEAR(s.scroll->contentOffset().y, 440, 1e-6);
}

TEST(ScrollPhysics, AnimatedOffsetsAndInsetsMoveOnScreenAndReportTheirEnd)
{
    ScrollScreen s(2000);
    {
        // Without the window host (tests), it is there at once.
        s.scroll->setContentOffset({ 0, 100 }, true);
        EXPECT_EQ(s.scroll->contentOffset().y, 100);
        EXPECT_EQ(s.listener->log, (std::vector<std::string> { "didScroll", "didEndScrollingAnimation" }));
    }
    // Made after the first part on purpose: from here to the end of the test, animated scrolls run
    // over time.
    HostScheduler host;
    s.listener->log.clear();
    s.listener->finished = false;
    s.scroll->setContentOffset({ 0, 400 }, true);
    // Read before the run loop turns, so the animation has not taken its first step.
    EXPECT_EQ(s.scroll->contentOffset().y, 100); // not jumped
    ASSERT_TRUE(spinUntil([&] { return s.listener->finished; }));
    EXPECT_EQ(s.scroll->contentOffset().y, 400);
    EXPECT_EQ(s.listener->log, (std::vector<std::string> { "didScroll", "didEndScrollingAnimation" }));

    // An inset change in an animation block: the model at once, the screen follows.
    s.scroll->setContentOffset({ 0, -60 });
    s.scroll->setContentInset({ 60, 0, 0, 0 });
    s.scroll->setContentOffset({ 0, -60 });
    View::animate(0.3, [&] { s.scroll->setContentInset({}); });
    // The model is already at its end value while the presentation is still between -60 and 0.
    // Code that reads contentOffset during the animation sees the end, not what is on screen.
    EXPECT_EQ(s.scroll->contentOffset().y, 0);
    double shown = Animator::shared().presentation(*s.scroll).bounds.y();
    EXPECT_LT(shown, 0);
    EXPECT_GE(shown, -60);
    // Runs the shared animator until nothing is left to animate, so this animation does not carry
    // over into the next test.
    ASSERT_TRUE(spinUntil([] { return !Animator::shared().tick(); }));
}

// Resizing must pull an offset back into range by itself, with no touch and no call to scroll. The
// limits shrink in turn: 432 after the rotation, then 232 for content of 800, then 0 when the
// content is shorter than the view.
TEST(ScrollPhysics, AnOffsetPastTheEndComesBackWhenTheViewOrItsContentShrinks)
{
    struct Scrolling : ViewController {
        std::shared_ptr<ScrollView> scroll;
        // Allows the rotations below.
        unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }
        void loadView() override
        {
            scroll = makeView<ScrollView>(Rect { 0, 0, 320, 568 });
            scroll->setContentSize({ 320, 1000 });
            setView(scroll);
        }
    };
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto controller = std::make_shared<Scrolling>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->setInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
    // In a view 320 points tall the last valid offset is 680, so 700 lies past the end and must be
    // kept as given. It is the change of size that corrects it.
    controller->scroll->setContentOffset({ 0, 700 });
    EXPECT_EQ(controller->scroll->contentOffset().y, 700);
    window->setInterfaceOrientation(InterfaceOrientation::Portrait);
    EXPECT_EQ(controller->scroll->contentOffset().y, 1000 - 568);
    controller->scroll->setContentSize({ 320, 800 });
    EXPECT_EQ(controller->scroll->contentOffset().y, 800 - 568);
    controller->scroll->setContentSize({ 320, 100 });
    EXPECT_EQ(controller->scroll->contentOffset().y, 0);
}

TEST(ScrollPhysics, TheIndicatorFadesAfterReleaseAndTheScreenIsRedrawn)
{
    ScrollScreen s(5000);
    // A plain white view makes a pixel of another colour proof of the indicator.
    s.scroll->setBackgroundColor(Color::whiteColor());
    auto indicatorShown = [&] {
        auto image = snapshotView(*s.window, 1);
        EXPECT_TRUE(image.ok());
        // The vertical indicator runs down the right edge, 5 points in.
        for (int y = 0; y < 568; y += 4)
            if (image.value()->pixel(316, y) != 0xffffffffu)
                return true;
        return false;
    };
    // The finger stays down, so the indicator is checked while the drag is still going on; lift
    // ends it afterwards.
    s.drag({ 160, 400 }, { 160, 300 }, 4, true, false);
    EXPECT_TRUE(indicatorShown());
    s.lift({ 160, 300 });
    // Waits for the fade to begin before looking for its end.
    ASSERT_TRUE(spinUntil([&] { return s.scroll->scrollIndicatorAlpha() < 1; }));
    // Gone, and the window host told to draw the frame without it.
    bool redrawnFaded = false;
    EXPECT_TRUE(spinUntil([&] {
        // Both must hold in the same turn: a redraw was asked for and the indicator was already
        // fully faded. A request from earlier in the fade would leave a faint bar on screen.
        if (View::takeDisplayDirty() && s.scroll->scrollIndicatorAlpha() == 0)
            redrawnFaded = true;
        return redrawnFaded;
    }));
    EXPECT_FALSE(indicatorShown());
}

// Sizes that make no sense must count as empty content. Without that, a negative or NaN size would
// spread into the limits, the spring and the drawing.
TEST(ScrollPhysics, ContentWithoutSizeOrNegativeSizeStaysSane)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Size content : { Size { 0, 0 }, Size { -100, -50 }, Size { nan, nan } }) {
        SCOPED_TRACE(content.height);
        ScrollScreen s(0);
        s.scroll->setContentSize(content);
        // Empty content would otherwise not move at all, and the stretch and spring would go
        // untested.
        s.scroll->setAlwaysBounceVertical(true);
        // Lifted while moving, so a release speed enters the sums as well as the pull.
        s.drag({ 160, 100 }, { 160, 300 }, 5, false);
        EXPECT_EQ(s.scroll->maximumContentOffset(), (Point { 0, 0 }));
        ASSERT_TRUE(s.settle());
        // Checks the offsets on the way too, since a NaN could appear in the middle and be gone at
        // rest.
        for (Point p : s.listener->scrolled)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_EQ(s.scroll->contentOffset(), (Point { 0, 0 }));
        EXPECT_TRUE(snapshotView(*s.window, 1).ok());
    }
}

TEST(ScrollPhysics, AScrollViewReleasedWhileGlidingIsForgotten)
{
    // Two glides at once: one view is destroyed in the middle of its glide, and the other shows
    // that the run loop still serves the rest.
    ScrollScreen gone(20000), stays(20000);
    stays.scroll->setDecelerationRate(kScrollViewDecelerationRateFast);
    gone.drag({ 160, 500 }, { 160, 200 }, 3, false);
    stays.drag({ 160, 500 }, { 160, 200 }, 3, false);
    ASSERT_TRUE(gone.scroll->isDecelerating());
    // The view has two owners to let go, the window and the fixture. If it has not expired after
    // both are gone, something in the glide is keeping it alive.
    std::weak_ptr<ScrollView> weak = gone.scroll;
    gone.scroll->removeFromSuperview();
    gone.scroll.reset();
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(stays.settle()); // timers kept running, the dead one's did nothing
}

} // namespace scroll_physics_test
