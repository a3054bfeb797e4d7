// The web sign-in screen base in the real engine (WebKitGTK on the tests'
// private X server) against the simulator core's sign-in form (HTTPS, its
// own certificate, accepted for its host as a user would): the user and
// password typed by script, approve or deny, the redirect caught, the code
// traded for tokens; a page that cannot load reports in URL codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudSignInViewController.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitEngineSuite.h"
#include "tests/support/cloud/CloudServiceSimulator.h"

namespace cloud_sign_in_webkit_test {

using namespace platform;
using namespace platform::cloud;
using platform::testing::spinUntil;
using testsupport::cloud::CloudServiceSimulator;

// The leaf certificate's DER from its PEM.
std::string derOf(const std::string& pem)
{
    // Drops the "BEGIN" line and everything from the "END" line on, leaving the Base64 text
    // between them. Text that does not decode gives an empty string.
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    auto bytes = Base64::decode(body, true).value_or(Data());
    return std::string(bytes.begin(), bytes.end());
}

// A service's screen: records what the base hands it.
class RecordingScreen : public CloudSignInViewController {
public:
    using CloudSignInViewController::CloudSignInViewController;
    // Only what passes the base's filters arrives here, so the caught redirect must leave this
    // empty.
    std::vector<Error> failures;
    // Finished loads, counting the form each time it is shown again.
    int pages { 0 };

protected:
    void finishedLoading() override { ++pages; }
    void failedToLoad(const Error& error) override { failures.push_back(error); }
};

// Gives each test a simulator of its own, a file keychain in a temporary container and trust in
// the simulator's certificate. The order in SetUp matters: the keychain's directory exists before
// the store is opened on it, and the simulator runs before its certificate and address are used.
class CloudSignInWebKit : public platform::testing::WebKitEngineSuite<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp());
        std::filesystem::create_directories(m_container.file("keychain"));
        m_keychain = Keychain::fileStore(m_container.file("keychain"));
        // Only a raw pointer is handed over; m_keychain stays the owner. TearDown therefore sets
        // it back to null before the members are destroyed.
        CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(m_service.start());
        // The certificate is registered in two places: as extra trust for URLSession, and as one
        // accepted for the simulator's address in the credential storage. The storage is emptied
        // first so that nothing accepted by an earlier test remains.
        URLSession::setAdditionalTrustedCertificatesForTesting(m_service.certificatePEM());
        URLCredentialStorage::shared().reset();
        URLCredentialStorage::shared().setAcceptedCertificate(m_service.options().address, derOf(m_service.certificatePEM()));
    }
    // These settings belong to the process and not to the fixture, so they would otherwise reach
    // into the next test.
    void TearDown() override
    {
        URLCredentialStorage::shared().reset();
        URLSession::setAdditionalTrustedCertificatesForTesting({});
        CloudSecrets::setKeychain(nullptr);
    }

    // Every address and credential is taken from the simulator, so client and service agree
    // without constants repeated here.
    OAuth2Configuration configuration() const
    {
        OAuth2Configuration c;
        c.serviceName = "Example";
        c.authorizeURL = m_service.authorizeURL();
        c.tokenURL = m_service.tokenURL();
        c.revokeURL = m_service.revokeURL();
        c.redirectURL = m_service.options().redirectURL;
        c.clientId = m_service.options().clientId;
        c.clientSecret = m_service.options().clientSecret;
        c.accountIdKey = "account_id";
        return c;
    }

    // Asking for the view is what loads it, and with it the sign-in page; the call is made for
    // that effect alone. The completion writes into the fixture, so the screen must not report
    // after the fixture is gone.
    std::shared_ptr<RecordingScreen> openScreen(const std::shared_ptr<OAuth2Client>& client)
    {
        auto screen = std::make_shared<RecordingScreen>(client, [this](const Result<OAuth2Tokens>& outcome) { m_outcome = outcome; });
        (void)screen->view();
        return screen;
    }

    // Fills in the form and clicks a button by its element id. The texts go into single-quoted
    // script literals as they are, so they must hold no quote or backslash. The closing 'sent'
    // gives the script a plain string as its value.
    static void type(RecordingScreen& screen, const std::string& user, const std::string& password, const char* button)
    {
        (void)screen.webView()->stringByEvaluatingJavaScript("document.getElementById('user').value = '" + user + "';"
            + "document.getElementById('password').value = '" + password + "';" + "document.getElementById('" + button
            + "').click(); 'sent'");
    }

    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<Keychain> m_keychain;
    CloudServiceSimulator m_service;
    // Empty until the completion runs, which keeps "no outcome yet" apart from a failed outcome.
    std::optional<Result<OAuth2Tokens>> m_outcome;
};

