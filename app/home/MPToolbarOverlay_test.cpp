// The toolbar overlay slides in over the application's window and goes
// again; the progress bar takes the toolbar colours.

#include <gtest/gtest.h>

#include "app/home/MPToolbarProgressView.h"
#include "app/shell/MPMainViewController.h"
#include "ui/MPToolbarViewController.h"
#include "platform/foundation/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "ui/shell/MPMainController.h"
#include "ui/testing/UITestImages.h"

namespace toolbar_overlay_test {

// Application delegate that supplies mainWindow through the window owner interface. The sliding
// test installs it and then expects the overlay inside that window.
class WindowOwner final : public platform::ApplicationDelegate, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::View> mainWindow;
    std::shared_ptr<platform::View> window() const override { return mainWindow; }
};

TEST(MPToolbarViewController, TheToolbarIsTheBuildersWhiteOne)
{
    ui_testing::TestImages images;
    // The two pictures differ only in width, 4 against 6, so the width check below tells which of
    // them the toolbar took.
    images.add("toolbar_bottom_white", 4, 44);
    images.add("ToolBar_bottom_Resizable", 6, 44);
    MPMainViewController::setupUIBuilder();
    auto overlay = std::make_shared<MPToolbarViewController>(platform::makeView<platform::View>(), 60);
    const auto& bar = overlay->toolbar();
    ASSERT_TRUE(bar->backgroundImage());
    EXPECT_DOUBLE_EQ(bar->backgroundImage()->size().width, 4.0);
    EXPECT_FALSE(bar->isTranslucent());
}

TEST(MPToolbarViewController, SlidesInOverTheWindowAndGoesAgain)
{
    auto owner = std::make_shared<WindowOwner>();
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    window->makeKeyAndVisible();
    owner->mainWindow = window;
    // The application object is shared by the whole process, so the delegate set here is taken out
    // again at the end of the test.
    platform::Application::sharedApplication()->setDelegate(owner);

    auto content = platform::makeView<platform::View>();
    auto overlay = std::make_shared<MPToolbarViewController>(content, 60);
    overlay->showToolbar();
    window->layoutIfNeeded();
    ASSERT_EQ(overlay->view()->superview(), window.get());
    EXPECT_EQ(overlay->view()->frame(), window->bounds());
    EXPECT_DOUBLE_EQ(overlay->toolbarBottomConstraint()->constant(), 0) << "slid in";
    // The bar sits at the bottom of the 568 point high window: 568 - 60 = 508. The content's frame
    // is relative to its superview and so starts at 0, 0.
    EXPECT_EQ(overlay->toolbar()->frame(), (platform::Rect { 0, 508, 320, 60 }));
    EXPECT_EQ(content->frame(), (platform::Rect { 0, 0, 320, 60 }));

    overlay->setToolbarHeight(90, true);
    window->layoutIfNeeded();
    // Growing the bar to 90 moves its top edge up, 568 - 90 = 478, while the bottom edge stays
    // put.
    EXPECT_EQ(overlay->toolbar()->frame(), (platform::Rect { 0, 478, 320, 90 }));

    bool done = false;
    overlay->dismissAnimated(false, [&] { done = true; });
    // Checked straight after the call, so a dismissal without animation has to run its completion
    // before it returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(overlay->view()->superview(), nullptr);
    platform::Application::sharedApplication()->setDelegate(nullptr);
    window->setHidden(true);
}

TEST(MPToolbarProgressView, ToolbarColours)
{
    auto progress = platform::makeView<MPToolbarProgressView>();
    progress->setFrame({ 0, 0, 100, 4 });
    // At 0.5 on a width of 100 the colours meet at x = 50. The pixels read below, x = 20 and x =
    // 80, lie well inside either half, at mid-height and away from the rounded ends.
    progress->setProgress(0.5);
    EXPECT_TRUE(progress->clipsToBounds());
    auto drawn = platform::snapshotView(*progress, 1);
    ASSERT_TRUE(drawn.ok());
    // The reference colours drawn the same way.
    auto swatch = [](const platform::Color& colour) {
        // Taking the reference through the same snapshot call means that any colour conversion or
        // rounding affects both sides of the comparison alike.
        auto plain = platform::makeView<platform::View>(platform::Rect { 0, 0, 4, 4 });
        plain->setBackgroundColor(colour);
        return platform::snapshotView(*plain, 1).value()->pixel(2, 2);
    };
    EXPECT_EQ(drawn.value()->pixel(20, 2), swatch(platform::Color::fromRGB255(26, 150, 214)));
    EXPECT_EQ(drawn.value()->pixel(80, 2), swatch(platform::Color::fromRGB255(213, 213, 213)));
}

} // namespace toolbar_overlay_test
