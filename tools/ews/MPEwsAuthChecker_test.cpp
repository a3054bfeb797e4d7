// The check a printer's web page waits for: "/AuthChk" over HTTPS against
// the simulator's web server, the administrator's password from the
// session's store, the printer's certificate pinned at first use.

#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLError.h"
#include "tools/ews/MPEwsAuthChecker.h"
#include "tools/testing/EwsWebServer.h"

using toolstest::EwsWebServer;

namespace ews_auth_checker_test {

struct AuthCheckOutcome {
    long status { 0 };
    std::optional<platform::Error> error;
};

class EwsAuthCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        platform::URLCredentialStorage::shared().reset();
        ASSERT_TRUE(m_server.start());
        MPEwsAuthChecker::setHTTPSPortForTesting(m_server.port());
    }
    void TearDown() override
    {
        MPEwsAuthChecker::setHTTPSPortForTesting(443);
        MPEwsAuthChecker::setTimeoutForTesting(20);
        platform::URLCredentialStorage::shared().reset();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
    }

    static void storePassword(const std::string& host, const std::string& password)
    {
        platform::URLCredentialStorage::shared().setDefaultCredential(
            platform::URLCredential::withUser("admin", password), MPEwsAuthChecker::administratorProtectionSpace(host));
    }

    static AuthCheckOutcome check(EwsWebServer& server, const std::string& serial = "SN-EWS")
    {
        std::optional<AuthCheckOutcome> outcome;
        auto checker = MPEwsAuthChecker::authChecker();
        checker->setPrinterIdentity(serial);
        checker->checkAuthenticationAccessForHost(server.host(), [&](long status, const std::optional<platform::Error>& error) {
            EXPECT_FALSE(outcome) << "a second completion";
            outcome = AuthCheckOutcome { status, error };
        });
        EXPECT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
        return outcome.value_or(AuthCheckOutcome {});
    }

    platform::testing::TemporaryFolder m_folder;
    EwsWebServer m_server;
};

} // namespace ews_auth_checker_test

using ews_auth_checker_test::AuthCheckOutcome;
using ews_auth_checker_test::EwsAuthCheckerTest;

TEST_F(EwsAuthCheckerTest, StatusFollowsTheAdministratorsRuleAndTheStoredPassword)
{
    struct Case {
        const char* label;
        EwsWebServer::Admin admin;
        const char* stored; // nullptr: no stored credential
        EwsWebServer::AuthCheck check;
        long status;
        long errorCode; // 0: none
    } cases[] = {
        { "no administrator password", EwsWebServer::Admin::NoPassword, nullptr, EwsWebServer::AuthCheck::Normal, 200, 0 },
        { "a password, none stored", EwsWebServer::Admin::Password, nullptr, EwsWebServer::AuthCheck::Normal, 401, 0 },
        { "a password, the right one stored", EwsWebServer::Admin::Password, "s3cret", EwsWebServer::AuthCheck::Normal, 200, 0 },
        { "a password, a wrong one stored", EwsWebServer::Admin::Password, "wrong", EwsWebServer::AuthCheck::Normal, 400,
            platform::kURLErrorUserCancelledAuthentication },
        { "the session locked", EwsWebServer::Admin::Locked, nullptr, EwsWebServer::AuthCheck::Normal, 403, 0 },
        { "401 without a challenge", EwsWebServer::Admin::NoPassword, nullptr, EwsWebServer::AuthCheck::UnchallengedUnauthorized, 401, 0 },
        { "a redirection elsewhere, not followed", EwsWebServer::Admin::NoPassword, nullptr, EwsWebServer::AuthCheck::Redirect, 302, 0 },
        { "a server error", EwsWebServer::Admin::NoPassword, nullptr, EwsWebServer::AuthCheck::ServerError, 500, 0 },
    };
    for (const Case& c : cases) {
        m_server.setAdmin(c.admin, "s3cret");
        m_server.setAuthCheck(c.check);
        platform::URLCredentialStorage::shared().removeCredentials(MPEwsAuthChecker::administratorProtectionSpace(m_server.host()));
        if (c.stored)
            storePassword(m_server.host(), c.stored);
        AuthCheckOutcome outcome = check(m_server);
        EXPECT_EQ(outcome.status, c.status) << c.label;
        if (c.errorCode) {
            ASSERT_TRUE(outcome.error) << c.label;
            EXPECT_TRUE(outcome.error->is(platform::kURLErrorDomain, c.errorCode)) << c.label << ": " << *outcome.error;
        } else {
            EXPECT_FALSE(outcome.error) << c.label << ": " << *outcome.error;
        }
    }
}

