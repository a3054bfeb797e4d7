/*
 * Tests the navigation-bar helpers, the lookups of the key window and top controller, and the two
 * bar buttons. Tests that need a controller tree build a Screens value, which installs the
 * application delegate and shows the root; they then present the navigation controller, call a
 * helper and check the bar items or the tree. The helpers find the root through the delegate, so
 * swapping delegate->root changes what they find. The delegate belongs to the shared application,
 * so Screens takes it away again at its end.
 */
#include <gtest/gtest.h>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "ui/MPBackButton.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIApplication+Additions.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/testing/UITestStage.h"

namespace ui_additions_test {

using namespace platform;
namespace UIA = UIViewController_UIAdditions;

// The application delegate's "mainViewController".
// Adopts only MPMainController.
class HalfRoot : public ViewController, public MPMainController {
public:
    bool handleURL(const URL&) override { return false; }
    void startDeviceSetup() override { }
};

// Members are made in the order written, and nav takes first as its root, so first must stay
// declared above it. Nothing is presented yet: each test that needs nav on screen presents it
// itself.
struct Screens {
    std::shared_ptr<ui_testing::MainViewControllerDelegate> delegate = std::make_shared<ui_testing::MainViewControllerDelegate>();
    std::shared_ptr<MPMainViewController> root = std::make_shared<MPMainViewController>();
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    ViewControllerRef first = std::make_shared<ViewController>();
    ViewControllerRef second = std::make_shared<ViewController>();
    NavigationControllerRef nav = std::make_shared<NavigationController>(first);
    Screens()
    {
        delegate->root = root;
        Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The destructor's body runs before the members go, so the delegate is cleared while the root
    // and window still exist.
    ~Screens() { Application::sharedApplication()->setDelegate(nullptr); }
};


TEST(UIAdditions, SecondScreenGetsTheBackArrowAndLosesItAsRoot)
{
    Screens s;
    s.root->presentViewController(s.nav, false);
    s.nav->pushViewController(s.second, false);
    UIA::setupBackButtonItem(*s.second);
    auto item = s.second->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->tag(), -1);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPBackButton>(item->customView()));

    UIA::setupBackButtonItem(*s.first); // the root of the stack
    EXPECT_FALSE(s.first->navigationItem().leftBarButtonItem());

    // Now second is the root of the stack but still carries the arrow from the first call, so the
    // helper must remove an item here, not just refrain from adding one.
    s.nav->setViewControllers({ s.second });
    UIA::setupBackButtonItem(*s.second);
    EXPECT_FALSE(s.second->navigationItem().leftBarButtonItem());
}

// The comparison is by pointer: the very same item must remain, even though second is above the
// root and would otherwise get the arrow.
TEST(UIAdditions, TheScreensOwnLeftItemIsKept)
{
    Screens s;
    s.root->presentViewController(s.nav, false);
    s.nav->pushViewController(s.second, false);
    auto own = std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Plain);
    own->setTag(7);
    s.second->navigationItem().setLeftBarButtonItem(own);
    UIA::setupBackButtonItem(*s.second);
    EXPECT_EQ(s.second->navigationItem().leftBarButtonItem(), own);
}

TEST(UIAdditions, TappingBackTwicePopsOnlyOneScreen)
{
    Screens s;
    auto third = std::make_shared<ViewController>();
    s.root->presentViewController(s.nav, false);
    s.nav->pushViewController(s.second, false);
    s.nav->pushViewController(third, false);
    UIA::setupBackButtonItem(*third);
    auto button = std::dynamic_pointer_cast<Button>(third->navigationItem().leftBarButtonItem()->customView());
    ASSERT_TRUE(button);
    // The stack goes from first, second, third to first, second. The locals third and button keep
    // the popped screen and its button alive, so the second tap still reaches the action.
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(s.nav->topViewController(), s.second.get());
    button->sendActionsForControlEvents(ControlEventTouchUpInside); // the old screen is no longer on top
    EXPECT_EQ(s.nav->topViewController(), s.second.get());
    EXPECT_EQ(s.nav->viewControllers().size(), 2u);
}

