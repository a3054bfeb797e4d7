// The Google sign-in screen's own behaviour: the no-connection alert
// (Cancel and Retry while no page has loaded, only OK afterwards; other
// load failures raise none), its answers (Cancel ends the sign-in through
// the login delegate, Retry asks for the sign-in page again, OK does
// nothing more), the Cancel button, the orientations of each idiom, and a
// screen closed without an outcome.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleAuth2ViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLError.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "ui/testing/UITestStage.h"

namespace google_auth2_screen_test {

using platform::testing::spinUntil;

// The test stands in for the web view: with the two protected load callbacks made public it can
// report a loaded page or a failure directly, without any network.
class Screen : public MPGoogleAuth2ViewController {
public:
    using MPGoogleAuth2ViewController::MPGoogleAuth2ViewController;
    using MPGoogleAuth2ViewController::failedToLoad;
    using MPGoogleAuth2ViewController::finishedLoading;
};

// Both operations are overridden because the base class answers false to the question whether
// cancelling is implemented; the count shows how often the screen passed a cancel on.
struct LoginDelegate : MPGoogleAuth2ViewControllerDelegate {
    void loginViewControllerDidCancel(MPGoogleAuth2ViewController&) override { ++cancels; }
    bool implementsLoginViewControllerDidCancel() const override { return true; }
    int cancels { 0 };
};

class GoogleAuth2Screen : public ::testing::Test {
protected:
    void SetUp() override { makeScreen(); }
    // A new screen on a new client.
    void makeScreen()
    {
        auto config = platform::cloud::OAuth2Configuration::fromSettings(platform::cloud::CloudService::Google);
        client = platform::cloud::OAuth2Client::create(config);
        // Each report adds one number: the error's code, or 0 for a sign-in that succeeded. An
        // empty list therefore means that the callback has not run, which is different from a
        // success.
        screen = std::make_shared<Screen>(client, [this](MPGoogleAuth2ViewController&, const std::shared_ptr<platform::cloud::OAuth2Client>&,
                                                      const std::optional<std::string>&, const std::optional<platform::Error>& error) {
            outcomes.push_back(error ? error->code() : 0);
        });
        // The screen keeps the delegate weakly, so the fixture's own shared pointer is what keeps
        // it alive during a test.
        screen->setLoginDelegate(delegate);
    }
    // The alert's buttons, cancel button first when it has one.
    std::vector<std::string> buttons() const
    {
        // Without an alert the list is empty, and that is how the table below expresses that a
        // failure raised none.
        std::vector<std::string> titles;
        const auto& alert = screen->internetConnectionAlert();
        if (!alert)
            return titles;
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            titles.push_back(alert->buttonTitleAtIndex(i));
        return titles;
    }
    // Answers the alert as a user would, through the action with this title. It then runs the run
    // loop until the screen has let go of the alert, so the checks that follow see the answer
    // already handled. A failed assertion here ends only this helper, not the test that called it.
    void tap(const std::string& title)
    {
        auto alert = screen->internetConnectionAlert();
        ASSERT_TRUE(alert && alert->controller());
        for (const auto& action : alert->controller()->actions())
            if (action->title() == title) {
                alert->controller()->choose(action);
                ASSERT_TRUE(spinUntil([&] { return !screen->internetConnectionAlert(); }));
                return;
            }
        FAIL() << "no button " << title;
    }

