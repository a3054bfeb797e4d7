/*
 * Presents the dropdown from anchor rectangles and checks where its panel hangs and what closes
 * it. A tap on the background and the task manager's interrupt call take the same way: the
 * delegate is asked first, and only if it agrees does the dropdown close and the delegate hear of
 * it. Taps carry their own times, so nothing here waits for a real clock.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "ui/MPDropdownController.h"
#include "ui/testing/UITestStage.h"

namespace dropdown_test {

using namespace platform;

// Counts questions and closings apart, since a refused question must not lead to a closing. The
// answer is read at each question, so a test can change it midway.
class Listener : public IMPDropdownController {
public:
    bool allow { true };
    int asked { 0 };
    int dismissed { 0 };
    bool implementsShouldDismissDropdown() const override { return true; }
    bool dropdownControllerShouldDismissDropdown(MPDropdownController&) override
    {
        ++asked;
        return allow;
    }
    void dropdownControllerDidDismissDropdown(MPDropdownController&) override { ++dismissed; }
};

// A menu with one button at its top left.
class Menu : public ViewController {
public:
    std::shared_ptr<Button> button = Button::withType(ButtonType::Custom);
    void viewDidLoad() override
    {
        button->setFrame({ 0, 0, 100, 40 });
        view()->addSubview(button);
    }
};

struct Stage : ui_testing::MainWindowStage {
    std::shared_ptr<Menu> menu = std::make_shared<Menu>();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<MPDropdownController> dropdown = MPDropdownController::create(menu);
    Stage() { dropdown->setDelegate(listener); }
    // The tick one second later lets what the tap started run to its end, so results can be
    // checked right away. Taps in one test need times more than 1 apart, or time would run
    // backwards.
    void tap(Point p, double t)
    {
        ApplicationWindows::shared().tap(p, t);
        ApplicationWindows::shared().tick(t + 1);
    }
};


TEST(Dropdown, HangsBelowTheAnchorWithTheDefaultSize)
{
    Stage s;
    s.dropdown->presentFromRect({ 100, 200, 40, 30 }, s.root->view(), false);
    auto internal = s.dropdown->internalController();
    // The middle of the anchor's bottom edge: 100 + 40 / 2 = 120 and 200 + 30 = 230.
    EXPECT_EQ(internal->position(), Point(120, 230));
    EXPECT_TRUE(s.dropdown->isVisible());
    s.window->layoutIfNeeded();
    EXPECT_EQ(internal->arrow()->center().x, 120);
    // This menu states no preferred size, so the default applies: 320 wide and the screen's height
    // less 100, which is 468 on a screen 568 tall.
    EXPECT_EQ(internal->contentSize(), Size(320, Screen::main().bounds().size.height - 100));
    // The panel starts 1 below the position's 230.
    EXPECT_EQ(internal->contentView()->frame().y(), 231);
    EXPECT_EQ(internal->yContentConstraint()->constant(), 0);
    EXPECT_TRUE(s.dropdown->gestureRecognizer()); // appeared: taps now close it
}

TEST(Dropdown, TapsOnTheBackgroundCloseButNotOnTheContentsButtons)
{
    Stage s;
    s.menu->setPreferredContentSize({ 200, 100 });
    s.dropdown->presentFromRect({ 100, 200, 40, 30 }, s.root->view(), false);
    s.window->layoutIfNeeded();
    const auto content = s.dropdown->internalController()->contentView()->frame();
    // The button covers 100 x 40 of the 200 x 100 menu: (10, 10) hits it, (150, 80) lands beside
    // it. The menu's own root view counts as background, although it is inside the panel.
    s.tap({ content.x() + 10, content.y() + 10 }, 1); // the menu's button
    EXPECT_TRUE(s.dropdown->isVisible());
    s.tap({ content.x() + 150, content.y() + 80 }, 3); // the menu's bare root view
    EXPECT_FALSE(s.dropdown->isVisible());
    EXPECT_EQ(s.listener->dismissed, 1);
    EXPECT_FALSE(s.dropdown->gestureRecognizer());
}

TEST(Dropdown, ADelegateThatSaysNoKeepsItOpen)
{
    Stage s;
    s.listener->allow = false;
    s.dropdown->dismissAnimated(true); // not presented: the delegate is not asked
    EXPECT_EQ(s.listener->asked, 0);
    s.dropdown->presentFromRect({ 100, 200, 40, 30 }, s.root->view(), false);
    s.tap({ 300, 20 }, 1);
    EXPECT_TRUE(s.dropdown->isVisible());
    // Interrupting asks the delegate just as a tap does, so the count comes to 2: one tap and one
    // interruption.
    MPModalActivityTaskManaging::defaultManager()->interruptActiveTasks();
    EXPECT_TRUE(s.dropdown->isVisible());
    EXPECT_EQ(s.listener->asked, 2);
    s.listener->allow = true;
    MPModalActivityTaskManaging::defaultManager()->interruptActiveTasks();
    EXPECT_FALSE(s.dropdown->isVisible());
    EXPECT_EQ(s.listener->dismissed, 1);
    // Closing has to take the task off the manager as well, not just the panel off the screen.
    EXPECT_TRUE(MPModalActivityTaskManaging::defaultManager()->activeTasksCanBeInterrupted());
}

// A menu that learns its size when its view loads, as the settings list does.
class SizedOnLoadMenu : public ViewController {
public:
    void viewDidLoad() override { setPreferredContentSize({ 200, 250 }); }
};

// Opened again and again from a button at the right end of the bar (a new
// dropdown each time, as the phone's home screen does), the panel keeps
// its size and place: under the arrow, inside the screen, and opaque.
TEST(Dropdown, ReopenedFromTheSameAnchorItHangsInTheSamePlaceOnItsOwnBackground)
{
    ui_testing::MainWindowStage stage;
    // One menu serves all three openings, so only the first has to load its view. A size read
    // before loading would make that opening differ from the later ones.
    auto menu = std::make_shared<SizedOnLoadMenu>();
    const auto screen = stage.root->view()->bounds();
    // The anchor's middle is 45 from the right edge, so a 200 wide panel centred on it would stick
    // out by 100 - 45 = 55. The panel has to move inwards while the arrow stays within its width.
    const Rect anchor { screen.size.width - 90, 20, 90, 44 };
    std::optional<Rect> first;
    for (int time = 0; time < 3; ++time) {
        auto dropdown = MPDropdownController::create(menu);
        dropdown->presentFromRect(anchor, stage.root->view(), false);
        stage.window->layoutIfNeeded();
        auto internal = dropdown->internalController();
        // A null target converts to window coordinates, so that panel, arrow and screen can be
        // compared in one space.
        const auto panel = internal->contentView()->convertRectTo(internal->contentView()->bounds(), nullptr);
        EXPECT_EQ(panel.size, Size(200, 250)) << "opening " << time;
        EXPECT_TRUE(screen.contains(panel)) << "opening " << time;
        const double arrow = internal->arrow()->convertRectTo(internal->arrow()->bounds(), nullptr).center().x;
        EXPECT_GT(arrow, panel.minX()) << "opening " << time;
        EXPECT_LT(arrow, panel.maxX()) << "opening " << time;
        const auto& background = internal->contentView()->backgroundColor();
        ASSERT_TRUE(background) << "opening " << time;
        // Anything less than 1 would let the screen beneath show through the menu.
        EXPECT_EQ(background->alpha(), 1) << "opening " << time;
        if (first) {
            EXPECT_EQ(panel, *first) << "opening " << time << " moved the panel";
        }
        // Replaced on each round, so an opening is compared with the one just before it.
        first = panel;
        // Closed without animation, so that the next dropdown does not open over one still fading.
        dropdown->dismissAnimated(false);
    }
}

TEST(Dropdown, NilContentGivesNoDropdown)
{
    EXPECT_FALSE(MPDropdownController::create(nullptr));
}

} // namespace dropdown_test