TEST(UIAdditions, CloseDismissesThroughTheRootController)
{
    Screens s;
    s.root->presentViewController(s.nav, false);
    UIA::setupCloseButtonItem(*s.first);
    auto item = s.first->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    auto button = std::dynamic_pointer_cast<MPBarItemButton>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleColorType(), 1u);
    EXPECT_TRUE(button->isExclusiveTouch());
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    // No wait stands between the tap and this check, so the root must let go of the presented
    // controller within the tap's own call.
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
}

TEST(UIAdditions, WithoutARootThatAdoptsBothProtocolsCloseDoesNothing)
{
    Screens s;
    s.root->presentViewController(s.nav, false);
    EXPECT_TRUE(UIA::mainToolbarController());
    EXPECT_TRUE(UIA::mainController());
    // Only the delegate's answer changes. The old root stays in the window and goes on presenting
    // nav, which is how the test sees that close dismissed nothing.
    s.delegate->root = std::make_shared<HalfRoot>();
    EXPECT_FALSE(UIA::mainToolbarController());
    EXPECT_TRUE(UIA::mainController());
    UIA::close(*s.first);
    EXPECT_EQ(s.root->presentedViewController(), s.nav.get());
    s.delegate->root = nullptr;
    EXPECT_FALSE(UIA::mainController());
}

TEST(UIAdditions, TheBuilderIsTheDefaultThemeOnceTheRootIsMade)
{
    Screens s;
    auto builder = UIA::UIBuilder(*s.first);
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->objectClass().name(), "MPUIScreenBuilder");
}

// The root presents nav and nav presents inner, so the top controller is the end of that chain,
// not the root of the alert window, although the alert window is key.
TEST(UIAdditions, KeyNormalWindowSkipsAKeyAlertWindowAndTopFollowsPresentations)
{
    Screens s;
    auto inner = std::make_shared<ViewController>();
    s.root->presentViewController(s.nav, false);
    s.nav->presentViewController(inner, false);
    auto alert = makeView<Window>(Rect { 0, 0, 320, 568 });
    alert->setWindowLevel(kWindowLevelAlert);
    alert->setRootViewController(std::make_shared<ViewController>());
    alert->makeKeyAndVisible();
    EXPECT_EQ(UIApplication_Additions::keyNormalWindow(), s.window);
    EXPECT_EQ(UIApplication_Additions::topViewController(), inner);
    alert->setHidden(true);
}

// The title is set for the highlighted state but read for the normal one. The test sets no frame,
// so the width must come from the button.
TEST(BarItemButton, AnyStateSetsTheNormalTitle)
{
    auto button = MPBarItemButton::create(2, "Done", {});
    button->setTitle("Later", ControlStateHighlighted);
    EXPECT_EQ(button->titleForState(ControlStateNormal).value_or(""), "Later");
    EXPECT_GT(button->frame().size.width, 0);
}

TEST(BarItemButton, ColourTypeOneIsDarkGrayOthersBlue)
{
    Screens s; // installs the default theme
    auto dark = MPBarItemButton::create(1, "Close", {});
    auto blue = MPBarItemButton::create(2, "Save", {});
    // Colour components run from 0 to 1, so they are multiplied by 255 first. Each check samples
    // one component in one state.
    EXPECT_NEAR(dark->titleColorForState(ControlStateHighlighted).red() * 255, 135, 1e-6);
    EXPECT_NEAR(blue->titleColorForState(ControlStateNormal).blue() * 255, 214, 1e-6);
    EXPECT_NEAR(blue->titleColorForState(ControlStateDisabled).red() * 255, 127, 1e-6);
}

// With a left inset of 16, the alignment rectangle starts 16 points inside the frame's left edge.
TEST(BackButton, IsFortyThreeWideAndAlignsSixteenLeft)
{
    auto button = MPBackButton::create();
    EXPECT_EQ(button->frame().size.width, 43.0);
    EXPECT_EQ(button->alignmentRectInsets().left, 16.0);
    EXPECT_EQ(button->buttonType(), ButtonType::Custom);
    EXPECT_TRUE(button->isExclusiveTouch());
}

} // namespace ui_additions_test
