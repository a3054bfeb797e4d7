/*
 * Tests the popover from its chrome up to whole-screen pictures. The background tests lay out a
 * bare view and compare frames and artwork; the controller tests present from a main-window stage
 * and follow visibility, delegate calls and the modal activity manager. The device's system
 * version and idiom and the default manager are shared by the whole process, so overrides have to
 * be cleared and popovers closed before the next case runs.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPPopoverBackgroundView.h"
#include "ui/MPPopoverController.h"
#include "ui/testing/UITestImages.h"
#include "ui/testing/UITestStage.h"

namespace popover_test {

using namespace platform;

// Gives the answer set in allow when asked whether to close, and counts the reports of a finished
// dismissal.
class Listener : public MPPopoverControllerDelegate {
public:
    bool allow { true };
    int dismissed { 0 };
    void popoverControllerDidDismissPopover(MPPopoverController&) override { ++dismissed; }
    // Announces that the question below is answered, so that the controller has a reason to ask
    // it.
    bool implementsShouldDismissPopover() const override { return true; }
    bool popoverControllerShouldDismissPopover(MPPopoverController&) override { return allow; }
};

class Printers : public TableViewController {
public:
    int numberOfRows(TableView&, int) override { return 4; }
    TableViewCellRef cellForRow(TableView&, const IndexPath& path) override
    {
        auto cell = makeView<TableViewCell>(TableViewCellStyle::Default);
        cell->textLabel().setText("Printer " + std::to_string(path.row + 1) + " (printer.example.com)");
        return cell;
    }
};

struct Stage : ui_testing::MainWindowStage {
    explicit Stage(Size size = { 1024, 768 }) : MainWindowStage(size) { }
    // Clears the version override even when a failed ASSERT leaves the test early; otherwise later
    // tests would run under the faked system.
    ~Stage() { Device::currentDevice()->setSystemVersionForTesting(std::nullopt); }
    // A copy would clear the override when it is destroyed, while the original stage is still in
    // use.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
};


// The arrow is centred on its edge, moved by the offset and kept 10 points from the corners. On
// the 300-point top edge the centred x is (300 - 32) / 2 = 134; an offset of 200 would give 334
// and is held at 300 - 32 - 10 = 258, and -200 would give -66 and is held at 10. Direction 8 with
// offset 30 moves down its side: (200 - 32) / 2 + 30 = 114. The value 3 names two edges at once,
// so there is no arrow and the panel is the whole popover with the outset.
TEST(PopoverBackground, ArrowPlacementAlongItsEdge)
{
    struct Case {
        unsigned direction;
        double offset;
        Rect arrow;
        // Before the outset the panel reaches one point under the 13-point arrow, so no gap shows
        // between them. For direction 1 it starts at 12, and 12 - 5 = 7; for direction 2 it ends
        // at 188 while the arrow starts at 187.
        Rect background; // after the 5-point outset
    };
    // A 300 x 200 popover.
    const Case cases[] = {
        { 1, 0, { 134, 0, 32, 13 }, { -5, 7, 310, 197 } },
        { 1, 200, { 258, 0, 32, 13 }, { -5, 7, 310, 197 } },
        { 1, -200, { 10, 0, 32, 13 }, { -5, 7, 310, 197 } },
        { 2, 0, { 134, 187, 32, 13 }, { -5, -5, 310, 198 } },
        { 4, 0, { 0, 84, 13, 32 }, { 7, -5, 299, 210 } },
        { 8, 30, { 287, 114, 13, 32 }, { -5, -5, 298, 210 } },
        { 3, 0, { 0, 0, 0, 0 }, { -5, -5, 310, 210 } },
    };
    for (const auto& c : cases) {
        auto view = MPPopoverBackgroundView::create({ 0, 0, 300, 200 });
        view->setArrowDirection(c.direction);
        view->setArrowOffset(c.offset);
        view->layoutSubviews();
        EXPECT_EQ(view->arrowView().frame(), c.arrow) << c.direction << " " << c.offset;
        EXPECT_EQ(view->backgroundView().frame(), c.background) << c.direction << " " << c.offset;
    }
}

// One layout settles the chrome: it asks for no other, and a later one
// keeps the artwork it loaded (a popover on screen once re-read its files
// and asked for another layout at every frame). The arrow still follows a
// change of edge.
TEST(PopoverBackground, LayoutSettlesAndKeepsItsArtwork)
{
    ui_testing::TestImages images;
    // The two arrow pictures differ in height, 13 against 14, so the height alone tells which one
    // was loaded.
    images.add("Popover_Background_resizable", 30, 30);
    images.add("Popover_arrow_up", 32, 13);
    images.add("Popover_arrow_bottom", 32, 14);
    auto view = MPPopoverBackgroundView::create({ 0, 0, 300, 200 });
    view->layoutIfNeeded();
    EXPECT_FALSE(view->needsLayout());
    const auto panel = view->backgroundView().image();
    const auto arrow = view->arrowView().image();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->size().height, 13);
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_FALSE(view->needsLayout());
    // The pointers are compared, not the pictures' contents: an equal picture read again from its
    // file would be another object and fail here.
    EXPECT_EQ(view->backgroundView().image().get(), panel.get());
    EXPECT_EQ(view->arrowView().image().get(), arrow.get());
    // Changing the edge must replace the arrow's artwork while the panel keeps the object it
    // already has.
    view->setArrowDirection(2);
    view->layoutIfNeeded();
    EXPECT_FALSE(view->needsLayout());
    ASSERT_TRUE(view->arrowView().image());
    EXPECT_EQ(view->arrowView().image()->size().height, 14);
    EXPECT_EQ(view->backgroundView().image().get(), panel.get());
}

// Style 1 goes without the dimming view and tiles the sheet picture with a cap inset of 1. The
// default style has the dimming view as its first subview, which puts it behind the arrow and the
// panel.
TEST(PopoverBackground, PlainStyleHasNoDimmingAndTheSheetPanel)
{
    ui_testing::TestImages images;
    images.add("ActionSheet_bottom_Resizeble", 10, 10);
    auto plain = MPPopoverBackgroundView::create({ 0, 0, 100, 100 }, 1);
    plain->layoutSubviews();
    EXPECT_FALSE(plain->dimmingView());
    ASSERT_TRUE(plain->backgroundView().image());
    EXPECT_EQ(plain->backgroundView().image()->capInsets().top, 1);
    EXPECT_EQ(plain->backgroundView().image()->resizingMode(), ImageResizingMode::Tile);
    auto dimmed = MPPopoverBackgroundView::create({ 0, 0, 100, 100 });
    ASSERT_TRUE(dimmed->dimmingView());
    EXPECT_EQ(dimmed->subviews().front(), dimmed->dimmingView());
}

TEST(PopoverController, VisibleOnlyOnceThePresentationFinished)
{
    Stage s;
    auto content = std::make_shared<ViewController>();
    auto popover = MPPopoverController::create(content);
    auto anchor = makeView<View>(Rect { 100, 100, 40, 40 });
    s.root->view()->addSubview(anchor);
    bool visibleInCompletion = false;
    EXPECT_FALSE(popover->isPopoverVisible());
    // With no animation the completion has run by the time this call returns, so the flag can be
    // checked on the next line. It records visibility from inside the completion, where the
    // popover must already count as visible.
    popover->presentPopoverFromRect(anchor->bounds(), anchor, PopoverArrowDirectionAny, false,
        [&] { visibleInCompletion = popover->isPopoverVisible(); });
    EXPECT_TRUE(visibleInCompletion);
    EXPECT_EQ(content->modalPresentationStyle(), ModalPresentationStyle::Popover);
    EXPECT_EQ(popover->popoverContentSize(), Size(0, 0));
    // The size is handed on to the content controller as its preferred size; the popover's own
    // getter still reads zero afterwards.
    popover->setPopoverContentSize({ 320, 200 });
    EXPECT_EQ(popover->popoverContentSize(), Size(0, 0));
    EXPECT_EQ(content->preferredContentSize(), Size(320, 200));
    auto manager = MPModalActivityTaskManaging::defaultManager();
    EXPECT_FALSE(manager->activeTasksCanBeInterrupted() == false); // a popover may always be interrupted
    // While it is presented the popover counts as a modal activity, though one that does not block
    // interruption.
    EXPECT_TRUE(popover->hasModalActivity());
    popover->dismissPopoverAnimated(false, {});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
}

// Closing through the activity manager takes the popover off the screen but is not a dismissal by
// the user, so the listener's count stays at 0.
TEST(PopoverController, InterruptionClosesWithoutTellingTheDelegate)
{
    Stage s;
    auto listener = std::make_shared<Listener>();
    auto popover = MPPopoverController::create(std::make_shared<ViewController>());
    popover->setDelegate(listener);
    popover->presentPopoverFromRect({ 10, 10, 1, 1 }, s.root->view(), PopoverArrowDirectionAny, false, {});
    MPModalActivityTaskManaging::defaultManager()->interruptActiveTasks();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
    EXPECT_EQ(listener->dismissed, 0);
}

// Runs the same refusal and acceptance under two system versions, because the popover is backed by
// a presentation controller in one mode and by a platform popover object in the other.
TEST(PopoverController, AnOutsideTapAsksTheDelegateInBothModes)
{
    for (const char* system : { "9.3.0", "7.1.0" }) {
        Stage s;
        // Set before the popover is created and presented, so that both steps see the same
        // version. The stage is declared first and therefore destroyed last, which keeps the
        // override in force until the popover is gone.
        Device::currentDevice()->setSystemVersionForTesting(std::string(system));
        auto listener = std::make_shared<Listener>();
        auto popover = MPPopoverController::create(std::make_shared<ViewController>());
        popover->setDelegate(listener);
        popover->presentPopoverFromRect({ 500, 300, 10, 10 }, s.root->view(), PopoverArrowDirectionAny, false, {});
        ASSERT_TRUE(popover->isPopoverVisible()) << system;
        // Imitates the tap for whichever backing object exists. The presentation controller
        // handles it all by itself; for the platform popover the sequence is played by hand: ask,
        // and on a yes close first and report afterwards. The void() gives both branches of the
        // conditional the same type.
        auto tapOutside = [&] {
            if (popover->popoverPresentationController())
                popover->popoverPresentationController()->outsideTapped();
            else
                popover->popoverControllerShouldDismissPopover(*popover->popover()) ? popover->popover()->dismissPopover(false),
                    popover->popoverControllerDidDismissPopover(*popover->popover()) : void();
        };
        // A refusal must leave the popover open and unreported, so the second tap below starts
        // from the same state.
        listener->allow = false;
        tapOutside();
        EXPECT_TRUE(popover->isPopoverVisible()) << system;
        EXPECT_EQ(listener->dismissed, 0) << system;
        listener->allow = true;
        tapOutside();
        EXPECT_FALSE(popover->isPopoverVisible()) << system;
        EXPECT_EQ(listener->dismissed, 1) << system;
        // Nothing that blocks interruption may be left in the shared manager for the next pass or
        // test.
        EXPECT_TRUE(MPModalActivityTaskManaging::defaultManager()->activeTasksCanBeInterrupted());
    }
}

TEST(PopoverController, ReferencePicturesWithATable)
{
    // On a phone the platform shows a popover presentation full screen.
    const std::tuple<Size, UserInterfaceIdiom, const char*> screens[] = {
        { { 1024, 768 }, UserInterfaceIdiom::Pad, "ui-popover-table-tablet.png" },
        { { 320, 568 }, UserInterfaceIdiom::Phone, "ui-popover-table-phone.png" } };
    for (const auto& [size, idiom, name] : screens) {
        // The stage does not undo this override, as its destructor clears just the system version;
        // the last line of the test does it.
        Device::currentDevice()->setUserInterfaceIdiom(idiom);
        ui_testing::TestImages images;
        images.add("Popover_Background_resizable", 30, 30, Color(0.98, 0.98, 0.98, 1));
        images.add("Popover_arrow_up", 32, 13, Color(0.98, 0.98, 0.98, 1));
        Stage s(size);
        s.root->view()->setBackgroundColor(Color::whiteColor());
        auto content = std::make_shared<Printers>();
        content->setPreferredContentSize({ 280, 176 });
        auto popover = MPPopoverController::create(content);
        // The anchor is 40 points wide and centred: x is 492 on the 1024-point screen and 140 on
        // the 320-point one.
        popover->presentPopoverFromRect({ size.width / 2 - 20, 70, 40, 30 }, s.root->view(), PopoverArrowDirectionUp, false, {});
        // Layout has to be settled before the snapshot, or the picture could show frames from
        // before the presentation.
        s.window->layoutIfNeeded();
        auto image = snapshotView(*s.window, 1);
        ASSERT_TRUE(image);
        platform::testing::expectMatchesReference(**image, name);
        // Closed within the pass, so that the next screen starts with no popover presented.
        popover->dismissPopoverAnimated(false, {});
    }
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace popover_test
