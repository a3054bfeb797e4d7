// The Evernote sign-in and loading screens on an engine that records what
// the page is asked: the look (bar button, spinner), the connection alert
// before and after the page first loaded and its buttons, other load
// errors left to the library's screen, the page scripts after a load, the
// orientations by idiom and the loading screen's spinner.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPENLoadingViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteAuthViewController.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"
#include "ui/testing/UITestStage.h"

namespace evernote_screens_test {

using Lines = std::vector<std::string>;

// Records loads and scripts; the test reports the outcome of each load.
class RecordingEngine : public platform::WebViewEngine {
public:
    // Static, because the factory makes the engines and a test has no handle on them. The list is
    // shared between screens, so a test clears it before the step it checks.
    static Lines& calls()
    {
        static Lines list;
        return list;
    }
    void load(platform::WebView&, const platform::WebRequest& request) override { calls().push_back("load " + request.url); }
    void loadContent(platform::WebView&, const platform::Data&, const std::string&, const std::string&) override { calls().push_back("content"); }
    std::string evaluateScript(platform::WebView&, const std::string& script) override
    {
        // The script's text is recorded and nothing is run, so these tests check what the page is
        // asked and not what it would answer.
        calls().push_back("script " + script);
        return {};
    }
};

class EvernoteScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In place before a screen's view is asked for, or the page load would not reach the
        // recording engine.
        platform::WebView::setEngineFactory([] { return std::make_unique<RecordingEngine>(); });
        RecordingEngine::calls().clear();
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(true), "MPGANEnable");
        // Joins category and action into one line: "Fail to create account" with "Evernote" is
        // kept as "Fail to create account / Evernote". A missing action leaves nothing after the
        // slash.
        MPDocumentsStorageAnalytics::setScreensSink({ [this](const std::string& category, const std::optional<std::string>& action) {
                                                         events.push_back(category + " / " + action.value_or(""));
                                                     },
            {} });
    }
    void TearDown() override
    {
        // The sink captures the fixture, so it is taken out before the fixture is destroyed.
        MPDocumentsStorageAnalytics::setScreensSink({});
        platform::WebView::setEngineFactory({});
        // Ends the idiom set by the orientation test, which would otherwise carry over to later
        // tests in the process.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // Builds a sign-in screen that has already asked for its page. Address, scheme and handlers
    // are set before the view is asked for, because that starts the load. The handlers write to
    // cancels and callbacks, so the screen must not use them after the fixture has gone.
    std::shared_ptr<MPEvernoteAuthViewController> authScreen()
    {
        auto screen = std::make_shared<MPEvernoteAuthViewController>();
        screen->setAuthorizationURL(platform::URL::parse("https://notes.example.com/OAuth.action?oauth_token=T-1"));
        screen->setCallbackScheme("en-sample-notes-0000");
        screen->setCancelHandler([this] { ++cancels; });
        screen->setCallbackHandler([this](const platform::URL& url) { callbacks.push_back(url.absoluteString()); });
        (void)screen->view();
        return screen;
    }
    static platform::Error urlError(int code) { return platform::Error(platform::kURLErrorDomain, code); }
    // Titles in index order with the cancel button included, so one comparison covers the wording,
    // the number and the order of the buttons.
    static Lines buttons(const platform::AlertView& alert)
    {
        Lines list;
        for (int i = 0; i < alert.numberOfButtons(); ++i)
            list.push_back(alert.buttonTitleAtIndex(i));
        return list;
    }

    platform::testing::TemporaryContainer m_container;
    ui_testing::MainWindowStage stage;
    Lines events;
    int cancels { 0 };
    Lines callbacks;
};

