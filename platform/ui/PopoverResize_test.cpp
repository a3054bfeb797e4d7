/*
 * Checks that a shown popover's panel follows the preferred size of its content, in a 768 x 1024
 * window. Each test presents from the anchor (100, 300, 10, 10) and compares the panel with exact
 * numbers, the height being the content's plus 13 points of arrow. The stage replaces the shared
 * device idiom, animation clock and deferred-call scheduler and resets them when it is destroyed,
 * so it has to outlive the popover work of its test.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/foundation/Device.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace popover_resize_test {

// A tablet window with a screen that shows a settings stack in a popover,
// deferred calls held and the clock moved by hand.
struct TabletStage {
    std::vector<std::function<void()>> later;
    double clock = 5000;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();

    TabletStage()
    {
        Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
        window = makeView<Window>(Rect { 0, 0, 768, 1024 });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // The clock reads this object's field, so a test moves time by adding to it; the stage
        // must stay at its address while the hook is installed.
        AnimationClock::setSourceForTesting([this] { return clock; });
    }
    ~TabletStage()
    {
        // Both hooks capture this stage and would point at a dead object if they stayed installed.
        View::setDeferredCallScheduler({});
        AnimationClock::setSourceForTesting({});
        Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    void holdDeferredCalls()
    {
        // The requested delay is ignored: calls wait in order until runLater(), whatever the clock
        // says.
        View::setDeferredCallScheduler([this](double, std::function<void()> call) { later.push_back(std::move(call)); });
    }
    void runLater()
    {
        // The list is taken over first, so a call that defers another one adds it to the next
        // round rather than to the vector being walked.
        auto calls = std::move(later);
        later.clear();
        for (auto& c : calls)
            c();
    }
    // The panel: the content's superview.
    static View* panelOf(ViewController& c) { return c.view()->superview(); }
};


TEST(PopoverResize, APopoverFollowsThePreferredSizeOfWhatItShows)
{
    TabletStage stage;
    auto list = std::make_shared<ViewController>();
    list->setPreferredContentSize({ 320, 200 });
    auto settings = std::make_shared<NavigationController>(list);
    settings->setModalPresentationStyle(ModalPresentationStyle::Popover);
    auto popover = settings->popoverPresentationController();
    popover->setSourceView(stage.screen->view());
    popover->setSourceRect({ 100, 300, 10, 10 });
    stage.screen->presentViewController(settings, false);
    View* panel = TabletStage::panelOf(*settings);
    ASSERT_TRUE(panel);
    // Below the anchor, arrow up (13 points), held 10 points from the window's edge.
    EXPECT_EQ(panel->frame(), Rect(10, 310, 320, 213));

    // Pushing a picker that wants more room grows the popover, animated.
    stage.holdDeferredCalls();
    auto picker = std::make_shared<ViewController>();
    picker->setPreferredContentSize({ 320, 400 });
    settings->pushViewController(picker, true);
    EXPECT_EQ(panel->frame(), Rect(10, 310, 320, 413));
    // The stack's view gets the panel without the arrow: 413 - 13 = 400.
    EXPECT_EQ(settings->view()->frame().size, (Size { 320, 400 }));
    stage.clock += 0.125;
    // Half of the 0.25 second resize: 213 + (413 - 213) / 2 = 313. The frame itself already holds
    // the final value; only the presented one is on its way.
    EXPECT_NEAR(Animator::shared().presentation(*panel).bounds.height(), 313, 1e-9);
    // Moves well past the end of the resize before the held calls run.
    stage.clock += 0.5;
    stage.runLater();

    // Popping back shrinks it again; a picker changing its size while on
    // top is followed too.
    settings->popViewController(true);
    EXPECT_EQ(panel->frame(), Rect(10, 310, 320, 213));
    stage.clock += 0.5;
    stage.runLater();
    list->setPreferredContentSize({ 400, 250 });
    // The list is on top again, so its own change counts: 250 + 13 = 263. Centring 400 points on x
    // 105 would start at -95, so x stays at 10.
    EXPECT_EQ(panel->frame(), Rect(10, 310, 400, 263));
    stage.runLater();
}

TEST(PopoverResize, SizesOfNothingOrBeyondTheScreenStaySane)
{
    TabletStage stage;
    auto content = std::make_shared<ViewController>();
    content->setPreferredContentSize({ 320, 200 });
    content->setModalPresentationStyle(ModalPresentationStyle::Popover);
    content->popoverPresentationController()->setSourceView(stage.screen->view());
    content->popoverPresentationController()->setSourceRect({ 100, 300, 10, 10 });
    stage.screen->presentViewController(content, false);
    View* panel = TabletStage::panelOf(*content);
    ASSERT_TRUE(panel);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The standard size gives 480 + 13 = 493. The oversized case gets 768 - 20 = 748 across and
    // 1014 - 310 = 704 down, the room between the anchor and the bottom margin.
    struct Case {
        const char* name;
        Size preferred;
        Rect panel;
    } cases[] = {
        { "zero takes the standard size", { 0, 0 }, { 10, 310, 320, 493 } },
        { "larger than the screen stays inside it", { 5000, 5000 }, { 10, 310, 748, 704 } },
        { "negative takes the standard size", { -50, 300 }, { 10, 310, 320, 493 } },
        { "back to a plain size", { 300, 100 }, { 10, 310, 300, 113 } },
        { "not a number takes the standard size", { nan, nan }, { 10, 310, 320, 493 } },
    };
    // The cases share one shown popover, so each resizes from the result of the one before and
    // their order matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content->setPreferredContentSize(c.preferred);
        EXPECT_EQ(panel->frame(), c.panel);
        EXPECT_TRUE(stage.window->bounds().contains(panel->frame().origin));
        EXPECT_LE(panel->frame().maxX(), 768);
        EXPECT_LE(panel->frame().maxY(), 1024);
    }
}

TEST(PopoverResize, TheOlderPopoverControllerResizesWhileShown)
{
    TabletStage stage;
    auto content = std::make_shared<ViewController>();
    auto popover = std::make_shared<PopoverController>(content);
    // Set before anything is shown, so it is only stored; presentFromRect() hands it to the
    // content.
    popover->setPopoverContentSize({ 320, 200 });
    popover->presentFromRect({ 100, 300, 10, 10 }, stage.screen->view(), PopoverArrowDirectionAny, false);
    View* panel = TabletStage::panelOf(*content);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame().size, (Size { 320, 213 }));
    popover->setPopoverContentSize({ 320, 300 }, true);
    // No clock step is needed, because an animated resize also sets the frame at once.
    EXPECT_EQ(panel->frame().size, (Size { 320, 313 }));
    popover->dismissPopover(false);
    popover->setPopoverContentSize({ 320, 100 }); // not shown: kept for next time
    EXPECT_EQ(popover->popoverContentSize(), (Size { 320, 100 }));
}

} // namespace popover_resize_test
