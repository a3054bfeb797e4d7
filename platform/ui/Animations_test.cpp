/*
 * Checks what views show while they animate, against a clock moved by hand and a queue of deferred
 * calls run on demand. A test builds a Stage, starts an animation, advances the clock and reads
 * the drawn state from the shared Animator or from a snapshot, while the model is read from the
 * views themselves. Moving the clock does not run a completion; runLater does that, and it pays no
 * heed to the time. Easing passes through one half at half time, so the expected midpoints are
 * plain averages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace animations_test {

// Holds deferred calls the way a window host's run loop would, and a
// clock the test moves by hand.
struct Stage {
    std::vector<std::function<void()>> later;
    double clock = 1000;
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });

    Stage()
    {
        // Both functions capture this Stage by address, so it must stay where it was built until
        // the destructor unhooks them.
        View::setDeferredCallScheduler([this](double, std::function<void()> call) { later.push_back(std::move(call)); });
        AnimationClock::setSourceForTesting([this] { return clock; });
        window->makeKeyAndVisible();
    }
    // Puts back an empty scheduler and the steady clock, since the installed functions would
    // otherwise point into a Stage that is gone.
    ~Stage()
    {
        View::setDeferredCallScheduler({});
        AnimationClock::setSourceForTesting({});
    }
    // Runs what was deferred, as the run loop would once the time came.
    void runLater()
    {
        // The queue is emptied before anything runs: a call may schedule another, which would
        // upset a loop over the same vector. Such a call waits for the next runLater.
        auto calls = std::move(later);
        later.clear();
        for (auto& c : calls)
            c();
    }
    std::uint32_t pixel(int x, int y)
    {
        // At scale 1 a pixel index equals a point in the window. A failed snapshot is recorded as
        // a test failure and reads as 0, so the caller goes on.
        auto image = snapshotView(*window, 1);
        EXPECT_TRUE(image.ok());
        return image.ok() ? image.value()->pixel(x, y) : 0;
    }
};

int channel(std::uint32_t argb, int shift) { return int(argb >> shift & 0xff); }


// Mixing the matrix entries directly would take a half-turn through a zero scale at its midpoint,
// as 1 and -1 average to 0; the length of (a, b) staying 1 shows that the parts are mixed instead.
TEST(Animations, TransformsMoveByTheirParts)
{
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        AffineTransform to;
        double scaleX, rotation, translateX; // half way
    } cases[] = {
        { "a half-turn keeps its size", AffineTransform::rotation(pi), 1, pi / 2, 0 },
        { "a scale grows evenly", AffineTransform::scale(3, 3), 2, 0, 0 },
        { "a move goes half way", AffineTransform::translation(100, 0), 1, 0, 50 },
        { "a quarter-turn while doubling", AffineTransform::scale(2, 2).concat(AffineTransform::rotation(pi / 2)), 1.5, pi / 4, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        auto box = makeView<View>(Rect { 100, 100, 40, 40 });
        stage.window->addSubview(box);
        View::animate(1, [&] { box->setTransform(c.to); });
        EXPECT_EQ(box->transform(), c.to); // the model at once
        stage.clock += 0.5;
        AffineTransform shown = Animator::shared().presentation(*box).transform;
        EXPECT_NEAR(std::hypot(shown.a, shown.b), c.scaleX, 1e-9);
        EXPECT_NEAR(std::atan2(shown.b, shown.a), c.rotation, 1e-9);
        EXPECT_NEAR(shown.tx, c.translateX, 1e-9);
        // At the full second the eased value is 1 and the target is returned untouched, so exact
        // equality holds rather than a tolerance.
        stage.clock += 0.5;
        EXPECT_EQ(Animator::shared().presentation(*box).transform, c.to);
        stage.runLater();
    }
}

TEST(Animations, SizesColoursAndConstraintLayoutAnimate)
{
    Stage stage;
    auto box = makeView<View>(Rect { 0, 0, 100, 50 });
    box->setBackgroundColor(Color(1, 0, 0));
    stage.window->addSubview(box);
    // A view placed by constraints: its leading space changes.
    auto pinned = makeView<View>();
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    stage.window->addSubview(pinned);
    auto left = LayoutConstraint::make(pinned, LayoutAttribute::Left, LayoutRelation::Equal, stage.window, LayoutAttribute::Left, 1, 20);
    LayoutConstraint::activate({ left,
        LayoutConstraint::make(pinned, LayoutAttribute::Top, LayoutRelation::Equal, stage.window, LayoutAttribute::Top, 1, 200),
        LayoutConstraint::make(pinned, LayoutAttribute::Width, LayoutRelation::Equal, 40),
        LayoutConstraint::make(pinned, LayoutAttribute::Height, LayoutRelation::Equal, 40) });
    stage.window->layoutIfNeeded();
    ASSERT_EQ(pinned->frame(), Rect(20, 200, 40, 40));

    bool done = false;
    View::animate(
        1,
        [&] {
            box->setFrame({ 0, 0, 300, 150 });
            box->setBackgroundColor(Color(0, 0, 1));
            left->setConstant(220);
            // The layout has to happen inside the block, because the animator compares the views'
            // states as soon as the block returns; a frame moved later would not be part of this
            // animation.
            stage.window->layoutIfNeeded();
        },
        [&](bool finished) { done = finished; });
    EXPECT_EQ(pinned->frame(), Rect(220, 200, 40, 40));
    stage.clock += 0.5;
    PresentationState shown = Animator::shared().presentation(*box);
    // Size goes from 100 x 50 to 300 x 150, so half way is 200 x 100; the centre goes from (50,
    // 25) to (150, 75), giving (100, 50).
    EXPECT_EQ(shown.bounds.size, (Size { 200, 100 }));
    EXPECT_EQ(shown.center, (Point { 100, 50 }));
    ASSERT_TRUE(shown.backgroundColor);
    EXPECT_NEAR(shown.backgroundColor->red(), 0.5, 1e-9);
    EXPECT_NEAR(shown.backgroundColor->blue(), 0.5, 1e-9);
    EXPECT_EQ(Animator::shared().presentation(*pinned).center, (Point { 140, 220 }));
    // The picture agrees: half-way purple inside the half-grown box.
    std::uint32_t p = stage.pixel(150, 80);
    EXPECT_NEAR(channel(p, 16), 128, 2);
    EXPECT_NEAR(channel(p, 0), 128, 2);
    EXPECT_FALSE(done);
    // The clock is still at half time: the queued call runs because it is asked to, not because
    // its time came.
    stage.runLater();
    EXPECT_TRUE(done);
}

TEST(Animations, WithoutAnimationTakesEffectAtOnceEvenInsideABlock)
{
    Stage stage;
    auto moved = makeView<View>(Rect { 0, 0, 20, 20 });
    auto jumped = makeView<View>(Rect { 0, 100, 20, 20 });
    stage.window->addSubview(moved);
    stage.window->addSubview(jumped);
    bool enabledInside = true;
    View::animate(1, [&] {
        moved->setCenter({ 210, 10 });
        View::performWithoutAnimation([&] {
            enabledInside = View::areAnimationsEnabled();
            jumped->setCenter({ 210, 110 });
        });
    });
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(View::areAnimationsEnabled());
    stage.clock += 0.5;
    EXPECT_EQ(Animator::shared().presentation(*moved).center, (Point { 110, 10 }));
    EXPECT_EQ(Animator::shared().presentation(*jumped).center, (Point { 210, 110 }));
    // An animation asked for inside is no animation either.
    View::performWithoutAnimation([&] { View::animate(1, [&] { moved->setCenter({ 10, 10 }); }); });
    // An animation would begin at the drawn x of 110, so reading 10 with the clock unmoved shows
    // that none was started.
    EXPECT_EQ(Animator::shared().presentation(*moved).center, (Point { 10, 10 }));
    stage.runLater();
}

// Pixels are read because a transition mixes pictures and leaves the view's own state at its new
// value. The flips are sampled off the midpoint: easing turns 0.3 into 0.216, so the old side is
// still showing, and 0.7 into 0.784, where the new one has taken over.
TEST(Animations, TransitionsCrossDissolveAndFlip)
{
    struct Case {
        const char* name;
        ViewTransition style;
        double at;
        // What the middle and the left edge of the view show then.
        std::uint32_t middle;
        // A horizontal flip narrows the card away from its left edge, so the white window shows
        // there; a flip from the top narrows the height and leaves the edge covered at mid-height.
        std::uint32_t edge;
    } cases[] = {
        { "cross-dissolve half way", ViewTransition::CrossDissolve, 0.5, 0xff800080, 0xff800080 },
        { "flip, old side narrowing", ViewTransition::FlipFromLeft, 0.3, 0xffff0000, 0xffffffff },
        { "flip, new side widening", ViewTransition::FlipFromRight, 0.7, 0xff0000ff, 0xffffffff },
        { "flip from the top, old side", ViewTransition::FlipFromTop, 0.3, 0xffff0000, 0xffff0000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        stage.window->setBackgroundColor(Color::whiteColor());
        auto card = makeView<View>(Rect { 60, 100, 200, 200 });
        card->setBackgroundColor(Color(1, 0, 0));
        stage.window->addSubview(card);
        bool done = false;
        View::transition(card.get(), 1, c.style, [&] { card->setBackgroundColor(Color(0, 0, 1)); }, [&](bool) { done = true; });
        EXPECT_EQ(card->backgroundColor(), Color(0, 0, 1));
        stage.clock += c.at;
        auto near = [](std::uint32_t a, std::uint32_t b) {
            for (int shift : { 0, 8, 16 })
                if (std::abs(channel(a, shift) - channel(b, shift)) > 3)
                    return false;
            return true;
        };
        std::uint32_t middle = stage.pixel(160, 200), edge = stage.pixel(62, 200);
        EXPECT_TRUE(near(middle, c.middle)) << std::hex << middle;
        EXPECT_TRUE(near(edge, c.edge)) << std::hex << edge;
        stage.clock += 1;
        EXPECT_TRUE(near(stage.pixel(160, 200), 0xff0000ff));
        stage.runLater();
        EXPECT_TRUE(done);
    }
}

// The new view takes the old one's frame and its place in the order, so it must stay beneath the
// sibling that was above.
TEST(Animations, TransitionFromViewPutsTheNewViewInItsPlace)
{
    Stage stage;
    auto container = makeView<View>(Rect { 0, 0, 320, 300 });
    auto before = makeView<View>(Rect { 10, 10, 100, 100 });
    auto above = makeView<View>(Rect { 200, 10, 10, 10 });
    container->addSubview(before);
    container->addSubview(above);
    stage.window->addSubview(container);
    auto after = makeView<View>();
    View::transitionFromView(before, after, 0.5, ViewTransition::CrossDissolve);
    EXPECT_EQ(before->superview(), nullptr);
    ASSERT_EQ(container->subviews().size(), 2u);
    EXPECT_EQ(container->subviews()[0], after);
    EXPECT_EQ(after->frame(), Rect(10, 10, 100, 100));
    EXPECT_TRUE(Animator::shared().transitionFrame(*container).has_value());
    // Nothing to replace: the completion hears it did not finish.
    bool finished = true;
    View::transitionFromView(before, before, 0.5, ViewTransition::CrossDissolve, [&](bool f) { finished = f; });
    stage.runLater();
    EXPECT_FALSE(finished);
}

// The animator keeps weak references beside its raw keys. One view is let go mid-way, one moves to
// a new parent and one stays, and drawing and ticking must cope with all three.
TEST(Animations, ViewsRemovedMidAnimationAreDroppedSafely)
{
    Stage stage;
    auto keep = makeView<View>(Rect { 0, 0, 50, 50 });
    auto gone = makeView<View>(Rect { 0, 100, 50, 50 });
    auto moved = makeView<View>(Rect { 0, 200, 50, 50 });
    for (auto& v : { keep, gone, moved })
        stage.window->addSubview(v);
    int completions = 0;
    View::animate(
        1,
        [&] {
            for (auto& v : { keep, gone, moved })
                v->setFrame({ 200, v->frame().y(), 100, 100 });
        },
        [&](bool) { ++completions; });
    View::transition(gone.get(), 1, ViewTransition::FlipFromLeft, [&] { gone->setAlpha(0.5); });
    stage.clock += 0.5;
    gone->removeFromSuperview();
    gone.reset();
    moved->removeFromSuperview();
    keep->addSubview(moved); // a new home mid-way
    EXPECT_TRUE(snapshotView(*stage.window, 1).ok());
    EXPECT_TRUE(Animator::shared().tick());
    stage.clock += 1;
    stage.runLater();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Animator::shared().tick());
}

// The push takes 0.35 s. The new screen comes in from the right over the full width, while the old
// one drifts left by a third of it and leaves when the queued call runs.
TEST(Animations, PushAndPopSlideTheOutgoingViewAway)
{
    Stage stage;
    auto a = std::make_shared<ViewController>();
    auto b = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>(a);
    stage.window->setRootViewController(nav);
    stage.window->layoutIfNeeded();
    ViewRef container = nav->view();
    ViewRef av = a->view();

    nav->pushViewController(b, true);
    ViewRef bv = b->view();
    ASSERT_EQ(av->superview(), container.get()); // still there, sliding
    EXPECT_LT(*container->indexOfSubview(av.get()), *container->indexOfSubview(bv.get()));
    EXPECT_FALSE(av->isUserInteractionEnabled());
    stage.clock += 0.35 / 2;
    // A third of 320 is the whole drift, so half way is 160 - 320 / 6, about 106.7; the new view
    // goes from 480 to 160 and is at 320.
    EXPECT_NEAR(Animator::shared().presentation(*av).center.x, 160 - 320.0 / 6, 1e-9);
    EXPECT_NEAR(Animator::shared().presentation(*bv).center.x, 320, 1e-9);
    stage.clock += 0.35 / 2;
    stage.runLater();
    EXPECT_EQ(av->superview(), nullptr);
    EXPECT_TRUE(av->isUserInteractionEnabled());

    nav->popViewController(true);
    ASSERT_EQ(bv->superview(), container.get());
    EXPECT_GT(*container->indexOfSubview(bv.get()), *container->indexOfSubview(av.get())); // over the revealed one
    stage.clock += 0.35 / 2;
    EXPECT_NEAR(Animator::shared().presentation(*bv).center.x, 160 + 160, 1e-9);
    stage.clock += 0.35;
    // Still drawn where it went, not back in the middle, until it leaves.
    EXPECT_NEAR(Animator::shared().presentation(*bv).center.x, 480, 1e-9);
    stage.runLater();
    EXPECT_EQ(bv->superview(), nullptr);
    EXPECT_EQ(nav->topViewController(), a.get());
}

// Records what a navigation controller says it showed.
struct ShowLog : NavigationControllerDelegate {
    std::vector<ViewController*> shown;
    void didShowViewController(NavigationController&, ViewController& c, bool) override { shown.push_back(&c); }
};

TEST(Animations, APopThatStartsWhileAPushSlidesLeavesTheRevealedScreenUsable)
{
    // A screen pushed and closed again before its slide ended (a flow that
    // finishes at once): the screen beneath must take taps again, and the
    // stack's state must follow the pop, not the push that it overtook.
    for (const bool toRoot : { false, true }) {
        SCOPED_TRACE(toRoot ? "pop to root" : "pop");
        Stage stage;
        auto a = std::make_shared<ViewController>();
        auto b = std::make_shared<ViewController>();
        auto nav = std::make_shared<NavigationController>(a);
        auto log = std::make_shared<ShowLog>();
        nav->setDelegate(log);
        stage.window->setRootViewController(nav);
        stage.window->layoutIfNeeded();
        ViewRef container = nav->view();
        ViewRef av = a->view();

        nav->pushViewController(b, true);
        ViewRef bv = b->view();
        ASSERT_TRUE(nav->isTransitioning());
        // The pop starts at 0.1 s of 0.35, so the push's ending is still queued when the pop
        // queues its own.
        stage.clock += 0.1;
        if (toRoot)
            nav->popToRootViewController(true);
        else
            nav->popViewController(true);
        EXPECT_EQ(nav->topViewController(), a.get());
        EXPECT_TRUE(nav->isTransitioning());
        // The push's time is up first: the pop still runs.
        stage.clock += 0.35;
        ASSERT_EQ(stage.later.size(), 2u);
        // Taken out of the queue before it runs, since the call may add to the vector it came
        // from. The front is the push's ending, as it was scheduled first.
        auto pushEnds = std::move(stage.later.front());
        stage.later.erase(stage.later.begin());
        pushEnds();
        // The late ending of the push must change nothing: b would otherwise count as appeared and
        // the transition as over, with the pop still to finish.
        EXPECT_TRUE(nav->isTransitioning());
        EXPECT_EQ(a->appearanceState(), AppearanceState::Appearing);
        EXPECT_EQ(b->appearanceState(), AppearanceState::Disappearing);
        EXPECT_TRUE(log->shown.empty());
        stage.clock += 0.35;
        stage.runLater();
        ASSERT_TRUE(stage.later.empty());

        EXPECT_FALSE(nav->isTransitioning());
        EXPECT_EQ(av->superview(), container.get());
        EXPECT_EQ(bv->superview(), nullptr);
        EXPECT_TRUE(av->isUserInteractionEnabled());
        EXPECT_TRUE(bv->isUserInteractionEnabled());
        // The middle of a's view in window coordinates: the hit test must find that view itself,
        // which a leftover view on top would prevent.
        const Point middle = av->convertPointTo({ av->bounds().width() / 2, av->bounds().height() / 2 }, nullptr);
        EXPECT_EQ(stage.window->hitTest(middle, nullptr), av);
        EXPECT_EQ(a->appearanceState(), AppearanceState::Appeared);
        EXPECT_EQ(b->appearanceState(), AppearanceState::Disappeared);
        EXPECT_EQ(b->parentViewController(), nullptr);
        ASSERT_FALSE(log->shown.empty());
        EXPECT_EQ(log->shown.back(), a.get());
        EXPECT_EQ(std::count(log->shown.begin(), log->shown.end(), b.get()), 0);
        EXPECT_NEAR(Animator::shared().presentation(*av).center.x, av->center().x, 1e-9);

        // And the revealed screen pushes again, as a tap on its row would.
        auto c = std::make_shared<ViewController>();
        nav->pushViewController(c, true);
        EXPECT_EQ(nav->topViewController(), c.get());
        stage.clock += 0.35;
        stage.runLater();
        EXPECT_EQ(c->appearanceState(), AppearanceState::Appeared);
        EXPECT_EQ(av->superview(), nullptr);
    }
}

// Hiding and showing set the model frames at once and let the drawing follow over 0.2 s. A hidden
// flag set too early would make the bar vanish before it slid out, so it turns true only after the
// queued call.
TEST(Animations, BarsSlideOutAndInWhenAskedToAnimate)
{
    Stage stage;
    auto a = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>(a);
    stage.window->setRootViewController(nav);
    stage.window->layoutIfNeeded();
    NavigationBar& bar = nav->navigationBar();
    const double status = Screen::main().statusBarHeight();
    ASSERT_EQ(bar.frame().y(), status);
    ASSERT_EQ(a->view()->frame().y(), status + 44);

    nav->setNavigationBarHidden(true, true);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_FALSE(bar.isHidden()); // on screen until it is out
    EXPECT_EQ(bar.frame().y(), -44);
    EXPECT_EQ(a->view()->frame().y(), 0);
    stage.clock += 0.1;
    // The centre goes from status + 22 to -44 + 22 = -22, and 0.1 s is half of the 0.2 s.
    EXPECT_NEAR(Animator::shared().presentation(bar).center.y, (status + 22 + -22) / 2, 1e-9);
    stage.clock += 0.1;
    stage.runLater();
    EXPECT_TRUE(bar.isHidden());

    nav->setNavigationBarHidden(false, true);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.frame().y(), status);
    EXPECT_NEAR(Animator::shared().presentation(bar).center.y, -22, 1e-9); // starts outside
    stage.clock += 0.2;
    stage.runLater();
    EXPECT_FALSE(bar.isHidden());

    // The toolbar comes up from the bottom.
    nav->setToolbarHidden(false, true);
    Toolbar& toolbar = nav->toolbar();
    EXPECT_FALSE(toolbar.isHidden());
    EXPECT_EQ(toolbar.frame().y(), 568 - 44);
    // The bar starts with its top at the window's bottom, 568, so its centre is at 568 + 22 = 590.
    EXPECT_NEAR(Animator::shared().presentation(toolbar).center.y, 568 + 22, 1e-9);
    stage.clock += 0.2;
    stage.runLater();
    // Not animated: at once, as before.
    nav->setToolbarHidden(true, false);
    EXPECT_TRUE(toolbar.isHidden());
}

} // namespace animations_test
