/*
 * Checks where a hint's bubble goes beside its anchor, which taps close it, and what its content
 * is told about appearing. The bubble's size is the content's plus the background's margins and
 * arrow; it goes below the anchor if there is room to spare, otherwise above, and content too tall
 * for that place scrolls. The last tests cover the ready-made hint content, whose title and close
 * button depend on the device.
 */
#include <gtest/gtest.h>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBaseHintViewController.h"
#include "ui/MPHintBackgroundView.h"
#include "ui/MPHintController.h"
#include "ui/testing/UITestStage.h"

namespace hint_controller_test {

using namespace platform;

// Keeps the appearance calls in order, so that a missing or doubled one shows up; a plus sign
// marks an animated call.
class Content : public ViewController {
public:
    std::vector<std::string> log;
    void viewWillAppear(bool a) override { log.push_back(a ? "willAppear+" : "willAppear"); }
    void viewDidAppear(bool a) override { log.push_back(a ? "didAppear+" : "didAppear"); }
    void viewWillDisappear(bool a) override { log.push_back(a ? "willDisappear+" : "willDisappear"); }
    void viewDidDisappear(bool a) override { log.push_back(a ? "didDisappear+" : "didDisappear"); }
};

// A phone-sized window (320 x 568) whose root view is the top view.
struct Stage : ui_testing::MainWindowStage {
    std::shared_ptr<Content> content = std::make_shared<Content>();
    std::shared_ptr<MPHintController> hint = MPHintController::create(content, MPHintPresentationStyleHint);
    Stage()
    {
        hint->view()->setFrame({ 0, 0, 320, 568 });
        // The margins are 10 on each side and the arrow is 7 tall: 180 + 20 = 200 and 60 + 20 + 7
        // = 87.
        hint->setHintContentSize({ 180, 60 }); // a 200 x 87 bubble with the hint background
    }
};


TEST(HintController, PlacementBesideTheAnchor)
{
    struct Case {
        const char* name;
        Rect anchor;
        // 1 puts the bubble below the anchor with the arrow on top, 2 puts it above with the arrow
        // at the bottom.
        unsigned direction;
        Rect bubble;
        double arrowOffset;
    };
    // Needed height 60 + 20 + 7 + 5 = 92.
    const Case cases[] = {
        { "centred below", { 140, 100, 40, 20 }, 1, { 60, 120, 200, 87 }, 0 },
        { "left edge", { 0, 100, 4, 20 }, 1, { 5, 120, 200, 87 }, -103 },
        { "near the bottom: above", { 140, 470, 40, 20 }, 2, { 60, 383, 200, 87 }, 0 },
        { "exactly the needed height below: above", { 140, 456, 40, 20 }, 2, { 60, 369, 200, 87 }, 0 },
        { "right, screen-centred", { 210, 100, 20, 20 }, 1, { 60, 120, 200, 87 }, 60 },
        { "right edge", { 300, 100, 20, 20 }, 1, { 115, 120, 200, 87 }, 95 },
    };
    for (const auto& c : cases) {
        Stage s;
        s.hint->presentHintFromRect(c.anchor, s.root->view(), false);
        auto background = s.hint->backgroundView();
        EXPECT_EQ(background->arrowDirection(), c.direction) << c.name;
        EXPECT_EQ(s.hint->hintView()->frame(), c.bubble) << c.name;
        EXPECT_EQ(background->arrowOffset(), c.arrowOffset) << c.name;
        // The arrow's 7 is added to the margin of 10 only when the arrow is on top.
        EXPECT_EQ(s.content->view()->frame(), Rect(10, c.direction == 1 ? 17 : 10, 180, 60)) << c.name;
        s.hint->dismissHintAnimated(false);
    }
}

TEST(HintController, NarrowArrowClampsAtTheLeft)
{
    Stage s;
    s.hint->presentHintFromRect({ 0, 100, 4, 20 }, s.root->view(), false);
    auto background = s.hint->backgroundView();
    background->layoutSubviews();
    // The offset of -103 would put the 15 wide arrow at 100 - 103 - 7.5 = -10.5, outside the
    // bubble, so it is held at 10.
    EXPECT_EQ(background->arrowView().frame(), Rect(10, 0, 15, 7));
}

TEST(HintController, NoRoomAboveScrolls)
{
    Stage s;
    // This needs 500 + 20 + 7 + 5 = 532, but there is 448 below the anchor and 100 above it.
    s.hint->setHintContentSize({ 180, 500 });
    s.hint->presentHintFromRect({ 140, 100, 40, 20 }, s.root->view(), false);
    EXPECT_EQ(s.hint->backgroundView()->arrowDirection(), 2u);
    // The bubble is cut to the room above: it starts 5 from the top and ends at the anchor, 5 + 95
    // = 100.
    EXPECT_EQ(s.hint->hintView()->frame(), Rect(60, 5, 200, 95));
    auto scroll = std::dynamic_pointer_cast<ScrollView>(s.hint->hintView()->subviews().back());
    ASSERT_TRUE(scroll);
    // The arrow's 7 comes off the bubble's 95. What scrolls is the content's 500 and a margin of
    // 10.
    EXPECT_EQ(scroll->frame(), Rect(0, 0, 200, 88));
    EXPECT_EQ(scroll->contentSize(), Size(180, 510));
    EXPECT_EQ(s.content->parentViewController(), s.hint.get());
}

TEST(HintController, PresentAgainEndsTheFirstWithoutAnimationAndOnlyOutsideTapsDismiss)
{
    Stage s;
    auto passthrough = makeView<View>(Rect { 0, 500, 100, 40 });
    s.root->view()->addSubview(passthrough);
    s.hint->setPassthroughViews({ passthrough });
    s.hint->presentHintFromRect({ 10, 100, 40, 20 }, s.root->view(), false);
    // Presenting while on show has to close the first round completely, so that the content gets
    // its calls in matching pairs.
    s.hint->presentHintFromRect({ 140, 100, 40, 20 }, s.root->view(), false);
    EXPECT_EQ(s.content->log, (std::vector<std::string> { "willAppear", "didAppear", "willDisappear", "didDisappear",
                                  "willAppear", "didAppear" }));
    // The first anchor's middle was 30, which gave an offset of 30 - 105 = -75; none of that may
    // be left over.
    EXPECT_EQ(s.hint->backgroundView()->arrowOffset(), 0); // centred the second time
    ApplicationWindows::shared().tap({ 160, 150 }, 1.0); // inside the bubble
    ApplicationWindows::shared().tick(2.0);
    EXPECT_TRUE(s.hint->isVisible());
    ApplicationWindows::shared().tap({ 50, 520 }, 3.0); // the passthrough view
    ApplicationWindows::shared().tick(4.0);
    EXPECT_TRUE(s.hint->isVisible());
    // This point is neither in the bubble nor in the passthrough view, so the tap closes the hint,
    // with animation this time.
    ApplicationWindows::shared().tap({ 300, 400 }, 5.0);
    ApplicationWindows::shared().tick(6.0);
    EXPECT_FALSE(s.hint->isVisible());
    EXPECT_EQ(s.content->log.back(), "didDisappear+");
}

TEST(HintController, NilContentGivesNoController)
{
    EXPECT_FALSE(MPHintController::create(nullptr));
    // Only null content is refused. With a style of 7 the controller is still made, but has no
    // background and no automatic placement.
    auto other = MPHintController::create(std::make_shared<ViewController>(), 7);
    EXPECT_FALSE(other->backgroundView());
    EXPECT_FALSE(other->autoPosition());
}

TEST(HintController, SheetSlidesUpFromTheBottom)
{
    Stage s;
    s.hint->setPresentationStyle(MPHintPresentationStyleSheet);
    s.hint->presentHintFromRect({ 140, 100, 40, 20 }, s.root->view(), false);
    // The sheet ignores the anchor. It rises by 80, the content's 60 and the margins, while the
    // view is still 87 tall, so its last 7 lie below the screen.
    EXPECT_EQ(s.hint->hintView()->frame(), Rect(0, 568 - 80, 200, 87));
    ASSERT_TRUE(s.hint->view()->backgroundColor());
    EXPECT_DOUBLE_EQ(s.hint->view()->backgroundColor()->alpha(), 0.5);
}

TEST(BaseHintViewController, PhoneShowsTitleAndCloseTabletNeither)
{
    struct Case {
        UserInterfaceIdiom idiom;
        bool chrome;
        double width;
    };
    // One flag covers title, close button and separate content view, as these come and go
    // together.
    for (const auto& c : { Case { UserInterfaceIdiom::Phone, true, 320 }, Case { UserInterfaceIdiom::Pad, false, 340 } }) {
        Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto hint = std::make_shared<MPBaseHintViewController>();
        hint->view()->setFrame({ 0, 0, 320, 400 });
        // Run by hand once the frame is set, so it has to work on a view that is already there; on
        // the tablet it widens 320 to 340.
        hint->viewDidLoad();
        EXPECT_EQ(hint->view()->frame().size.width, c.width);
        EXPECT_EQ(hint->preferredContentSize().width, c.width);
        EXPECT_EQ(hint->navigationItem().title() == localized("cHowDoIDoThis"), c.chrome);
        EXPECT_EQ(static_cast<bool>(hint->navigationItem().rightBarButtonItem()), c.chrome);
        EXPECT_EQ(hint->contentView() == hint->view(), !c.chrome);
    }
    // The device object is shared, so the override is lifted here, or later tests would run as a
    // tablet.
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(BaseHintViewController, CloseTellsTheDelegate)
{
    struct Listener : MPBaseHintViewControllerDelegate {
        int calls { 0 };
        void hintViewControllerWantsToDismiss(MPBaseHintViewController&) override { ++calls; }
    };
    auto listener = std::make_shared<Listener>();
    auto hint = std::make_shared<MPBaseHintViewController>();
    hint->setDelegate(listener);
    // The button sits inside the bar item as its custom view, so the touch has to be sent to it
    // and not to the item.
    auto button = std::dynamic_pointer_cast<Button>(hint->closeButton()->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(ControlStateNormal).value_or(""), MPBaseHintViewController::dismissButtonTitle());
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(listener->calls, 1);
}

} // namespace hint_controller_test