TEST_F(EvernoteScreensTest, TheSignInScreenWearsTheSystemsLookAndLoadsTheAuthorisationPage)
{
    auto screen = authScreen();
    // One load and no script: the page scripts wait for the load to finish.
    EXPECT_EQ(RecordingEngine::calls(), Lines { "load https://notes.example.com/OAuth.action?oauth_token=T-1" });
    auto left = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left);
    // The bar item wraps the button as its custom view, so the button is reached through that.
    auto button = std::dynamic_pointer_cast<MPBarItemButton>(left->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(0), platform::localized("cCancel"));
    ASSERT_TRUE(screen->activityIndicatorView());
    // This screen has a web view, so the spinner sits inside it and not in the screen's own view.
    EXPECT_EQ(screen->activityIndicatorView()->superview(), screen->webView().get());
    EXPECT_TRUE(screen->activityIndicatorView()->isViewAnimating());
    // The bar button cancels the sign-in.
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(cancels, 1);
}

TEST_F(EvernoteScreensTest, TheCallbackIsHandedOnNotLoaded)
{
    auto screen = authScreen();
    auto& web = *screen->webView();
    // An address with another scheme is let through for the engine to load.
    EXPECT_TRUE(screen->shouldStartLoad(web, platform::WebRequest("https://notes.example.com/OAuth.action"), platform::WebViewNavigationType::FormSubmitted));
    // The scheme equals the one given to setCallbackScheme, so the load is refused and the whole
    // address, query included, goes to the callback handler.
    EXPECT_FALSE(screen->shouldStartLoad(web, platform::WebRequest("en-sample-notes-0000://response?oauth_token=T-1&oauth_verifier=V"),
        platform::WebViewNavigationType::Other));
    EXPECT_EQ(callbacks, Lines { "en-sample-notes-0000://response?oauth_token=T-1&oauth_verifier=V" });
}

TEST_F(EvernoteScreensTest, AFinishedLoadSwitchesOffSelectionAndThePressMenu)
{
    auto screen = authScreen();
    // Drops the load that authScreen caused, leaving just what the finish adds.
    RecordingEngine::calls().clear();
    EXPECT_FALSE(screen->isWebViewLoaded());
    // Reports the finish as an engine would. The comparison below also fixes the order of the two
    // scripts.
    screen->webView()->notifyDidFinish();
    EXPECT_EQ(RecordingEngine::calls(), (Lines { "script document.documentElement.style.webkitTouchCallout = \"none\";",
                                             "script document.documentElement.style.webkitUserSelect = \"none\";" }));
    EXPECT_TRUE(screen->isWebViewLoaded());
    EXPECT_FALSE(screen->activityIndicatorView()->isViewAnimating());
}