TEST_F(CloudSignInWebKit, ApprovingOnTheFormSignsInAndDenyingRefuses)
{
    struct Case {
        const char* name;
        const char* button;
        bool signedIn;
    };
    // Both cases use the same simulator, but each has a new client and screen, and the recorded
    // outcome is cleared between them.
    for (const Case& c : { Case { "approve", "approve", true }, Case { "deny", "deny", false } }) {
        SCOPED_TRACE(c.name);
        m_outcome.reset();
        auto client = OAuth2Client::create(configuration());
        auto screen = openScreen(client);
        // Waiting for a failure as well ends the wait early when the page cannot load, and the
        // next assertion then prints the reason.
        ASSERT_TRUE(spinUntil([&] { return screen->pages == 1 || !screen->failures.empty(); }, 60));
        // The streamed message is evaluated only when the assertion fails, so front() is not
        // called on an empty list.
        ASSERT_TRUE(screen->failures.empty()) << screen->failures.front();
        EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScript("document.title"), "Sign in");
        EXPECT_TRUE(client->isAuthorizing());

        // A wrong password: the form again, nothing signed in.
        type(*screen, m_service.options().user, "wrong", "approve");
        // The second finished load is the form coming back with its notice. Waiting for it also
        // ensures that the next script fills in the new page and not the old one.
        ASSERT_TRUE(spinUntil([&] { return screen->pages == 2; }, 60));
        EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScript("document.getElementById('notice') ? 'shown' : 'none'"), "shown");
        EXPECT_FALSE(m_outcome);

        type(*screen, m_service.options().user, m_service.options().password, c.button);
        ASSERT_TRUE(spinUntil([&] { return m_outcome.has_value(); }, 60));
        // Set by finish before the completion runs, so it holds as soon as an outcome is recorded.
        EXPECT_TRUE(screen->isFinished());
        // The redirect address itself was never loaded, nor reported as a failure.
        EXPECT_EQ(screen->pages, 2);
        EXPECT_TRUE(screen->failures.empty()) << screen->failures.front();
        ASSERT_EQ(m_outcome->ok(), c.signedIn);
        if (c.signedIn) {
            EXPECT_EQ((*m_outcome)->account, m_service.options().accountId);
            EXPECT_TRUE(m_service.isValidAccessToken((*m_outcome)->accessToken));
            EXPECT_EQ(client->currentAccount(), m_service.options().accountId);
        } else {
            EXPECT_TRUE(isCloudError(m_outcome->error(), kCloudServiceErrorAccessDenied)) << m_outcome->error();
            // Holds even though the approving case before it signed in through another client.
            EXPECT_FALSE(client->currentAccount());
        }
    }
    // Counted over both cases: the approval trades one code, while the wrong passwords and the
    // denial trade none.
    EXPECT_EQ(m_service.codeExchanges(), 1);
}

TEST_F(CloudSignInWebKit, APageThatCannotLoadReportsInURLCodesAndCancelEndsTheSignIn)
{
    // The sign-in page's host does not answer.
    auto unreachable = configuration();
    // The configuration is copied first, while the simulator still runs; stopping it then leaves
    // an address where nothing accepts connections.
    m_service.stop();
    auto client = OAuth2Client::create(unreachable);
    auto screen = openScreen(client);
    ASSERT_TRUE(spinUntil([&] { return !screen->failures.empty(); }, 60));
    EXPECT_EQ(screen->failures.front().domain(), kURLErrorDomain);
    EXPECT_EQ(screen->failures.front().code(), kURLErrorCannotConnectToHost) << screen->failures.front();
    // A failed load does not end the sign-in: the screen stays open for a reload, and the
    // completion waits.
    EXPECT_FALSE(m_outcome);

    // The user gives up.
    screen->cancel();
    // No waiting is needed, since cancel() calls the completion before it returns.
    ASSERT_TRUE(m_outcome);
    ASSERT_FALSE(m_outcome->ok());
    EXPECT_EQ(m_outcome->error().code(), kURLErrorCancelled);
    EXPECT_FALSE(client->isAuthorizing());
}

} // namespace cloud_sign_in_webkit_test
