// The web page screen against pages served by nginx on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NetworkWebViewEngine.h"
#include "platform/ui/Window.h"
#include "tests/support/WebServers.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "ui/testing/UITestStage.h"

namespace web_view_loopback_test {

using namespace platform;

// Returns whether the load ended within 30 seconds. Every pass waits against the same limit, so
// the time does not add up from pass to pass, and the final check counts a load that ends in the
// last turn.
bool waitUntilIdle(const WebView& view)
{
    const Date limit = Date::now().addingTimeInterval(30);
    while (view.isLoading() && Date::now() < limit)
        RunLoop::current()->runModeBeforeDate(kDefaultRunLoopMode, limit);
    return !view.isLoading();
}

class WebScreenOverHTTP : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which then resets an empty
        // stage without harm.
        ASSERT_TRUE(server.start()) << server.reason();
        // The temporary stream closes at the end of the statement, so the page is complete on disk
        // before it is requested as /files/terms.html.
        std::ofstream(server.files() + "/terms.html") << "<html><body><h1>Terms</h1><p>Example terms.</p></body></html>";
        WebView::setEngineFactory(makeNetworkWebViewEngine);
        stage.emplace();
    }
    void TearDown() override
    {
        // The stage goes while the server, a fixture member, is still running.
        stage.reset();
        WebView::setEngineFactory({});
    }
    std::shared_ptr<MPWebViewController> present(const std::string& url)
    {
        auto screen = MPWebViewController::create(url);
        stage->root->presentViewController(std::make_shared<MPNavigationController>(screen), false);
        return screen;
    }

    testsupport::NginxServer server;
    std::optional<ui_testing::MainWindowStage> stage;
};

TEST_F(WebScreenOverHTTP, SpinnerTurnsWhileThePageLoadsAndStopsWhenItIsShown)
{
    auto screen = present(server.url("/files/terms.html"));
    // Read before waitUntilIdle turns the run loop, while the load is still open.
    EXPECT_TRUE(screen->webView()->isLoading());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitUntilIdle(*screen->webView()));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->webView()->shownText(), "Terms\nExample terms.");
    EXPECT_FALSE(screen->alert());
}

TEST_F(WebScreenOverHTTP, UnreachableServerShowsTheConnectionAlert)
{
    // Nothing is expected to listen on port 1 of loopback, so the connection fails without leaving
    // the machine.
    auto screen = present("http://127.0.0.1:1/terms.html");
    ASSERT_TRUE(waitUntilIdle(*screen->webView()));
    ASSERT_TRUE(screen->alert());
    EXPECT_TRUE(screen->alert()->isVisible());
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
}

TEST_F(WebScreenOverHTTP, AMissingPageIsShownAsTheServerAnswersIt)
{
    auto screen = present(server.url("/status/404"));
    ASSERT_TRUE(waitUntilIdle(*screen->webView()));
    EXPECT_FALSE(screen->alert()); // an answer, even a 404, is a finished load
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
}

} // namespace web_view_loopback_test
