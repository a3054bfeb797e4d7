// The web page screen with a local page loaded, drawn at phone and tablet
// size against committed pictures, and a missing local page.
#include <gtest/gtest.h>

#include <fstream>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "ui/testing/UITestStage.h"

namespace web_view_screenshot_test {

using namespace platform;

// Builds a window of a chosen size with the page screen presented in it, and keeps its parts alive
// while a test reads or draws them.
struct PresentedPage {
    std::shared_ptr<ui_testing::MainViewControllerDelegate> delegate = std::make_shared<ui_testing::MainViewControllerDelegate>();
    std::shared_ptr<MPMainViewController> root = std::make_shared<MPMainViewController>();
    std::shared_ptr<Window> window;
    std::shared_ptr<MPWebViewController> screen;

    PresentedPage(Size size, const std::string& url)
    {
        window = makeView<Window>(Rect { { 0, 0 }, size });
        // Root and application delegate are in place before the window becomes visible, so
        // whatever that sets off can find them.
        delegate->root = root;
        Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        screen = MPWebViewController::create(url);
        root->presentViewController(std::make_shared<MPNavigationController>(screen), false);
        // Applies the constraints now, so that a picture taken next shows final frames.
        window->layoutIfNeeded();
    }
    // The application object is shared and outlives this page, so it must not keep the delegate
    // for later tests.
    ~PresentedPage() { Application::sharedApplication()->setDelegate(nullptr); }
};

std::string writePage(const platform::testing::TemporaryFolder& folder)
{
    std::ofstream(folder.file("terms.html"))
        << "<html><body><h1>Terms of use</h1><p>By printing with this application you agree to these example terms.</p>"
           "<p>Contact: help@example.com</p></body></html>";
    return "file://" + folder.file("terms.html");
}

std::shared_ptr<Image> drawPage(UserInterfaceIdiom idiom, Size size, const std::string& url)
{
    // The idiom belongs to the shared device, so it is set before the screen is built and put back
    // once the picture is taken.
    Device::currentDevice()->setUserInterfaceIdiom(idiom);
    PresentedPage page(size, url);
    // No run loop is turned here: the local page must have finished while it was being presented,
    // or the spinner would be in the picture.
    EXPECT_FALSE(page.screen->alert());
    EXPECT_FALSE(page.screen->activityIndicator()->isAnimating());
    EXPECT_NE(page.screen->webView()->shownText().find("Terms of use"), std::string::npos);
    auto image = snapshotView(*page.window, 1);
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    // A failed snapshot comes back as null, which the caller's ASSERT_NE turns into a test failure
    // before the picture is dereferenced.
    return image.ok() ? image.value() : nullptr;
}

TEST(MPWebViewControllerScreenshot, LocalPageAtPhoneAndTabletSizeMatchesItsReferences)
{
    // Must outlive both drawings, since each loads the page from this folder anew.
    platform::testing::TemporaryFolder folder;
    const std::string url = writePage(folder);
    auto phone = drawPage(UserInterfaceIdiom::Phone, { 320, 568 }, url);
    ASSERT_NE(phone, nullptr);
    platform::testing::expectMatchesReference(*phone, "web-page-screen-phone.png");
    auto pad = drawPage(UserInterfaceIdiom::Pad, { 1024, 768 }, url);
    ASSERT_NE(pad, nullptr);
    platform::testing::expectMatchesReference(*pad, "web-page-screen-pad.png");
}

TEST(MPWebViewControllerScreenshot, MissingLocalPageShowsTheConnectionAlert)
{
    platform::testing::TemporaryFolder folder;
    // This file is never written, so the load fails during presentation and the alert is already
    // there on the next line.
    PresentedPage page({ 320, 568 }, "file://" + folder.file("absent.html"));
    ASSERT_TRUE(page.screen->alert());
    EXPECT_TRUE(page.screen->alert()->isVisible());
    EXPECT_FALSE(page.screen->activityIndicator()->isAnimating());
}

} // namespace web_view_screenshot_test
