// The Box sign-in screen on an engine that loads nothing and records the
// scripts it is given: its title, white page and spinner, the bar's Cancel
// button (in its own navigation controller and in a modal container), the
// loaded page's scripts, the connection losses that bring up the screen's
// own alert (and the failure event) while other failures end the sign-in,
// the alert's button cancelling, and the orientations of both idioms.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"

namespace box_login_screen_test {

using platform::localized;

// The fixture and every engine made for a round share one of these through a shared pointer, so
// the scripts can still be read whatever becomes of the web view that ran them.
struct Recorded {
    std::vector<std::string> scripts;
    int loads { 0 };
};

// No method here reports back to the web view, so a page never finishes or fails by itself. The
// tests call webViewDidFinishLoad and the failure methods on the screen directly, which makes each
// outcome exact and immediate.
class RecordingEngine : public platform::WebViewEngine {
public:
    explicit RecordingEngine(std::shared_ptr<Recorded> log) : m_log(std::move(log)) { }
    void load(platform::WebView&, const platform::WebRequest&) override { ++m_log->loads; }
    void loadContent(platform::WebView&, const platform::Data&, const std::string&, const std::string&) override { }
    std::string evaluateScript(platform::WebView&, const std::string& script) override
    {
        m_log->scripts.push_back(script);
        return {};
    }

private:
    std::shared_ptr<Recorded> m_log;
};

class BoxLoginScreen : public ::testing::Test {
protected:
    // Runs again for each case of the connection-loss test, so it clears both vectors and replaces
    // the log and the screen instead of relying on a new fixture.
    void SetUp() override
    {
        events.clear();
        outcomes.clear();
        log = std::make_shared<Recorded>();
        // Installed before the screen exists, so the web view it creates gets the recording
        // engine. The capture copies the shared pointer, which ties an engine to the log of its
        // own round even after SetUp has replaced the member.
        platform::WebView::setEngineFactory([log = log] { return std::make_unique<RecordingEngine>(log); });
        platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
        // An event becomes one string, "category/action", with "-" for a missing action, so that a
        // test can compare the whole list at once.
        MPDocumentsStorageAnalytics::setScreensSink({ [this](const std::string& category, const std::optional<std::string>& action) {
                                                         events.push_back(category + "/" + action.value_or("-"));
                                                     },
            {} });
        // Success is recorded as "tokens" and a failure as domain, blank and code: a cancellation
        // reads "NSURLErrorDomain -999". An empty list therefore means that the sign-in has not
        // ended yet.
        screen = std::make_shared<MPBoxLoginViewController>(nullptr, [this](const platform::Result<platform::cloud::OAuth2Tokens>& outcome) {
            outcomes.push_back(outcome ? std::string("tokens") : outcome.error().domain() + " " + std::to_string(outcome.error().code()));
        });
    }
    // The screens sink captures this fixture by pointer, so it has to be replaced before the
    // fixture goes. The engine factory and the idiom are process-wide too and would otherwise
    // carry over into the next test.
    void TearDown() override
    {
        screen.reset();
        MPDocumentsStorageAnalytics::setScreensSink({});
        platform::WebView::setEngineFactory({});
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }

    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<Recorded> log;
    std::shared_ptr<MPBoxLoginViewController> screen;
    std::vector<std::string> events;
    std::vector<std::string> outcomes;
};

TEST_F(BoxLoginScreen, LooksLikeTheApplication)
{
    EXPECT_EQ(screen->title(), "Box");
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    // Put there only so that the check after viewWillAppear can show that the screen clears the
    // right side of its bar.
    screen->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(MPBarItemButton::create(1, "Help", [] { })));
    (void)screen->view();
    EXPECT_EQ(screen->view()->backgroundColor(), platform::Color::whiteColor());
    ASSERT_TRUE(screen->customActivityIndicator());
    EXPECT_EQ(screen->customActivityIndicator()->superview(), screen->view().get());
    // No window shows the screen in this test, so the appearance call that starts the spinner and
    // fills the bar is made by hand.
    screen->viewWillAppear(false);
    EXPECT_TRUE(screen->customActivityIndicator()->shouldAnimating());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    auto left = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left);
    auto button = std::dynamic_pointer_cast<MPBarItemButton>(left->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleColorType(), 1u);
    EXPECT_EQ(button->titleForState(0), localized("cCancel"));

    // Loaded: the spinner stops and the page loses callouts and selection.
    screen->webViewDidFinishLoad();
    EXPECT_FALSE(screen->customActivityIndicator()->shouldAnimating());
    EXPECT_EQ(log->scripts, (std::vector<std::string> { "document.documentElement.style.webkitTouchCallout = \"none\";",
                                "document.documentElement.style.webkitUserSelect = \"none\";" }));
    // A loaded page alone must not complete the sign-in; only tokens, a failure or a cancel does.
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(BoxLoginScreen, InAModalContainerItsBarIsTheContainers)
{
    auto holder = std::make_shared<platform::ViewController>();
    auto container = std::make_shared<platform::NavigationController>(holder);
    // The container's stack holds only `holder`, not the screen. The Cancel button must therefore
    // land on the item of the container's bar, and the screen's own navigation item must stay
    // empty.
    screen->setPresentedModalViewController(container);
    (void)screen->view();
    screen->viewWillAppear(false);
    auto item = container->navigationBar().topItem();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->leftBarButtonItem());
    EXPECT_FALSE(screen->navigationItem().leftBarButtonItem());
}