TEST_F(EvernoteScreensTest, ALostConnectionOffersWhatFitsWhetherThePageLoadedBefore)
{
    struct Case {
        const char* name;
        // True makes the page finish once before it fails, which sets the flag that picks the
        // alert's buttons.
        bool loadedBefore;
        int code;
        Lines buttons; // empty: no alert
    };
    // Two connection codes, each before and after a load, make four rows with an alert. The last
    // two rows carry other codes, which must leave neither alert nor event, whatever was loaded
    // before.
    const Case cases[] = {
        { "not connected, never loaded", false, platform::kURLErrorNotConnectedToInternet, { "cCancel", "cRetry" } },
        { "connection lost, never loaded", false, platform::kURLErrorNetworkConnectionLost, { "cCancel", "cRetry" } },
        { "not connected after a load", true, platform::kURLErrorNotConnectedToInternet, { "cOk" } },
        { "connection lost after a load", true, platform::kURLErrorNetworkConnectionLost, { "cOk" } },
        { "timed out", false, platform::kURLErrorTimedOut, {} },
        { "cannot connect", true, platform::kURLErrorCannotConnectToHost, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // A new screen for each row, since the loaded flag of a used one stays set.
        auto screen = authScreen();
        if (c.loadedBefore)
            screen->webView()->notifyDidFinish();
        screen->webView()->notifyDidFail(urlError(c.code));
        if (c.buttons.empty()) {
            EXPECT_FALSE(screen->internetConnectionAlert());
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_TRUE(screen->internetConnectionAlert());
        const auto& alert = *screen->internetConnectionAlert();
        EXPECT_EQ(alert.title(), platform::localized("cNoInternetConnection"));
        EXPECT_EQ(alert.message(), platform::localized("cTryAgainAfterYouHaveAn_Message"));
        Lines expected;
        for (const auto& key : c.buttons)
            expected.push_back(platform::localized(key));
        EXPECT_EQ(buttons(alert), expected);
        // The first title is the cancel button in both alerts: Cancel before a load, OK after one.
        EXPECT_EQ(alert.buttonTitleAtIndex(alert.cancelButtonIndex()), expected.front());
        EXPECT_FALSE(screen->activityIndicatorView()->isViewAnimating());
        // The whole list is compared, so a second event for the same failure would fail here too.
        EXPECT_EQ(events, Lines { "Fail to create account / Evernote" });
    }
}

TEST_F(EvernoteScreensTest, RetryLoadsThePageAgainAndTheCancelButtonEndsTheSignIn)
{
    auto screen = authScreen();
    screen->webView()->notifyDidFail(urlError(platform::kURLErrorNotConnectedToInternet));
    auto alert = screen->internetConnectionAlert();
    ASSERT_TRUE(alert);
    RecordingEngine::calls().clear();
    // Answers as the alert would, by calling the delegate method. The first other button is Retry,
    // as no page had loaded.
    screen->clickedButtonAtIndex(*alert, alert->firstOtherButtonIndex());
    EXPECT_EQ(RecordingEngine::calls(), Lines { "load https://notes.example.com/OAuth.action?oauth_token=T-1" });
    EXPECT_FALSE(screen->internetConnectionAlert());
    // The local pointer keeps the alert alive after the screen dropped its own, so the cleared
    // delegate can be looked at.
    EXPECT_FALSE(alert->delegate());
    EXPECT_EQ(cancels, 0);

    // Still no finished load, so the second failure offers Cancel and Retry again.
    screen->webView()->notifyDidFail(urlError(platform::kURLErrorNotConnectedToInternet));
    alert = screen->internetConnectionAlert();
    ASSERT_TRUE(alert);
    screen->clickedButtonAtIndex(*alert, alert->cancelButtonIndex());
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(screen->internetConnectionAlert());
}

TEST_F(EvernoteScreensTest, TheSignInScreenTurnsToLandscapeOnATabletOnlyAndStaysPortraitOnAPhone)
{
    // 2 is what OrientationMaskPortrait gives and 24 what OrientationMaskLandscape gives, written
    // as numbers so that a changed constant shows up here.
    const std::pair<std::optional<platform::UserInterfaceIdiom>, unsigned> cases[] = {
        { platform::UserInterfaceIdiom::Phone, 2u },
        { platform::UserInterfaceIdiom::Pad, 24u },
    };
    for (const auto& [idiom, mask] : cases) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        EXPECT_EQ(authScreen()->supportedInterfaceOrientations(), mask);
    }
}

TEST_F(EvernoteScreensTest, TheLoadingScreensSpinnerTurnsWhileItShowsAndStopsWhenItGoes)
{
    auto screen = std::make_shared<MPENLoadingViewController>();
    screen->setCancelHandler([this] { ++cancels; });
    (void)screen->view();
    // Held by the test beyond the life of the screen, to see the destructor stop it.
    auto spinner = screen->activityIndicatorView();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->superview(), screen->view().get());
    // Loading the view makes the spinner but does not start it; viewWillAppear does.
    EXPECT_FALSE(spinner->isViewAnimating());
    screen->viewWillAppear(false);
    EXPECT_TRUE(spinner->isViewAnimating());
    auto left = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(left);
    std::dynamic_pointer_cast<MPBarItemButton>(left->customView())->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(cancels, 1);
    // Drops the test's hold on the screen. Its destructor must stop the spinner, which lives on
    // through the local pointer.
    screen.reset();
    EXPECT_FALSE(spinner->isViewAnimating());
}

} // namespace evernote_screens_test
