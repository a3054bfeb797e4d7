/*
 * Puts plain controllers into four kinds of container and checks frames, parenthood and the
 * visibility of navigation bars. Frames are compared exactly, so a change to an inset or a pane
 * width shows up here. Where a child is swapped, the old one must lose its parent, while setting
 * the same child or list again must change nothing.
 */
#include <gtest/gtest.h>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/MPContainers.h"
#include "ui/testing/UITestImages.h"

namespace containers_test {

using namespace platform;

// Content whose preferred height is what the overlay goes by; the width of 300 is not checked.
class Sized : public ViewController {
public:
    explicit Sized(double height) { setPreferredContentSize({ 300, height }); }
};


TEST(ModalContainer, TopAreaBottomImageAndContentFrame)
{
    ui_testing::TestImages images;
    // The bottom strip is as tall as this picture, 20 of the 400, which leaves 380 for the top
    // area.
    images.add("Modal_Bottom", 40, 20);
    auto content = std::make_shared<ViewController>();
    auto modal = MPModalViewController::create(content);
    modal->view()->setFrame({ 0, 0, 500, 400 });
    // Called by hand, as there is no window here to drive the appearance.
    modal->viewWillAppear(false);
    EXPECT_EQ(modal->topBackground().frame(), Rect(0, 0, 500, 380));
    EXPECT_EQ(modal->bottomBackground().frame(), Rect(0, 380, 500, 20));
    // The content lies over both backgrounds: it starts 1 below the top and runs to the bottom
    // edge, 1 + 399 = 400.
    EXPECT_EQ(content->view()->frame(), Rect(0, 1, 500, 399));
    EXPECT_EQ(content->parentViewController(), modal.get());
}

TEST(OverlayContainer, ContainerTakesTheContentsPreferredHeight)
{
    auto content = std::make_shared<Sized>(200);
    auto overlay = MPOverlayViewController::create(content);
    auto parent = std::make_shared<ViewController>();
    parent->view()->setFrame({ 0, 0, 320, 568 });
    bool shown = false;
    overlay->showInViewController(*parent, [&] { shown = true; });
    // Checked with no turn of the run loop in between, so the completion has to run before the
    // call returns.
    EXPECT_TRUE(shown);
    parent->view()->layoutIfNeeded();
    EXPECT_EQ(overlay->containerView()->frame().size.height, 200);
    EXPECT_EQ(content->view()->frame().size.height, 200);
    overlay->setController(content); // the same: nothing
    EXPECT_EQ(content->parentViewController(), overlay.get());
    auto other = std::make_shared<Sized>(100);
    // The old content must go both as a child controller and from the view tree, or its view would
    // stay on show beside the new one.
    overlay->setController(other);
    EXPECT_EQ(content->parentViewController(), nullptr);
    EXPECT_EQ(content->view()->superview(), nullptr);
    EXPECT_EQ(other->parentViewController(), overlay.get());
    bool gone = false;
    overlay->dismissWithCompletion([&] { gone = true; });
    EXPECT_TRUE(gone);
    EXPECT_EQ(overlay->parentViewController(), nullptr);
}

TEST(SplitContainer, LeftPaneIs320WithASeparator)
{
    auto split = std::make_shared<MPSplitViewController>();
    split->view()->setFrame({ 0, 0, 1024, 768 });
    auto left = std::make_shared<ViewController>();
    auto right = std::make_shared<ViewController>();
    auto list = std::make_shared<const std::vector<ViewControllerRef>>(std::vector<ViewControllerRef> { left, right });
    split->setViewControllers(list);
    split->view()->layoutIfNeeded();
    // The left pane's 320 and the separator's 2 leave 1024 - 322 = 702 for the right pane, which
    // starts where the separator ends.
    EXPECT_EQ(left->view()->frame(), Rect(0, 0, 320, 768));
    EXPECT_EQ(split->separatorView().frame(), Rect(320, 0, 2, 768));
    EXPECT_EQ(right->view()->frame(), Rect(322, 0, 702, 768));
    split->setViewControllers(list); // the same list: nothing
    EXPECT_EQ(split->leftViewController(), left);
    auto other = std::make_shared<ViewController>();
    // The right controller is in both lists and only the left entry differs, so a swap has to work
    // while the other child is carried over.
    split->setViewControllers(std::make_shared<const std::vector<ViewControllerRef>>(std::vector<ViewControllerRef> { other, right }));
    EXPECT_EQ(left->parentViewController(), nullptr);
    EXPECT_EQ(split->leftViewController(), other);
}

TEST(ContentNavigation, PoppingShowsTheOwnersBarAgainCoveringDoesNot)
{
    // A visible window is needed, since the owner's bar follows the appearing and leaving of the
    // screen.
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto home = std::make_shared<ViewController>();
    auto owner = std::make_shared<NavigationController>(home);
    window->setRootViewController(owner);
    window->makeKeyAndVisible();
    auto inner = std::make_shared<MPNavigationController>(std::make_shared<ViewController>());
    auto screen = MPContentNavigationViewController::create(inner);
    // Two nested navigation controllers would show two bars, so wrapping hides the inner one at
    // once.
    EXPECT_TRUE(inner->isNavigationBarHidden());
    owner->pushViewController(screen, false);
    screen->setOwnerNavigationBarHidden(true);
    EXPECT_TRUE(owner->isNavigationBarHidden());
    owner->pushViewController(std::make_shared<ViewController>(), false); // covering
    // Covering makes the screen disappear too, but it is still on the stack, so the bar must not
    // come back as it does after the last pop.
    EXPECT_TRUE(owner->isNavigationBarHidden());
    owner->popViewController(false);
    EXPECT_TRUE(owner->isNavigationBarHidden()); // shown again: hidden as asked
    owner->popViewController(false); // leaving
    EXPECT_FALSE(owner->isNavigationBarHidden());
    // Undoes makeKeyAndVisible, so that the window is not still on show when the next test runs.
    window->setHidden(true);
}

} // namespace containers_test
