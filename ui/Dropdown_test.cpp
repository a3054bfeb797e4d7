#include <gtest/gtest.h>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "ui/MPDropdownController.h"
#include "ui/testing/UITestStage.h"

namespace dropdown_test {

using namespace platform;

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
    EXPECT_EQ(internal->position(), Point(120, 230));
    EXPECT_TRUE(s.dropdown->isVisible());
    s.window->layoutIfNeeded();
    EXPECT_EQ(internal->arrow()->center().x, 120);
    EXPECT_EQ(internal->contentSize(), Size(320, Screen::main().bounds().size.height - 100));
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
    MPModalActivityTaskManaging::defaultManager()->interruptActiveTasks();
    EXPECT_TRUE(s.dropdown->isVisible());
    EXPECT_EQ(s.listener->asked, 2);
    s.listener->allow = true;
    MPModalActivityTaskManaging::defaultManager()->interruptActiveTasks();
    EXPECT_FALSE(s.dropdown->isVisible());
    EXPECT_EQ(s.listener->dismissed, 1);
    EXPECT_TRUE(MPModalActivityTaskManaging::defaultManager()->activeTasksCanBeInterrupted());
}

TEST(Dropdown, NilContentGivesNoDropdown)
{
    EXPECT_FALSE(MPDropdownController::create(nullptr));
}

} // namespace dropdown_test