TEST_F(EwsAuthCheckerTest, ASilentServerEndsInTheTimeOut)
{
    MPEwsAuthChecker::setTimeoutForTesting(1);
    m_server.setAuthCheck(EwsWebServer::AuthCheck::Silence);
    AuthCheckOutcome outcome = check(m_server);
    EXPECT_EQ(outcome.status, 400);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is(platform::kURLErrorDomain, platform::kURLErrorTimedOut)) << *outcome.error;
}

// The first certificate a printer shows is pinned to it; another server
// with the same serial number (another certificate) is refused before any
// password goes out, while a printer of its own is pinned afresh.
TEST_F(EwsAuthCheckerTest, ThePrintersFirstCertificateIsPinnedAndAnotherRefusedWithoutThePassword)
{
    m_server.setAdmin(EwsWebServer::Admin::Password, "s3cret");
    storePassword(m_server.host(), "s3cret");
    EXPECT_EQ(check(m_server).status, 200);
    auto accepted = platform::URLCredentialStorage::shared().acceptedCertificate(m_server.host());
    ASSERT_TRUE(accepted);

    EwsWebServer impostor;
    impostor.setAdmin(EwsWebServer::Admin::Password, "s3cret");
    ASSERT_TRUE(impostor.start());
    MPEwsAuthChecker::setHTTPSPortForTesting(impostor.port());
    storePassword(impostor.host(), "s3cret");
    AuthCheckOutcome refused = check(impostor);
    EXPECT_EQ(refused.status, 400);
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(refused.error->is(platform::kURLErrorDomain, platform::kURLErrorServerCertificateUntrusted)) << *refused.error;
    EXPECT_EQ(impostor.authorizedRequests(), 0u);
    // The web view still accepts only the pinned printer's certificate.
    EXPECT_EQ(platform::URLCredentialStorage::shared().acceptedCertificate(m_server.host()), accepted);

    EXPECT_EQ(check(impostor, "SN-OTHER").status, 200);
}

// Once pinned, a printer showing its certificate is checked in one
// connection (no failed verification against the system's authorities
// first), the password going only over it; in a later application session
// the certificate again reaches the web view from that one handshake.
TEST_F(EwsAuthCheckerTest, APinnedPrinterIsCheckedInOneConnectionAndItsCertificateReachesTheWebView)
{
    m_server.setAdmin(EwsWebServer::Admin::Password, "s3cret");
    storePassword(m_server.host(), "s3cret");
    EXPECT_EQ(check(m_server).status, 200);
    auto accepted = platform::URLCredentialStorage::shared().acceptedCertificate(m_server.host());
    ASSERT_TRUE(accepted);

    // A new application session: the pin stays in the defaults, the
    // accepted certificate and the password were in memory only.
    platform::URLCredentialStorage::shared().reset();
    storePassword(m_server.host(), "s3cret");
    const std::size_t before = m_server.server().acceptedConnections();
    EXPECT_EQ(check(m_server).status, 200);
    // One connection at most: the connection the first check made after its
    // certificate was accepted admits exactly the pinned certificate too, so
    // it may be kept and taken again (its certificate is checked against
    // the pin before anything is sent).
    EXPECT_LE(m_server.server().acceptedConnections() - before, 1u);
    EXPECT_EQ(platform::URLCredentialStorage::shared().acceptedCertificate(m_server.host()), accepted);
}

TEST_F(EwsAuthCheckerTest, ACancelledCheckNeverCompletes)
{
    m_server.setAuthCheck(EwsWebServer::AuthCheck::Silence);
    bool completed = false;
    auto checker = MPEwsAuthChecker::authChecker();
    checker->checkAuthenticationAccessForHost(m_server.host(), [&](long, const std::optional<platform::Error>&) { completed = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_server.server().requestCount("/AuthChk") > 0; }));
    checker->cancel();
    // The server answers after a few seconds; by then and a little later
    // the run loop has every event the check would get.
    ASSERT_TRUE(m_server.server().waitUntilIdle(30));
    platform::testing::spinUntil([] { return false; }, 0.5);
    EXPECT_FALSE(completed);
}