    // Declared first, so the container exists before the stage, client and screen are made and
    // outlasts them when the fixture is destroyed.
    platform::testing::TemporaryContainer m_container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<platform::cloud::OAuth2Client> client;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<LoginDelegate> delegate = std::make_shared<LoginDelegate>();
    std::vector<std::int64_t> outcomes;
};

TEST_F(GoogleAuth2Screen, NoConnectionAlerts)
{
    struct Case {
        const char* what;
        bool loaded;
        platform::Error error;
        std::vector<std::string> buttons;
    };
    const std::string cancel = platform::localized("cCancel"), retry = platform::localized("cRetry"), ok = platform::localized("cOk");
    // The rows separate three conditions: the code (-1009 and -1005 count, -1001 does not), the
    // error domain (the last row has a matching code but a foreign domain) and whether a page had
    // loaded, which changes the buttons but not the title or message.
    const Case cases[] = {
        { "not connected before a page", false, platform::Error(platform::kURLErrorDomain, -1009), { cancel, retry } },
        { "connection lost before a page", false, platform::Error(platform::kURLErrorDomain, -1005), { cancel, retry } },
        { "not connected after a page", true, platform::Error(platform::kURLErrorDomain, -1009), { ok } },
        { "connection lost after a page", true, platform::Error(platform::kURLErrorDomain, -1005), { ok } },
        { "timed out", false, platform::Error(platform::kURLErrorDomain, -1001), {} },
        { "cannot connect", false, platform::Error(platform::kURLErrorDomain, -1004), {} },
        { "cancelled", false, platform::Error(platform::kURLErrorDomain, -999), {} },
        { "frame load interrupted", false, platform::Error("WebKitErrorDomain", 102), {} },
        { "another domain with the same code", false, platform::Error("OtherDomain", -1009), {} },
    };
    for (const auto& c : cases) {
        // A new screen for each row keeps a page loaded in one row from changing the buttons
        // expected in the next.
        makeScreen();
        if (c.loaded)
            screen->finishedLoading();
        EXPECT_EQ(screen->isWebViewLoaded(), c.loaded) << c.what;
        screen->failedToLoad(c.error);
        EXPECT_EQ(buttons(), c.buttons) << c.what;
        if (!c.buttons.empty()) {
            EXPECT_EQ(screen->internetConnectionAlert()->title(), platform::localized("cNoInternetConnection")) << c.what;
            EXPECT_EQ(screen->internetConnectionAlert()->message(), platform::localized("cTryAgainAfterYouHaveAn_Message")) << c.what;
            // Cancel comes first, at index 0, when it is offered with Retry; an alert with OK
            // alone has no cancel button and answers -1.
            EXPECT_EQ(screen->internetConnectionAlert()->cancelButtonIndex(), c.loaded ? -1 : 0) << c.what;
            tap(c.buttons.front());
        }
    }
}

TEST_F(GoogleAuth2Screen, AlertAnswersAndCancel)
{
    // Cancel: the sign-in ends through the login delegate.
    screen->failedToLoad(platform::Error(platform::kURLErrorDomain, -1009));
    tap(platform::localized("cCancel"));
    EXPECT_EQ(delegate->cancels, 1);

    // Retry: the sign-in page is asked for anew (a new sign-in begins).
    ASSERT_TRUE(screen->view());
    // The running authorisation is stopped first, so that the client authorising again after the
    // tap can only be the work of Retry.
    client->cancelAuthorization();
    ASSERT_FALSE(client->isAuthorizing());
    screen->failedToLoad(platform::Error(platform::kURLErrorDomain, -1005));
    tap(platform::localized("cRetry"));
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(client->isAuthorizing());

    // OK after a page: nothing more.
    screen->finishedLoading();
    screen->failedToLoad(platform::Error(platform::kURLErrorDomain, -1009));
    tap(platform::localized("cOk"));
    EXPECT_EQ(delegate->cancels, 1);

    // The Cancel button.
    screen->cancel();
    EXPECT_EQ(delegate->cancels, 2);
    // The delegate here merely counts and does not close the screen, so pressing Cancel by itself
    // has reported no outcome.
    EXPECT_TRUE(outcomes.empty());

    // Closed without an outcome: once, as -1000.
    screen->closeWithoutResult();
    // The second call must add nothing: the list below holds a single -1000, not two.
    screen->closeWithoutResult();
    EXPECT_EQ(outcomes, (std::vector<std::int64_t> { MPGoogleAuth2ViewController::kWindowClosedError }));
}

TEST_F(GoogleAuth2Screen, Orientations)
{
    auto device = platform::Device::currentDevice();
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    // The masks are compared as plain numbers: the phone gets the single bit 2, the pad the two
    // bits 8 and 16.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2u);
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 24u);
    // The device object is shared by the process, so the forced idiom is taken back; otherwise it
    // would carry over into later tests.
    device->setUserInterfaceIdiom(std::nullopt);
}

} // namespace google_auth2_screen_test
