// The program's Dropbox sign-in screens: the alert a failed page load
// shows (a table of the load errors the screens test), its buttons before
// and after the first page, the spinner that goes with the first page and
// does not come back, the failed sign-in event on every failed load, the
// Cancel button in the modal container's bar or the screen's own item, and
// the orientations of a tablet, a phone and a device that cannot tell.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxConnectController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxOpenURLActivityController.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/WebView.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPContainers.h"

namespace dropbox_screens_test {

using platform::localized;

// Pages that never finish nor fail on their own: the test says how a load ends.
class SilentEngine : public platform::WebViewEngine {
public:
    // Neither load calls back, so a screen's web view stays as it was built until a test calls
    // didFinishLoad or didFailLoad on the screen itself.
    void load(platform::WebView&, const platform::WebRequest&) override { }
    void loadContent(platform::WebView&, const platform::Data&, const std::string&, const std::string&) override { }
};

// The fixture swaps process-wide settings for its own in SetUp and puts them back in TearDown. The
// sign-in events that reach the analytics sink are gathered as text, so a test can compare them
// whole.
class DropboxScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the key is set, so a value left by an earlier test cannot count
        // and the new one is not wiped.
        platform::UserDefaults::resetStandardUserDefaults();
        (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(true), "MPGANEnable");
        // The sink holds a bare pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed. An event without an action is recorded as its category followed by
        // " / " and nothing more.
        MPDocumentsStorageAnalytics::setScreensSink({ [this](const std::string& category, const std::optional<std::string>& action) {
                                                         events.push_back(category + " / " + action.value_or(""));
                                                     },
            {} });
        // The factory is in place before any screen is made, so the web view a screen builds gets
        // the silent engine and no real page is fetched.
        platform::WebView::setEngineFactory([] { return std::make_unique<SilentEngine>(); });
        session = platform::dropbox::DropboxSession::create("abcdefghijk2345", "mnopqrstuv67890", platform::dropbox::kDropboxRootDropbox);
    }
    void TearDown() override
    {
        // Each of these outlives the test. The idiom is reset here because the orientation test
        // changes it and does not put it back itself.
        MPDocumentsStorageAnalytics::setScreensSink({});
        platform::WebView::setEngineFactory(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        platform::UserDefaults::resetStandardUserDefaults();
    }
    // Makes a screen and asks for its view once. The result is dropped: the call matters because
    // loading the view sets up the web view and the spinner that the tests go on to use.
    std::shared_ptr<MPDropboxConnectController> screen()
    {
        auto made = std::make_shared<MPDropboxConnectController>(session);
        (void)made->view();
        return made;
    }

    // Declared first, so it is there before the session and is destroyed after it, once TearDown
    // has run.
    platform::testing::TemporaryContainer container;
    std::shared_ptr<platform::dropbox::DropboxSession> session;
    std::vector<std::string> events;
};

// Each row gets a new screen, so an alert left by one error cannot pass for the alert of the next.
TEST_F(DropboxScreens, AFailedLoadShowsTheAlertOfItsError)
{
    // Domain and code choose the alert together: codes of the URL error domain lead to no alert,
    // to the offline text, to the lost-connection text or to the general one. The row for
    // kURLErrorNetworkConnectionLost expects the general text, the same as an unknown domain.
    struct Case {
        const char* domain;
        std::int64_t code;
        const char* title; // empty: no alert
        const char* message;
    } cases[] = {
        { platform::kWebKitErrorDomain, 102, "", "" },
        { platform::kURLErrorDomain, platform::kURLErrorCancelled, "", "" },
        { platform::kURLErrorDomain, platform::kURLErrorNotConnectedToInternet, "cNoInternetConnection", "cTryAgainAfterYouHaveAn_Message" },
        { platform::kURLErrorDomain, platform::kURLErrorTimedOut, "cInternetConnectionLost", "cTryAgainDot" },
        { platform::kURLErrorDomain, platform::kURLErrorCannotConnectToHost, "cInternetConnectionLost", "cTryAgainDot" },
        { platform::kURLErrorDomain, platform::kURLErrorNetworkConnectionLost, "cUnknownErrorOccurred", "cThereWasAnErrorLoading_Message" },
        { "SomeOtherDomain", 7, "cUnknownErrorOccurred", "cThereWasAnErrorLoading_Message" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        // The list belongs to the fixture and lasts through the loop; without this the second row
        // would find two events instead of one.
        events.clear();
        auto shown = screen();
        shown->didFailLoad(*shown->webView(), platform::Error(c.domain, c.code));
        // Every failed load: the event, and the spinner goes.
        EXPECT_EQ(events, (std::vector<std::string> { "Fail to create account / Dropbox" }));
        EXPECT_FALSE(shown->activityIndicator()->superview());
        const auto& alert = shown->loadFailureAlert();
        // Rows without a title stop here, after the event and the spinner were checked, so a
        // cancelled load is expected to count as a failed sign-in too.
        if (!*c.title) {
            EXPECT_FALSE(alert);
            continue;
        }
        // An assertion rather than an expectation, since the next lines dereference the alert.
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), localized(c.title));
        EXPECT_EQ(alert->message(), localized(c.message));
    }
}

