// The portal's login screen: the callback's code, failed loads and their
// alerts, inside and outside the out-of-box set-up.

#include <gtest/gtest.h>

#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPOAuthLoginViewController.h"
#include "platform/foundation/Bundle.h"

using namespace cloudprint_screens_testing;

namespace login_screen_test {

// Keeps every reported code in order, including missing ones, so that a test can tell "no code"
// from an empty code and from no report at all.
struct Listener : IMPBrowserLoginControllerDelegate {
    std::vector<std::optional<std::string>> codes;
    int quits { 0 };
    void loginControllerDidFinishWithAuthCode(MPOAuthLoginViewController&, const std::optional<std::string>& code) override
    {
        codes.push_back(code);
    }
    void loginControllerWantsQuit(MPOAuthLoginViewController&) override { ++quits; }
};

} // namespace login_screen_test

using namespace login_screen_test;

// Calls shouldStartLoad() directly, once per address. installWebView() is used without
// viewWillAppear(), so the screen does not start loading the login form by itself.
TEST(OAuthLoginScreen, TheCallbackIsNotLoadedButItsCodeReported)
{
    Stage stage;
    auto screen = std::make_shared<MPOAuthLoginViewController>();
    auto listener = std::make_shared<Listener>();
    // The screen holds this listener weakly; the local pointer is what keeps it alive through the
    // test.
    screen->addDelegate(listener);
    (void)screen->view();
    screen->installWebView();
    auto& web = *screen->webView();
    struct Case {
        const char* url;
        bool loads;
        std::optional<std::string> code;
    };
    // The empty and the absent parameter are separate cases because they must give an empty string
    // and no value. In "code%2B1%2Fx" the escapes turn into "+" and "/". The byte FF cannot occur
    // in UTF-8 text, and that case expects no code.
    for (const Case& c : { Case { "tp-idhybeuox-ulgxk6://geryhgtq?authcode=AC1", false, std::string("AC1") },
             Case { "tp-idhybeuox-ulgxk6://geryhgtq?authcode=", false, std::string() },
             Case { "tp-idhybeuox-ulgxk6://geryhgtq?state=1", false, std::nullopt },
             // Handed on decoded: the centre encodes it once on the way out.
             Case { "tp-idhybeuox-ulgxk6://geryhgtq?authcode=code%2B1%2Fx", false, std::string("code+1/x") },
             Case { "tp-idhybeuox-ulgxk6://geryhgtq?authcode=bad%FF", false, std::nullopt },
             Case { "https://login.account.example.com/oauth/ui/signUp", true, std::nullopt } }) {
        // The listener is shared by all cases, so each one compares with the count before it: one
        // more report for a callback, none for an ordinary page.
        const std::size_t before = listener->codes.size();
        EXPECT_EQ(screen->shouldStartLoad(web, platform::WebRequest(c.url), platform::WebViewNavigationType::Other), c.loads) << c.url;
        if (c.loads) {
            EXPECT_EQ(listener->codes.size(), before);
            EXPECT_EQ(screen->currentURL()->absoluteString(), c.url);
        } else {
            // Must stop the test on failure, since back() on an empty list is undefined.
            ASSERT_EQ(listener->codes.size(), before + 1);
            EXPECT_EQ(listener->codes.back(), c.code) << c.url;
        }
    }
}

TEST(OAuthLoginScreen, AFailedLoadOffersToTryAgainOrGiveUp)
{
    for (bool setUp : { false, true }) {
        Stage stage;
        auto screen = std::make_shared<MPOAuthLoginViewController>();
        screen->setZIZURWorkflow(setUp);
        auto listener = std::make_shared<Listener>();
        screen->addDelegate(listener);
        (void)screen->view();
        screen->installWebView();
        screen->didFailLoad(*screen->webView(), platform::Error("NSURLErrorDomain", -1004));
        auto alert = screen->alertView();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(screen->hasModalActivity());
        // Inside the set-up both possible alerts carry the same cancel title, so this holds
        // whatever the Wi-Fi state of the machine running the test.
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), platform::localized(setUp ? "cExitSetup" : "cCancel"));
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), platform::localized("cTryAgain"));
        screen->clickedButtonAtIndex(*alert, alert->cancelButtonIndex());
        if (setUp) {
            EXPECT_EQ(listener->quits, 1);
            EXPECT_TRUE(listener->codes.empty());
        } else {
            EXPECT_EQ(listener->codes, std::vector<std::optional<std::string>> { std::nullopt }) << "giving up reports no code";
            // Giving up outside the set-up goes through cancel(), which also removes the web view.
            EXPECT_FALSE(screen->webView());
        }
        // An interruption takes the alert away without reporting anything more.
        screen->interruptModalActivity();
        EXPECT_FALSE(screen->hasModalActivity());
        // The counts are those left by the click, 0 inside the set-up and 1 outside: dismissing
        // with the cancel index must not count as giving up again.
        EXPECT_EQ(listener->codes.size(), setUp ? 0u : 1u);
    }
}
