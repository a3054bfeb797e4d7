// The web page screen on the WebKitGTK engine with pages from nginx on
// loopback: a link the page follows itself reaches the screen, whose back
// button then follows the page's history.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/WebServers.h"
#include "ui/MPBackButton.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "ui/testing/UITestStage.h"

namespace web_view_webkit_test {

// Turns the main run loop until `done` holds or 30 seconds pass.
template <typename Predicate>
bool turnUntil(Predicate done)
{
    const platform::Date limit = platform::Date::now().addingTimeInterval(30);
    // Turns of at most about 0.05 seconds let the condition be asked again even when no event
    // arrives, up to some 600 idle turns in 30 seconds. A condition that already holds returns
    // without a turn.
    while (!done() && platform::Date::now() < limit)
        platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.05, true);
    return done();
}

class WebScreenOnWebKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        // The display comes first, before any WebKit view is made; on failure the reason is
        // printed and the test body is skipped.
        ASSERT_TRUE(platform::testing::useWebKitTestDisplay(reason)) << reason;
        ASSERT_TRUE(server.start()) << server.reason();
        // The link is relative, so from /files/a.html it leads to /files/b.html on the same
        // server.
        std::ofstream(server.files() + "/a.html") << "<html><head><title>A</title></head><body><a href='b.html'>Next</a></body></html>";
        std::ofstream(server.files() + "/b.html") << "<html><head><title>B</title></head><body>Second page</body></html>";
        platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
        stage.emplace();
    }
    void TearDown() override
    {
        stage.reset();
        platform::WebView::setEngineFactory({});
    }
    // Asks the page itself, which proves what the engine shows and not merely what was requested.
    std::string title(const MPWebViewController& screen) { return screen.webView()->stringByEvaluatingJavaScript("document.title"); }

    testsupport::NginxServer server;
    std::optional<ui_testing::MainWindowStage> stage;
};

TEST_F(WebScreenOnWebKit, ALinkThePageFollowsShowsTheBackButtonWhichLeadsBack)
{
    auto screen = MPWebViewController::create(server.url("/files/a.html"), true);
    stage->root->presentViewController(std::make_shared<MPNavigationController>(screen), false);
    ASSERT_TRUE(turnUntil([&] { return !screen->webView()->isLoading(); }));
    ASSERT_EQ(title(*screen), "A");
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), screen->leftBarButtonItem());

    // The click runs inside the page, so the engine starts this navigation without a loadRequest
    // from the screen. The trailing string gives the script a plain result.
    screen->webView()->stringByEvaluatingJavaScript("document.querySelector('a').click(); 'clicked'");
    // Waits for the bar item because isLoading may still be false just after the click. Reading
    // backBarButtonItem() builds the item but does not put it in the bar; didFinishLoad does.
    ASSERT_TRUE(turnUntil([&] { return screen->navigationItem().leftBarButtonItem() == screen->backBarButtonItem(); }));
    EXPECT_EQ(title(*screen), "B");
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());

    auto arrow = std::dynamic_pointer_cast<MPBackButton>(screen->backBarButtonItem()->customView());
    ASSERT_TRUE(arrow);
    arrow->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Both conditions are needed: just after the tap the view may not be loading yet, while the
    // back item is still showing.
    ASSERT_TRUE(turnUntil([&] { return !screen->webView()->isLoading() && screen->navigationItem().leftBarButtonItem() == screen->leftBarButtonItem(); }));
    EXPECT_EQ(title(*screen), "A");
    EXPECT_FALSE(screen->webView()->canGoBack());
}

} // namespace web_view_webkit_test
