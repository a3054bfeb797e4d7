/*
 * Checks that the manager holds a web view until its load ends, then stops it, detaches it and
 * drops it. The fixture installs an engine that only logs what it is asked, so a load ends here
 * only when a test calls notifyDidFinish or notifyDidFail on the web view. That call reaches the
 * manager through the delegate set during resetWebResource. The log is static because no test
 * holds the engines themselves, so SetUp clears it for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/URLError.h"
#include "platform/ui/WebView.h"
#include "ui/MPWebResourcesManager.h"

namespace web_resources_manager_test {

using namespace platform;

// An engine whose loads stay open until the test ends them; counts what it is asked.
class OpenLoadsEngine : public WebViewEngine {
public:
    static std::vector<std::string>& asked()
    {
        static std::vector<std::string> log;
        return log;
    }
    void load(WebView&, const WebRequest& request) override { asked().push_back("load " + request.url); }
    void loadContent(WebView&, const Data& content, const std::string&, const std::string& baseURL) override
    {
        // The quotes make an empty content or an empty base visible in the log entry.
        asked().push_back("content '" + stringFromData(content) + "' base '" + baseURL + "'");
    }
    void stop(WebView&) override { asked().push_back("stop"); }
};

class WebResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the test's first web view exists, so none can pick up another engine.
        WebView::setEngineFactory([] { return std::make_unique<OpenLoadsEngine>(); });
        OpenLoadsEngine::asked().clear();
        web = makeView<WebView>(Rect { 0, 0, 320, 480 });
        page->addSubview(web);
    }
    void TearDown() override { WebView::setEngineFactory({}); }

    // A manager for each test, not defaultManager(), so that no entry carries over from one test
    // to the next.
    std::shared_ptr<MPWebResourcesManager> manager = std::make_shared<MPWebResourcesManager>();
    std::shared_ptr<View> page = makeView<View>(Rect { 0, 0, 320, 480 });
    std::shared_ptr<WebView> web;
};

TEST_F(WebResources, DefaultManagerIsOneForTheProcess)
{
    EXPECT_EQ(MPWebResourcesManager::defaultManager(), MPWebResourcesManager::defaultManager());
    // Rules out two null pointers, which would also compare equal above.
    EXPECT_TRUE(MPWebResourcesManager::defaultManager());
}

TEST_F(WebResources, NullIsIgnored)
{
    manager->resetWebResource(nullptr);
    manager->releaseResource(nullptr);
    EXPECT_TRUE(manager->resources().empty());
}

TEST_F(WebResources, AnIdleWebViewIsGivenAnEmptyPageAndLetGoWhenItEnds)
{
    manager->resetWebResource(web);
    // The whole log is compared, so this also proves that the handover neither stops the view nor
    // loads an address.
    EXPECT_EQ(OpenLoadsEngine::asked(), (std::vector<std::string> { "content '' base ''" }));
    ASSERT_EQ(manager->resources().size(), 1u);
    EXPECT_EQ(web->delegate(), manager);
    EXPECT_EQ(web->superview(), page.get());

    web->notifyDidFinish();
    EXPECT_TRUE(manager->resources().empty());
    EXPECT_EQ(web->superview(), nullptr);
    EXPECT_FALSE(web->delegate());
    EXPECT_EQ(OpenLoadsEngine::asked().back(), "stop");
}

TEST_F(WebResources, ALoadingWebViewFinishesItsLoadBeforeItIsDetached)
{
    web->loadRequest(WebRequest("http://127.0.0.1:8080/help"));
    ASSERT_TRUE(web->isLoading());
    // Drops the entry of the load just started, so the check below sees only what the handover
    // itself asks for.
    OpenLoadsEngine::asked().clear();
    manager->resetWebResource(web);
    EXPECT_TRUE(OpenLoadsEngine::asked().empty()); // no empty page over the running load
    EXPECT_EQ(web->superview(), page.get());

    web->notifyDidFail(Error(kURLErrorDomain, kURLErrorTimedOut)); // a failed end counts too
    EXPECT_TRUE(manager->resources().empty());
    EXPECT_EQ(web->superview(), nullptr);
}

TEST_F(WebResources, HandedOverTwiceItIsKeptUntilOneLoadEndsThenBothEntriesGo)
{
    manager->resetWebResource(web);
    manager->resetWebResource(web);
    EXPECT_EQ(manager->resources().size(), 2u);
    // One end is enough to go from 2 entries to 0, since the release forgets each entry of the
    // view and not just the first.
    web->notifyDidFinish();
    EXPECT_TRUE(manager->resources().empty());
}

TEST_F(WebResources, AWebViewThatNeverEndsALoadStays)
{
    manager->resetWebResource(web);
    EXPECT_EQ(manager->resources().size(), 1u);
    EXPECT_EQ(web->superview(), page.get());
}

TEST_F(WebResources, ReleasingOneNotInCareOnlyStopsItAndClearsItsDelegate)
{
    auto other = makeView<WebView>();
    page->addSubview(other);
    manager->resetWebResource(web);
    // Set by hand because this view never went through resetWebResource; without it the delegate
    // check below would pass even if the release did nothing.
    other->setDelegate(manager);
    manager->releaseResource(other);
    EXPECT_FALSE(other->delegate());
    EXPECT_EQ(other->superview(), page.get());
    EXPECT_EQ(manager->resources().size(), 1u);
}

TEST_F(WebResources, ReleasedWebViewIsFreedOnceItsOwnerLetsGo)
{
    std::weak_ptr<WebView> watch = web;
    manager->resetWebResource(web);
    web.reset();
    EXPECT_FALSE(watch.expired()); // still loading the empty page
    // The temporary from lock() keeps the view alive during the call and goes at the end of the
    // statement, so the next line sees the view freed.
    watch.lock()->notifyDidFinish();
    EXPECT_TRUE(watch.expired());
}

} // namespace web_resources_manager_test