// Two screens tell the cases apart: the first fails with no page ever loaded, the second finishes
// a page and then fails.
TEST_F(DropboxScreens, BeforeThePageLoadedTheAlertOffersRetryAfterwardsOnlyOk)
{
    auto shown = screen();
    shown->didFailLoad(*shown->webView(), platform::Error(platform::kURLErrorDomain, platform::kURLErrorNotConnectedToInternet));
    ASSERT_TRUE(shown->loadFailureAlert());
    std::vector<std::string> titles;
    for (const auto& action : shown->loadFailureAlert()->actions())
        titles.push_back(action->title());
    // The order counts as well as the titles: Cancel comes before Retry.
    EXPECT_EQ(titles, (std::vector<std::string> { localized("cCancel"), localized("cRetry") }));

    auto loaded = screen();
    // Reports the first page as loaded, which marks the screen, reveals the web view and takes the
    // spinner out of its superview.
    loaded->didFinishLoad(*loaded->webView());
    EXPECT_TRUE(loaded->hasLoadedPage());
    EXPECT_FALSE(loaded->webView()->isHidden());
    EXPECT_FALSE(loaded->activityIndicator()->superview()) << "the spinner goes with the first page";
    // Appearing is when the spinner is put in its place, so the screen is made to appear once more
    // to show that a loaded page keeps it away.
    loaded->viewWillAppear(false);
    EXPECT_FALSE(loaded->activityIndicator()->superview()) << "and does not come back";
    loaded->didFailLoad(*loaded->webView(), platform::Error(platform::kURLErrorDomain, platform::kURLErrorTimedOut));
    ASSERT_TRUE(loaded->loadFailureAlert());
    titles.clear();
    for (const auto& action : loaded->loadFailureAlert()->actions())
        titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string> { localized("cOk") }));
}

TEST_F(DropboxScreens, TheWebViewIsHiddenUntilThePageLoadsAndTheSpinnerSitsAboveTheCentre)
{
    auto shown = screen();
    EXPECT_TRUE(shown->webView()->isHidden());
    // The size is set before the screen appears because the spinner's place is worked out from it
    // then.
    shown->view()->setFrame({ 0, 0, 320, 480 });
    shown->viewWillAppear(false);
    const auto frame = shown->activityIndicator()->frame();
    // The centre of a 320 by 480 view is 160, 240. A spinner 37 points square would give
    // floor(141.5) = 141 across and floor(221.5) - 20 = 201 down, so the 20 points are taken off
    // after rounding.
    EXPECT_EQ(frame.origin.x, std::floor(160 - frame.size.width / 2));
    EXPECT_EQ(frame.origin.y, std::floor(240 - frame.size.height / 2) - 20);
    EXPECT_EQ(shown->activityIndicator()->autoresizingMask(), 45u);
}

TEST_F(DropboxScreens, TheCancelButtonGoesToTheContainersBarWhenShownInOne)
{
    // Alone: the screen's own item, its right item removed.
    auto alone = std::make_shared<MPDropboxConnectController>(session);
    // The right item is set before the view loads, so its absence afterwards shows that loading
    // removed it. The helper screen() would load the view too early for this.
    alone->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(std::string("x"), platform::BarButtonItemStyle::Plain));
    (void)alone->view();
    EXPECT_TRUE(alone->navigationItem().leftBarButtonItem());
    EXPECT_FALSE(alone->navigationItem().rightBarButtonItem());

    // In the modal container: the container's bar, the screen's own item untouched.
    auto inContainer = std::make_shared<MPDropboxConnectController>(session);
    auto container = MPModalViewController::create(inContainer);
    auto navigation = std::make_shared<platform::NavigationController>(container);
    // The screen must know its container before its view loads, because loading is when the Cancel
    // button is given to one bar or the other.
    inContainer->setPresentedModalViewController(container);
    (void)inContainer->view();
    auto top = navigation->navigationBar().topItem();
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->leftBarButtonItem());
    // This passes when the screen has no left item, or has one without a custom view; only an item
    // with a custom view, the form a Cancel button takes, would fail it.
    EXPECT_FALSE(inContainer->navigationItem().leftBarButtonItem() && inContainer->navigationItem().leftBarButtonItem()->customView())
        << "the screen's own item keeps the library's item";
    EXPECT_EQ(inContainer->effectiveNavigationController(), navigation.get());
}

TEST_F(DropboxScreens, OrientationsFollowTheIdiom)
{
    struct Case {
        std::optional<platform::UserInterfaceIdiom> idiom;
        unsigned mask;
    } cases[] = { { platform::UserInterfaceIdiom::Pad, 24u }, { platform::UserInterfaceIdiom::Phone, 2u }, { std::nullopt, 2u } };
    for (const auto& c : cases) {
        // The idiom is set before the screens of each row are made. An unset idiom expects the
        // phone's mask, 2, and both screens have to give the same answer.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(std::make_shared<MPDropboxConnectController>(session)->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(std::make_shared<MPDropboxOpenURLActivityController>(session)->supportedInterfaceOrientations(), c.mask);
    }
}

TEST_F(DropboxScreens, TheActivityScreenIsWhiteWithASpinnerAndCancel)
{
    auto shown = std::make_shared<MPDropboxOpenURLActivityController>(session);
    (void)shown->view();
    EXPECT_EQ(shown->view()->backgroundColor(), platform::Color::whiteColor());
    ASSERT_TRUE(shown->activityIndicator());
    // A superview is a plain pointer, so it is compared with the address of the screen's view;
    // this shows the spinner sits directly in it.
    EXPECT_EQ(shown->activityIndicator()->superview(), shown->view().get());
    EXPECT_TRUE(shown->activityIndicator()->isAnimating());
    ASSERT_TRUE(shown->navigationItem().leftBarButtonItem());
    EXPECT_TRUE(shown->navigationItem().leftBarButtonItem()->customView());
}

} // namespace dropbox_screens_test
