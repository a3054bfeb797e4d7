/*
 * Runs the network engine inside a web view against a local server and checks what the delegate
 * hears and what text is shown. Each test starts a load, spins the run loop until the view stops
 * loading, and then compares the recorded events. The fixture writes the page and installs the
 * engine factory before it makes the view.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/ui/NetworkWebViewEngine.h"
#include "platform/ui/WebView.h"
#include "tests/support/WebServers.h"

namespace network_web_engine_test {

using namespace platform;

// Keeps the callbacks as strings in arrival order, so one vector comparison checks both which came
// and when.
struct LoadRecorder : WebViewDelegate {
    std::vector<std::string> events;
    void didStartLoad(WebView&) override { events.push_back("start"); }
    void didFinishLoad(WebView&) override { events.push_back("finish"); }
    void didFailLoad(WebView&, const Error& e) override { events.push_back("fail " + e.domain() + " " + std::to_string(e.code())); }
};

// Runs the main loop until the load ends (bounded, so a hang fails the test).
bool waitForLoadEnd(const WebView& view)
{
    const Date limit = Date::now().addingTimeInterval(30);
    while (view.isLoading() && Date::now() < limit)
        RunLoop::current()->runModeBeforeDate(kDefaultRunLoopMode, limit);
    // False means the 30 seconds ran out with the load still going.
    return !view.isLoading();
}

class NetworkEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(server.start()) << server.reason();
        std::ofstream(server.files() + "/page.html") << "<html><body><h1>Help</h1><p>Tap &amp; hold</p></body></html>";
        WebView::setEngineFactory(makeNetworkWebViewEngine);
        web = makeView<WebView>(Rect { 0, 0, 320, 480 });
        web->setDelegate(recorder);
    }
    // The factory is set on the class, not on one view, so it is emptied again for the tests that
    // follow.
    void TearDown() override { WebView::setEngineFactory({}); }

    testsupport::NginxServer server;
    std::shared_ptr<LoadRecorder> recorder = std::make_shared<LoadRecorder>();
    std::shared_ptr<WebView> web;
};

TEST_F(NetworkEngineTest, LoopbackPageLoadsAndShowsItsText)
{
    web->loadRequest(WebRequest(server.url("/files/page.html")));
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(waitForLoadEnd(*web));
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start", "finish" }));
    EXPECT_EQ(web->shownText(), "Help\nTap & hold");
}

TEST_F(NetworkEngineTest, ClosedPortFailsWithAURLError)
{
    web->loadRequest(WebRequest("http://127.0.0.1:1/page.html"));
    ASSERT_TRUE(waitForLoadEnd(*web));
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[1], "fail NSURLErrorDomain " + std::to_string(kURLErrorCannotConnectToHost));
}

TEST_F(NetworkEngineTest, AStoppedLoadNeverReports)
{
    web->loadRequest(WebRequest(server.url("/files/page.html")));
    web->stopLoading();
    web->loadRequest(WebRequest(server.url("/files/page.html?again")));
    ASSERT_TRUE(waitForLoadEnd(*web));
    // The first load adds only its "start"; a result reported for it would show up as an extra
    // "finish" or "fail".
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start", "start", "finish" }));
}

} // namespace network_web_engine_test
