// The alert's further-help screen: no screen for an empty reference; as it
// appears it asks for its page address and loads the answer; a failed
// request, or none that can be made, shows the connection-error alert,
// whose retry asks again; leaving the screen drops a late answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"
#include "supplies/MPNotificationHelpSeam.h"
#include "supplies/MPNotificationMoreHelpViewController.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace more_help_test {

// Loads stay open; the test reads what was asked.
class HeldEngine : public platform::WebViewEngine {
public:
    // Shared by all engines, because the factory makes a new one at each call and the tests hold
    // none of them. SetUp() and TearDown() clear the list so that no test sees another's loads.
    static std::vector<std::string>& loads()
    {
        static std::vector<std::string> urls;
        return urls;
    }
    void load(platform::WebView&, const platform::WebRequest& request) override { loads().push_back(request.url); }
    void loadContent(platform::WebView&, const platform::Data&, const std::string&, const std::string&) override { }
    void stop(platform::WebView&) override { }
};

class MoreHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::WebView::setEngineFactory([] { return std::make_unique<HeldEngine>(); });
        HeldEngine::loads().clear();
        // Stands in for the help centre. It notes the reference even when it refuses, so
        // `references` counts every asking, and it keeps the completion so that the test decides
        // when the answer comes.
        MPNotificationHelpSeam::fetchPage() = [this](const std::shared_ptr<MPDevice>&, const std::string& reference,
                                                  MPNotificationHelpSeam::PageCompletion completion) {
            references.push_back(reference);
            if (!requestsCanBeMade)
                return false;
            pending = std::move(completion);
            return true;
        };
    }
    void TearDown() override
    {
        // The screen leaves while the replaced fetch function and engine are still installed.
        if (stage.root->presentedViewController())
            stage.root->dismissViewController(false, {});
        navigation.reset();
        // The installed function captures this fixture, so it must be removed before the fixture
        // is gone.
        MPNotificationHelpSeam::fetchPage() = nullptr;
        platform::WebView::setEngineFactory({});
        HeldEngine::loads().clear();
    }
    // Puts the screen in a navigation controller and shows it without animation. The tests read
    // `references` right after this returns, so they rely on the asking having happened by then.
    std::shared_ptr<MPNotificationMoreHelpViewController> present(const std::string& reference)
    {
        auto screen = MPNotificationMoreHelpViewController::initWithHelpItem(reference);
        navigation = std::make_shared<MPNavigationController>(screen);
        stage.root->presentViewController(navigation, false, {});
        stage.window->layoutIfNeeded();
        return screen;
    }
    // Ends the open request: with a page address, or with an error when `page` is none.
    void answer(std::optional<std::string> page)
    {
        ASSERT_TRUE(pending);
        // Emptied before the call, so a second answer() without a new asking in between fails the
        // assertion above.
        auto completion = std::exchange(pending, nullptr);
        if (page)
            completion(platform::URL::parse(*page), std::nullopt);
        else
            completion(std::nullopt, platform::Error("test", 1));
    }

    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPNavigationController> navigation;
    std::vector<std::string> references;
    MPNotificationHelpSeam::PageCompletion pending;
    bool requestsCanBeMade { true };
};

TEST_F(MoreHelp, AnEmptyReferenceGivesNoScreen)
{
    EXPECT_FALSE(MPNotificationMoreHelpViewController::initWithHelpItem(""));
    auto screen = MPNotificationMoreHelpViewController::initWithHelpItem("inkLow");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->helpItem(), "inkLow");
    EXPECT_TRUE(screen->url().empty()) << "no address until it is asked for";
}

TEST_F(MoreHelp, AppearingAsksForThePageAndLoadsTheAnswer)
{
    auto screen = present("inkLow");
    EXPECT_EQ(screen->navigationItem().title(), "Help");
    EXPECT_EQ(references, std::vector<std::string>({ "inkLow" }));
    EXPECT_TRUE(screen->isFetching());
    EXPECT_TRUE(HeldEngine::loads().empty()) << "nothing loads before the address is known";
    answer("http://127.0.0.1:9/help/inkLow.html");
    // The answer passes through the main run loop, so the load can't be expected as soon as
    // answer() returns.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !HeldEngine::loads().empty(); }));
    EXPECT_EQ(HeldEngine::loads(), std::vector<std::string>({ "http://127.0.0.1:9/help/inkLow.html" }));
    EXPECT_EQ(screen->url(), "http://127.0.0.1:9/help/inkLow.html");
    EXPECT_FALSE(screen->alert());
}

TEST_F(MoreHelp, AFailedRequestShowsTheAlertAndItsRetryAsksAgain)
{
    struct Case {
        const char* name;
        bool requestMade;
    };
    // Both ways of failing must end in the same alert and the same retry, so one body runs for
    // both. `references` is cleared each round, which lets the later check expect exactly two
    // askings.
    for (const Case c : { Case { "the request fails", true }, Case { "no request can be made", false } }) {
        SCOPED_TRACE(c.name);
        references.clear();
        requestsCanBeMade = c.requestMade;
        auto screen = present("inkLow");
        // When no request can be made, reload() calls failed() by itself and no completion is
        // pending, so there is nothing to answer.
        if (c.requestMade)
            answer(std::nullopt);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->alert() && screen->alert()->isVisible(); }));
        EXPECT_FALSE(screen->activityIndicator()->isAnimating());
        EXPECT_EQ(screen->alert()->title(), platform::localized("cConnectionError"));
        // Retry ("cOk"): the address is asked for again.
        requestsCanBeMade = true;
        // The alert's handler is called directly in place of a tap.
        screen->clickedButtonAtIndex(*screen->alert(), screen->alert()->firstOtherButtonIndex());
        // One asking came from appearing and one from the retry. No waiting is needed, because the
        // retry reaches the fetch function within the call.
        EXPECT_EQ(references, std::vector<std::string>({ "inkLow", "inkLow" }));
        answer("http://127.0.0.1:9/help/inkLow.html");
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !HeldEngine::loads().empty(); }));
        // The next round uses the same stage and list. The screen must be gone before another is
        // presented, and a load left in the list would end the next round's wait at once.
        stage.root->dismissViewController(false, {});
        HeldEngine::loads().clear();
    }
}

TEST_F(MoreHelp, LeavingTheScreenDropsALateAnswer)
{
    auto screen = present("inkLow");
    // Taken out of `pending` so that the answer can be given by hand after the screen has been
    // left.
    auto completion = std::exchange(pending, nullptr);
    ASSERT_TRUE(completion);
    // Only the method is called; `screen` still holds the controller. The late answer therefore
    // finds it alive, and it is the request number that must stop it, not the weak pointer.
    screen->viewWillDisappear(false);
    EXPECT_FALSE(screen->isFetching());
    // A good address without an error, so nothing but the number can refuse it: the asking was
    // number 1, and leaving raised m_request to 2.
    completion(platform::URL::parse("http://127.0.0.1:9/help/inkLow.html"), std::nullopt);
    // The answer is handed to the main queue: wait for work queued after it.
    bool drained = false;
    platform::RunLoop::main()->perform([&] { drained = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return drained; }));
    EXPECT_TRUE(HeldEngine::loads().empty());
    EXPECT_TRUE(screen->url().empty());
}

} // namespace more_help_test