TEST_F(BoxLoginScreen, ALostConnectionShowsItsOwnAlertOthersEndTheSignIn)
{
    struct Case {
        const char* what;
        platform::Error error;
        bool connection; // the token exchange rather than the page
        bool ownAlert;
    };
    // Both domain and code decide: -1009 brings up the alert in the URL domain but not in
    // WebKitErrorDomain. Neighbouring codes such as -1001 and -1004 end the sign-in although they
    // concern the network too.
    const Case cases[] = {
        { "page: not connected", platform::Error(platform::kURLErrorDomain, -1009), false, true },
        { "page: connection lost", platform::Error(platform::kURLErrorDomain, -1005), false, true },
        { "exchange: not connected", platform::Error(platform::kURLErrorDomain, -1009), true, true },
        { "page: timed out", platform::Error(platform::kURLErrorDomain, -1001), false, false },
        { "page: cannot connect", platform::Error(platform::kURLErrorDomain, -1004), false, false },
        { "page: interrupted", platform::Error("WebKitErrorDomain", 102), false, false },
        { "page: -1009 of another domain", platform::Error("WebKitErrorDomain", -1009), false, false },
        { "exchange: connection lost", platform::Error(platform::kURLErrorDomain, -1005), true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives this case a screen, log and lists of its own. Without it, the outcomes and events
        // of earlier cases would add up and the exact comparisons below would fail.
        SetUp();
        (void)screen->view();
        screen->viewWillAppear(false);
        // A failure can arrive by two routes, from the page's load or from the token exchange, and
        // a lost connection has to be treated alike on both.
        if (c.connection)
            screen->connectionDidFailWithError(c.error);
        else
            screen->webViewDidFailLoadWithError(c.error);
        EXPECT_FALSE(screen->customActivityIndicator()->shouldAnimating());
        if (!c.ownAlert) {
            EXPECT_FALSE(screen->internetConnectionAlert());
            // The error must come through unchanged: the interrupted load gives exactly
            // "WebKitErrorDomain 102".
            EXPECT_EQ(outcomes, (std::vector<std::string> { c.error.domain() + " " + std::to_string(c.error.code()) }));
            EXPECT_TRUE(events.empty());
            continue;
        }
        auto alert = screen->internetConnectionAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), localized("cNoInternetConnection"));
        EXPECT_EQ(alert->message(), localized("cTryAgainAfterYouHaveAn_Message"));
        // Compares the text with its own key, so that a missing translation that falls back to the
        // key cannot satisfy the message check above.
        EXPECT_NE(localized("cTryAgainAfterYouHaveAn_Message"), "cTryAgainAfterYouHaveAn_Message");
        EXPECT_EQ(events, (std::vector<std::string> { "Fail to create account/Box" }));
        // While the alert is up the sign-in is still open; the outcome is delivered once its
        // button is clicked.
        EXPECT_TRUE(outcomes.empty());
        // Its button ends the sign-in as cancelled.
        screen->clickedButtonAtIndex(*alert, 0);
        EXPECT_FALSE(screen->internetConnectionAlert());
        EXPECT_EQ(outcomes, (std::vector<std::string> { "NSURLErrorDomain -999" }));
    }
}

TEST_F(BoxLoginScreen, LandscapeOnTabletsPortraitOnPhones)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    // The values are UIKit's orientation mask bits: 24 is 8 + 16, the two landscape directions,
    // and the 2 expected for phones is upright portrait alone.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 24u);
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);
}

} // namespace box_login_screen_test
