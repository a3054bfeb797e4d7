/*
 * Drives controllers through real windows and checks what they hear, where their views end up and
 * who is presenting whom. Most controller tests start from a window showing a navigation
 * controller, with recorders writing lifecycle calls into one log whose exact order is compared.
 * The tests read results straight after each call, animated or not, so transitions are expected to
 * finish within it. Device idiom is shared state, so tests that switch it to a tablet do so before
 * presenting and set it again at the end. A second group checks the layout callbacks around
 * constraints.
 */
#include <gtest/gtest.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace controller_test {

// Records its lifecycle into a shared log as "name.event".
class Recorder : public ViewController {
public:
    // The log is held by reference, so it has to outlive the recorder.
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) { }
    void viewDidLoad() override { m_log.push_back(m_name + ".viewDidLoad"); }
    void viewWillAppear(bool) override { m_log.push_back(m_name + ".viewWillAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + ".viewDidAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + ".viewWillDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + ".viewDidDisappear"); }
    // Records only whether there is a parent, which is enough to tell joining a container from
    // leaving it.
    void didMoveToParentViewController(ViewController* p) override { m_log.push_back(m_name + (p ? ".didMoveToParent" : ".didMoveToNil")); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

struct Fixture {
    // Declared first because the recorders below bind to it; members are destroyed in reverse
    // order, so it also goes last. In the same way, a must come before nav, which takes it as its
    // root.
    std::vector<std::string> log;
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<Recorder> a = std::make_shared<Recorder>("A", log);
    std::shared_ptr<Recorder> b = std::make_shared<Recorder>("B", log);
    std::shared_ptr<Recorder> c = std::make_shared<Recorder>("C", log);
    NavigationControllerRef nav = std::make_shared<NavigationController>(a);
    Fixture()
    {
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Showing the window has already made A load and appear. Clearing here lets each test
        // compare only the events it causes.
        log.clear();
    }
};

TEST(Controllers, ANavigationRootLeavesRoomForTheStatusBarAtOnce)
{
    struct Case {
        const char* name;
        bool visibleFirst;
    };
    const Case cases[] = { { "root of a shown window", true }, { "root before the window is shown", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
        auto top = std::make_shared<Recorder>("A", log);
        auto nav = std::make_shared<NavigationController>(top);
        // This early layout happens with no window around it, so the frames checked below must
        // come from a fresh layout after joining the window, not from this one.
        nav->view()->layoutIfNeeded(); // laid out once outside any window
        if (c.visibleFirst)
            window->makeKeyAndVisible();
        window->setRootViewController(nav);
        if (!c.visibleFirst)
            window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // The bar starts below the 20-point status bar and is 44 high, so the content starts at 64
        // and keeps 568 - 64 = 504 points. Both orders of showing the window must end the same
        // way.
        EXPECT_EQ(nav->navigationBar().frame(), Rect(0, 20, 320, 44));
        EXPECT_EQ(top->view()->frame(), Rect(0, 64, 320, 504));
        window->setRootViewController(nullptr);
    }
}

TEST(Controllers, PushAndPopCallTheLifecycleInOrder)
{
    Fixture f;
    f.nav->pushViewController(f.b, true);
    // B loads its view before any appearance call, the will calls come before the did calls with
    // the leaving controller first, and B hears of its parent last.
    EXPECT_EQ(f.log, (std::vector<std::string> { "B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                         "A.viewDidDisappear", "B.viewDidAppear", "B.didMoveToParent" }));
    EXPECT_EQ(f.nav->topViewController(), f.b.get());
    EXPECT_EQ(f.b->navigationController(), f.nav.get());
    EXPECT_EQ(f.b->view()->frame(), Rect(0, 64, 320, 504)); // below the status bar and the bar
    ASSERT_TRUE(f.nav->navigationBar().backButton());

    f.log.clear();
    f.nav->pushViewController(f.c, false);
    // Drops the events of pushing C, so the comparison below holds the pop alone. The stack is now
    // A, B, C.
    f.log.clear();
    auto popped = f.nav->popToRootViewController(true);
    ASSERT_EQ(popped.size(), 2u);
    // The popped controllers come back from the top down, so C is ahead of B.
    EXPECT_EQ(popped[0], f.c);
    // Only the top and the revealed controller hear appearance.
    EXPECT_EQ(f.log, (std::vector<std::string> { "C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear",
                         "A.viewDidAppear", "C.didMoveToNil", "B.didMoveToNil" }));
    EXPECT_EQ(f.nav->viewControllers().size(), 1u);
    EXPECT_EQ(f.b->parentViewController(), nullptr);
    EXPECT_EQ(f.nav->popViewController(true), nullptr); // the root stays
}

TEST(Controllers, BackButtonPopsOnce)
{
    Fixture f;
    f.nav->pushViewController(f.b, false);
    auto back = f.nav->navigationBar().backButton();
    ASSERT_TRUE(back);
    // Converting to null gives the point in the coordinates that the window's tap takes.
    Point centre = back->convertPointTo(back->bounds().center(), nullptr);
    f.window->tap(centre, 1.0);
    EXPECT_EQ(f.nav->topViewController(), f.a.get());
    // With the root on top again there is nothing to go back to, so the button must be gone.
    EXPECT_FALSE(f.nav->navigationBar().backButton());
}

TEST(Controllers, PresentAndDismissWithCompletion)
{
    Fixture f;
    bool presented = false, dismissed = false;
    f.a->presentViewController(f.c, true, [&] { presented = true; });
    EXPECT_TRUE(presented);
    // A is the one that hears it is covered, although the navigation controller does the
    // presenting. That controller is not a recorder, so its own calls never show in this log.
    EXPECT_EQ(f.log, (std::vector<std::string> { "C.viewDidLoad", "A.viewWillDisappear", "C.viewWillAppear",
                         "A.viewDidDisappear", "C.viewDidAppear" }));
    // Presented from a child, the outermost container presents.
    EXPECT_EQ(f.nav->presentedViewController(), f.c.get());
    EXPECT_EQ(f.c->presentingViewController(), f.nav.get());
    EXPECT_EQ(f.window->topViewController(), f.c.get());
    // A full-screen presentation covers the whole window, unlike a pushed view, which starts below
    // the bar.
    EXPECT_EQ(f.c->view()->frame(), f.window->bounds());

    f.log.clear();
    // Dismissal is asked of the presented controller itself; the form sheet test asks the
    // presenter instead.
    f.c->dismissViewController(true, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(f.log, (std::vector<std::string> { "C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear" }));
    EXPECT_EQ(f.nav->presentedViewController(), nullptr);
    EXPECT_EQ(f.c->view()->superview(), nullptr);
}

TEST(Controllers, FormSheetOnATabletLeavesThePresenterShown)
{
    // Set before the fixture exists, so the window and the controllers are created under the
    // tablet idiom.
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    Fixture f;
    f.c->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    f.a->presentViewController(f.c, false);
    // A is missing from the log because a form sheet leaves it visible: it neither disappears here
    // nor reappears on dismissal.
    EXPECT_EQ(f.log, (std::vector<std::string> { "C.viewDidLoad", "C.viewWillAppear", "C.viewDidAppear" }));
    // The sheet keeps this size even though the fixture's window is only 320x568.
    EXPECT_EQ(f.c->view()->frame().size, (Size { 540, 620 }));
    f.log.clear();
    f.nav->dismissViewController(false);
    EXPECT_EQ(f.log, (std::vector<std::string> { "C.viewWillDisappear", "C.viewDidDisappear" }));
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
}

TEST(Controllers, PopoverArrowPlacementAndOutsideTap)
{
    // An up arrow under an anchor near the left edge is clamped into the screen.
    PopoverArrowDirection direction;
    double offset = 0;
    // The anchor spans 5 to 25 across, centre 15. A 300-point panel centred there would start at
    // -135, so it is moved to 10. Its top touches the anchor's bottom at 50 + 20 = 70, and its
    // height is the content's 200 plus the 13 passed in. Direction and offset are filled in by the
    // call.
    Rect frame = PopoverPresentationController::panelFrame({ 5, 50, 20, 20 }, { 300, 200 }, { 0, 0, 768, 1024 }, direction,
        PopoverArrowDirectionAny, 13, offset);
    EXPECT_EQ(direction, PopoverArrowDirectionUp);
    EXPECT_EQ(frame, Rect(10, 70, 300, 213));
    // The offset runs from the panel's centre, 10 + 150 = 160, to the anchor's centre at 15, so
    // the arrow still points at the anchor after the panel was moved.
    EXPECT_EQ(offset, 15 - 160);

    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    struct Keeper : PopoverPresentationControllerDelegate {
        // Starts by refusing, so that the first outside tap tests the veto and the second the
        // dismissal.
        bool allow = false;
        int dismissed = 0;
        bool shouldDismissPopover(PopoverPresentationController&) override { return allow; }
        void didDismissPopover(PopoverPresentationController&) override { ++dismissed; }
    };
    auto keeper = std::make_shared<Keeper>();
    Fixture f;
    // Enlarged to tablet size, which leaves room for the panel below its anchor and puts the taps
    // at 700, 900 well outside it.
    f.window->setFrame({ 0, 0, 768, 1024 });
    f.c->setModalPresentationStyle(ModalPresentationStyle::Popover);
    f.c->setPreferredContentSize({ 200, 100 });
    auto popover = f.c->popoverPresentationController();
    ASSERT_TRUE(popover);
    popover->setSourceView(f.a->view());
    popover->setSourceRect({ 100, 300, 10, 10 });
    popover->setDelegate(keeper);
    f.a->presentViewController(f.c, false);
    EXPECT_EQ(popover->arrowDirection(), PopoverArrowDirectionUp);
    f.window->tap({ 700, 900 }, 1.0);
    EXPECT_EQ(f.nav->presentedViewController(), f.c.get()); // the delegate said no
    keeper->allow = true;
    f.window->tap({ 700, 900 }, 2.0);
    EXPECT_EQ(f.nav->presentedViewController(), nullptr);
    // Exactly one: the refused tap must not have been reported as a dismissal.
    EXPECT_EQ(keeper->dismissed, 1);
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
}

TEST(Controllers, OlderPopoverControllerTellsItsDelegateOnlyForUserDismissal)
{
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    Fixture f;
    f.window->setFrame({ 0, 0, 768, 1024 });
    struct Listener : PopoverControllerDelegate {
        int dismissed = 0;
        void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
    };
    auto listener = std::make_shared<Listener>();
    auto popover = std::make_shared<PopoverController>(f.c);
    popover->setDelegate(listener);
    popover->setPopoverContentSize({ 300, 200 });
    popover->presentFromRect({ 600, 900, 20, 20 }, f.a->view(), PopoverArrowDirectionAny, false);
    EXPECT_TRUE(popover->isPopoverVisible());
    // The anchor ends at 920 in its own view, so a window 1024 high leaves at most 104 points
    // below it, too few for 200 points of content. The panel goes above and its arrow points down.
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionDown); // no room below
    popover->dismissPopover(false);
    EXPECT_FALSE(popover->isPopoverVisible());
    // A dismissal made by code is not reported; the outside tap further down is, which brings the
    // count to one.
    EXPECT_EQ(listener->dismissed, 0);
    // Presents the same popover object again, so this also checks that it can be reused after a
    // dismissal.
    popover->presentFromRect({ 100, 100, 20, 20 }, f.a->view(), PopoverArrowDirectionAny, false);
    f.window->tap({ 700, 1000 }, 5.0);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(listener->dismissed, 1);
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(Controllers, RotationSwapsTheWindowAndTellsControllers)
{
    struct Turning : ViewController {
        std::vector<std::string> log;
        // Accepts all orientations, so the controller's own answer cannot stand in the way of the
        // turn.
        unsigned supportedInterfaceOrientations() const override { return OrientationMaskAll; }
        void willRotateToInterfaceOrientation(InterfaceOrientation, double) override { log.push_back("will"); }
        void didRotateFromInterfaceOrientation(InterfaceOrientation) override { log.push_back("did"); }
    };
    auto window = makeView<Window>(Screen::main().bounds());
    auto turning = std::make_shared<Turning>();
    window->setRootViewController(turning);
    window->makeKeyAndVisible();
    window->setInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
    // Landscape swaps the window's sides, and the root view must follow to the same size.
    EXPECT_EQ(window->bounds().size, (Size { 568, 320 }));
    EXPECT_EQ(turning->view()->frame().size, (Size { 568, 320 }));
    // Compared after the first turn only; the turn back to portrait checks just the window's size.
    EXPECT_EQ(turning->log, (std::vector<std::string> { "will", "did" }));
    window->setInterfaceOrientation(InterfaceOrientation::Portrait);
    EXPECT_EQ(window->bounds().size, (Size { 320, 568 }));
}

TEST(Controllers, ActionSheetSitsAtTheBottomAndShakeReachesTheTopScreen)
{
    Fixture f;
    auto sheet = AlertController::make("Share", "", AlertControllerStyle::ActionSheet);
    std::vector<std::string> chosen;
    // The handlers capture the list by reference, so it is declared ahead of them and lives to the
    // end of the test.
    for (const char* title : { "Mail", "Message" })
        sheet->addAction(AlertAction::make(title, AlertActionStyle::Default, [&](AlertAction& a) { chosen.push_back(a.title()); }));
    sheet->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
    sheet->addAction(AlertAction::make("Second cancel", AlertActionStyle::Cancel)); // refused
    // Mail, Message and the first cancel action make three; a fourth would mean that the second
    // cancel was accepted.
    EXPECT_EQ(sheet->actions().size(), 3u);
    f.a->presentViewController(sheet, false);
    auto mail = sheet->buttonForAction(sheet->actions()[0].get());
    // Actions keep the order in which they were added, so index 2 is the cancel action after Mail
    // and Message.
    auto cancel = sheet->buttonForAction(sheet->actions()[2].get());
    ASSERT_TRUE(mail && cancel);
    Rect cancelFrame = cancel->convertRectTo(cancel->bounds(), nullptr);
    // The cancel button ends 8 points above the window's bottom edge, at 560, give or take half a
    // point.
    EXPECT_NEAR(cancelFrame.maxY(), 568 - 8, 0.5);
    // A smaller y is higher up, so the ordinary actions stand above the cancel button.
    EXPECT_LT(mail->convertRectTo(mail->bounds(), nullptr).y(), cancelFrame.y());
    f.window->tap(mail->convertPointTo(mail->bounds().center(), nullptr), 1.0);
    EXPECT_EQ(chosen, (std::vector<std::string> { "Mail" }));
    // Choosing an action also closes the sheet, with no dismiss call from the test. The next
    // presentation relies on that.
    EXPECT_EQ(f.nav->presentedViewController(), nullptr);

    struct Shaken : ViewController {
        int shakes = 0;
        void motionEnded(EventSubtype motion, const Event&) override
        {
            if (motion == EventSubtype::MotionShake)
                ++shakes;
        }
    };
    auto shaken = std::make_shared<Shaken>();
    f.a->presentViewController(shaken, false);
    // The shake is given to the window, and the presented controller on top must be the one to
    // receive it.
    f.window->shake(2.0);
    EXPECT_EQ(shaken->shakes, 1);
}

} // namespace controller_test

namespace controller_layout_test {

// Notes each layout call and where its subview stood when the controller heard of it.
class LayoutNotingController : public platform::ViewController {
public:
    std::vector<std::string> calls;
    platform::Rect childFrameWhenDone;
    std::shared_ptr<platform::View> child;
    void viewDidLoad() override
    {
        child = platform::makeView<platform::View>();
        // Keeps the autoresizing mask from adding constraints of its own, so the pins below alone
        // decide the frame.
        child->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(child);
        // Pinned 10 points in from every edge.
        view()->addConstraints(platform::LayoutConstraint::withVisualFormat("|-10-[c]-10-|", 0, {}, { { "c", child } }));
        // The V: prefix makes this the vertical pair; the line above pins left and right.
        view()->addConstraints(platform::LayoutConstraint::withVisualFormat("V:|-10-[c]-10-|", 0, {}, { { "c", child } }));
    }
    void viewWillLayoutSubviews() override { calls.push_back("will"); }
    void viewDidLayoutSubviews() override
    {
        calls.push_back("did");
        // Copied at the moment of the callback, which shows whether the constraints had already
        // been applied by then.
        childFrameWhenDone = child->frame();
    }
};

TEST(ControllerLayout, TheControllerHearsAroundItsViewsLayoutAfterTheConstraints)
{
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    auto controller = std::make_shared<LayoutNotingController>();
    window->makeKeyAndVisible();
    // Asking for the view loads it, so the child and its constraints exist before the view joins
    // the window.
    controller->view()->setFrame({ 0, 0, 320, 480 });
    window->addSubview(controller->view());
    window->layoutIfNeeded();
    // The first layout may take more than one round, so only the first and last calls are fixed
    // here. The resize further down must give exactly one round.
    ASSERT_GE(controller->calls.size(), 2u);
    EXPECT_EQ(controller->calls[0], "will");
    EXPECT_EQ(controller->calls.back(), "did");
    // The 10-point margins on both sides leave 320 - 20 = 300 by 480 - 20 = 460.
    EXPECT_EQ(controller->childFrameWhenDone, (platform::Rect { 10, 10, 300, 460 }));

    // Nothing to lay out: no call. A new size: one more round.
    controller->calls.clear();
    window->layoutIfNeeded();
    EXPECT_TRUE(controller->calls.empty());
    controller->view()->setFrame({ 0, 0, 200, 100 });
    window->layoutIfNeeded();
    EXPECT_EQ(controller->calls, (std::vector<std::string> { "will", "did" }));
    // The same margins inside 200x100 leave 180x80, so the child was laid out again before the
    // controller was told.
    EXPECT_EQ(controller->childFrameWhenDone, (platform::Rect { 10, 10, 180, 80 }));
}

} // namespace controller_layout_test
