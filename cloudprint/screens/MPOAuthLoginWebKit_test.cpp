// The portal's login screen in the real web engine (WebKitGTK on the tests'
// private X server) against the account portal simulator (HTTPS, its own
// certificate). The engine takes the portal's certificate only once the
// test has accepted that very certificate for the portal's host; with it,
// the form loads, a wrong password keeps the user on the portal's page,
// and the right one reaches the callback, whose code signs the portal
// centre in (tokens, user id, e-mail address).

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuth2Center.h"
#include "cloudprint/account/MPOAuthSecrets.h"
#include "cloudprint/screens/MPCloudPrintScreens.h"
#include "cloudprint/screens/MPOAuthLoginViewController.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "setup/zizur/MPMOOBEStackProvider.h"
#include "tests/support/cloud-print-simulator/AccountPortalSimulator.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace oauth_login_webkit_test {

using platform::testing::spinUntil;

const char* const kClientID = "steward-client-example";
const char* const kClientSecret = "0e5c3a71-2b84-4f69-9d17-c8a2f4b6e013";

struct Listener : IMPBrowserLoginControllerDelegate {
    std::vector<std::optional<std::string>> codes;
    int pages { 0 };
    void loginControllerDidFinishWithAuthCode(MPOAuthLoginViewController&, const std::optional<std::string>& code) override
    {
        codes.push_back(code);
    }
    void loginControllerDidFinishLoadURL(MPOAuthLoginViewController&, const platform::URL&) override { ++pages; }
};

// The leaf certificate's DER from its PEM.
std::string derOf(const std::string& pem)
{
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    auto bytes = platform::Base64::decode(body, true).value_or(platform::Data());
    return std::string(bytes.begin(), bytes.end());
}

class OAuthLoginWebKit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ready = platform::testing::useWebKitTestDisplay(s_reason);
        if (s_ready)
            platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
        MPInstallCloudPrintScreens([](const platform::URL&) { });
    }
    static void TearDownTestSuite() { platform::WebView::setEngineFactory(nullptr); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_reason;
        std::filesystem::create_directories(m_container.file("keychain"));
        m_keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        MPOAuthSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(m_portal.start());
        ASSERT_TRUE(m_impostor.start());
        // The centre's own requests: the counted exemption for the portal's address.
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_portal.address() });
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { MPMOOBEStackProvider::kOAuth2HostKey, platform::Value(m_portal.host()) },
            { MPMOOBEStackProvider::kPAMHostKey, platform::Value(m_portal.host()) },
            { MPMOOBEStackProvider::kOAuth2ClientIDKey, platform::Value(kClientID) },
            { MPMOOBEStackProvider::kOAuth2ClientSecretKey, platform::Value(kClientSecret) },
        }));
        m_center = MPOAuth2Center::center();
        platform::URLCredentialStorage::shared().reset();
    }
    void TearDown() override
    {
        platform::URLCredentialStorage::shared().reset();
        MPOAuthCenter::setDefaultCenter(nullptr);
        m_center.reset();
        MPOAuthSecrets::setKeychain(nullptr);
    }

    // The centre's login screen, on show, with a listener.
    std::shared_ptr<MPOAuthLoginViewController> openScreen(const std::shared_ptr<Listener>& listener)
    {
        auto screen = std::dynamic_pointer_cast<MPOAuthLoginViewController>(m_center->loginViewController());
        if (!screen)
            return nullptr;
        screen->addDelegate(listener);
        (void)screen->view();
        screen->viewWillAppear(false);
        return screen;
    }
    static std::string evaluate(MPOAuthLoginViewController& screen, const std::string& script)
    {
        return screen.webView() ? screen.webView()->stringByEvaluatingJavaScript(script) : std::string();
    }
    static void submit(MPOAuthLoginViewController& screen, const std::string& user, const std::string& password)
    {
        (void)evaluate(screen, "document.getElementById('user').value = '" + user + "';"
            "document.getElementById('password').value = '" + password + "';"
            "document.getElementById('signin').click(); 'sent'");
    }

    static inline bool s_ready { false };
    static inline std::string s_reason;
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    testsupport::AccountPortalSimulator m_portal { kClientID, kClientSecret, MPOAuth2Center::kCallback, "127.0.0.53" };
    testsupport::PrinterSimulator m_impostor { { "", "127.0.0.54", 0, true } };
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<MPOAuth2Center> m_center;
};

// Without the portal's own certificate accepted for its host the form
// never loads: the screen offers to try again, and nothing is signed in.
TEST_F(OAuthLoginWebKit, TheFormNeedsThePortalsAcceptedCertificate)
{
    struct Case {
        const char* label;
        bool acceptImpostor;
    };
    for (const Case& c : { Case { "no certificate accepted", false }, Case { "another server's certificate accepted", true } }) {
        SCOPED_TRACE(c.label);
        platform::URLCredentialStorage::shared().reset();
        if (c.acceptImpostor)
            platform::URLCredentialStorage::shared().setAcceptedCertificate(m_portal.address(), derOf(m_impostor.certificatePEM()));
        auto listener = std::make_shared<Listener>();
        auto screen = openScreen(listener);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(spinUntil([&] { return screen->alertView() != nullptr; }, 60)) << "no alert for a refused certificate";
        EXPECT_EQ(listener->pages, 0);
        EXPECT_TRUE(listener->codes.empty());
        EXPECT_FALSE(m_center->isAuthorized());
        // Giving up reports no code; the centre lets the screen go.
        auto alert = screen->alertView();
        screen->clickedButtonAtIndex(*alert, alert->cancelButtonIndex());
        EXPECT_EQ(listener->codes, std::vector<std::optional<std::string>> { std::nullopt });
    }
}

TEST_F(OAuthLoginWebKit, SigningInOnThePortalsFormSignsTheCentreIn)
{
    platform::URLCredentialStorage::shared().setAcceptedCertificate(m_portal.address(), derOf(m_portal.server().certificatePEM()));
    auto listener = std::make_shared<Listener>();
    auto screen = openScreen(listener);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return listener->pages == 1 || screen->alertView() != nullptr; }, 60));
    ASSERT_FALSE(screen->alertView()) << "the form did not load";
    EXPECT_EQ(evaluate(*screen, "document.title"), "Sign in");
    EXPECT_FALSE(screen->webView()->isHidden());

    // A wrong password: the portal's answer shows, no callback.
    submit(*screen, "user@example.com", "wrong");
    ASSERT_TRUE(spinUntil([&] { return listener->pages == 2 || screen->alertView() != nullptr; }, 60));
    EXPECT_EQ(evaluate(*screen, "document.getElementById('error') ? 'shown' : 'none'"), "shown");
    EXPECT_TRUE(listener->codes.empty());
    EXPECT_FALSE(m_portal.hasLiveSession());

    // Back to the form, the right password: the portal redirects to the
    // callback, whose code the screen hands on without loading it.
    screen->loadLoginForm();
    ASSERT_TRUE(spinUntil([&] { return listener->pages == 3; }, 60));
    submit(*screen, "user@example.com", "correct horse");
    ASSERT_TRUE(spinUntil([&] { return !listener->codes.empty(); }, 60));
    ASSERT_TRUE(listener->codes.front().has_value());
    EXPECT_EQ(listener->codes.front()->rfind("code+", 0), 0u) << *listener->codes.front();
    EXPECT_TRUE(m_portal.hasLiveSession());
    ASSERT_TRUE(spinUntil([&] { return m_center->isAuthorized() && m_center->emailAddress(); }, 60))
        << testing::PrintToString(m_portal.rejections());
    EXPECT_EQ(m_center->emailAddress(), "user@example.com");
    EXPECT_EQ(m_center->userId(), "uid-0001");
    EXPECT_EQ(m_center->accessToken(), m_portal.lastAccessToken());
    EXPECT_EQ(listener->codes.size(), 1u);
}

} // namespace oauth_login_webkit_test
