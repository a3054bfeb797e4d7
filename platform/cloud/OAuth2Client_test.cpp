/*
 * Drives the OAuth 2 client through whole sign-ins against a simulated service, then checks
 * token-answer reading and the encoding helpers as plain unit tests. The fixture installs a
 * file-backed keychain and the simulator's certificate in process-wide settings and takes them out
 * again after each test. Its helpers turn the client's completions into return values by spinning
 * the run loop, so a test reads as straight steps. What the client did is judged from both sides:
 * its own accounts and tokens, and the simulator's counts of exchanges, refreshes, revocations and
 * requests.
 */
#include "platform/cloud/OAuth2Client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud-print-simulator/OAuthWire.h"
#include "tests/support/cloud/CloudServiceSimulator.h"

namespace oauth2_client_test {

using namespace platform;
using namespace platform::cloud;
using testsupport::cloud::CloudServiceSimulator;
using testsupport::cloud::Reply;
using testsupport::cloud::Request;

// The query of an address, decoded by the simulators' own reading.
std::map<std::string, std::string> queryOf(const std::string& url)
{
    // An address without '?' has to read as an empty query: npos + 1 wraps to 0, and substr would
    // hand over the whole address as parameters.
    const auto question = url.find('?');
    return testsupport::oauth_wire::queryItems(question == std::string::npos ? std::string() : url.substr(question + 1), true);
}

// Gives each test its own container, keychain, service and client, so no tokens or counts carry
// over from one test to the next.
class OAuth2ClientTest : public ::testing::Test {
protected:
    // The keychain and the trusted certificate are in place before the client is made. If the
    // service does not start, the ASSERT ends this method and the test body is skipped, but
    // TearDown still runs, with a null client.
    void SetUp() override
    {
        std::filesystem::create_directories(m_container.file("keychain"));
        m_keychain = Keychain::fileStore(m_container.file("keychain"));
        // Only a raw pointer is handed over; the fixture keeps the ownership and must take the
        // pointer back before the keychain goes.
        CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(m_service.start());
        URLSession::setAdditionalTrustedCertificatesForTesting(m_service.certificatePEM());
        // Answers with the account the simulator found for the caller, so a test can tell whose
        // token signed the request and not just that it was accepted.
        m_service.addRoute("GET", "/api/account", [](const Request&, const CloudServiceSimulator::Caller& caller) {
            return CloudServiceSimulator::jsonReply(200, "{\"id\":" + CloudServiceSimulator::jsonString(caller.accountId) + "}");
        });
        m_client = OAuth2Client::create(configuration());
    }
    // Undoes SetUp in reverse. The client goes while its keychain is still installed, and the
    // global pointer is cleared before the fixture's members, the keychain among them, are
    // destroyed.
    void TearDown() override
    {
        m_client.reset();
        URLSession::setAdditionalTrustedCertificatesForTesting({});
        CloudSecrets::setKeychain(nullptr);
    }

    // Client authentication, scope and expiry margin keep their defaults (Basic, none, 60
    // seconds); the expiry test counts on that margin.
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
        // Names the entry of the token answer that becomes the account; without it the tokens
        // would be kept under kDefaultAccount and the account comparisons would fail.
        c.accountIdKey = "account_id";
        return c;
    }

    // A sign-in approved at the form, to its end.
    Result<OAuth2Tokens> signIn()
    {
        const std::string page = m_client->beginAuthorization();
        // The test errors differ by code: 1 means the form gave no callback, 2 (here and in
        // getAccount) that no completion came within the time limit.
        auto callback = m_service.approve(page);
        if (!callback)
            return Error("test", 1);
        return finish(*callback);
    }

    // Hands a callback to the client and waits for the outcome. A forged callback is answered at
    // once, others only after the token endpoint replies; the optional covers both, since the wait
    // looks at its state and not at a later event.
    Result<OAuth2Tokens> finish(const std::string& callback)
    {
        std::optional<Result<OAuth2Tokens>> outcome;
        m_client->finishAuthorization(callback, [&](const Result<OAuth2Tokens>& tokens) { outcome = tokens; });
        if (!platform::testing::spinUntil([&] { return outcome.has_value(); }, 60))
            return Error("test", 2);
        return *outcome;
    }

    // Goes through CloudRequests and not straight to the session, so the client's preparing,
    // signing and refresh after a 401 all take part.
    Result<Value> getAccount(CloudRequests& requests)
    {
        std::optional<Result<Value>> outcome;
        URLRequest request(URL::parse(m_service.baseURL() + "/api/account"));
        requests.sendJSON(request, [&](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) { outcome = answer; });
        if (!platform::testing::spinUntil([&] { return outcome.has_value(); }, 60))
            return Error("test", 2);
        return *outcome;
    }

    // Members are destroyed from the last to the first: the container is declared before the
    // keychain so that the directory outlives the store that uses it.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<Keychain> m_keychain;
    CloudServiceSimulator m_service;
    std::shared_ptr<OAuth2Client> m_client;
};

TEST_F(OAuth2ClientTest, ApprovedSignInKeepsTheTokensInTheKeychainOnly)
{
    const std::string page = m_client->beginAuthorization();
    EXPECT_TRUE(m_client->isAuthorizing());
    // RFC 6749 section 4.1.1 and RFC 7636 section 4.3.
    auto query = queryOf(page);
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(page.rfind(m_service.authorizeURL() + "?", 0), 0u);
    EXPECT_EQ(query["response_type"], "code");
    EXPECT_EQ(query["client_id"], m_service.options().clientId);
    EXPECT_EQ(query["redirect_uri"], m_service.options().redirectURL);
    EXPECT_EQ(query["code_challenge_method"], "S256");
    EXPECT_GE(query["state"].size(), 43u);
    // A SHA-256 has 32 bytes, 256 bits at 6 bits per base64url character, which rounds up to 43
    // without padding. The state is held to the same least length.
    EXPECT_GE(query["code_challenge"].size(), 43u);
    // A new sign-in gets a new state.
    EXPECT_NE(queryOf(m_client->beginAuthorization())["state"], query["state"]);

    // This begins a third sign-in and drops the second. The single code exchange expected below
    // shows that the two abandoned ones never reached the token endpoint.
    auto tokens = signIn();
    ASSERT_TRUE(tokens.ok()) << tokens.error();
    EXPECT_EQ(tokens->account, m_service.options().accountId);
    EXPECT_TRUE(tokens->refreshToken);
    EXPECT_FALSE(m_client->isAuthorizing());
    EXPECT_EQ(m_service.codeExchanges(), 1);
    EXPECT_EQ(m_client->currentAccount(), m_service.options().accountId);
    EXPECT_EQ(m_client->accounts(), std::vector<std::string> { m_service.options().accountId });
    // Checked fatally because the next line dereferences the optional.
    ASSERT_TRUE(m_client->tokens(tokens->account));
    EXPECT_EQ(m_client->tokens(tokens->account)->accessToken, tokens->accessToken);

    // The token signs requests the service takes.
    CloudRequests requests("Example", m_client);
    auto account = getAccount(requests);
    ASSERT_TRUE(account.ok()) << account.error();
    EXPECT_EQ((*account)["id"].stringValue(), m_service.options().accountId);

    // Nothing of the tokens in user defaults.
    ASSERT_TRUE(UserDefaults::standardUserDefaults()->synchronize());
    // The defaults are synchronized first, so that a token wrongly put there would be on disk for
    // this search to find.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_container.path())) {
        // The keychain's directory is the one place where tokens may be, so paths that contain its
        // name are left out.
        if (!entry.is_regular_file() || entry.path().string().find("keychain") != std::string::npos)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content.find(tokens->accessToken), std::string::npos) << entry.path();
        EXPECT_EQ(content.find(*tokens->refreshToken), std::string::npos) << entry.path();
    }
}

// Runs each bad callback against a fresh sign-in, or none, and checks both the error and whether
// the sign-in survives. Survival matters: otherwise any stray callback could end a sign-in the
// user is still busy with.
TEST_F(OAuth2ClientTest, ForgedAndRefusedCallbacksAreTurnedAway)
{
    const std::string redirect = m_service.options().redirectURL;
    struct Case {
        const char* name;
        bool running; // a sign-in runs when the callback comes
        // Built only when the case runs, because the page and the state do not exist before
        // beginAuthorization(); both are empty when no sign-in runs.
        std::function<std::string(const std::string& page, const std::string& state)> callback;
        std::int64_t code;
        // Whether the sign-in must still be pending afterwards: true for the forged callbacks that
        // meet a running one, false once the service's own answer has ended it.
        bool stillRunning;
    };
    // Each forged case is wrong in one respect only. "state twice" repeats the right value, so it
    // is the repetition that is refused, and "another address" carries the right state to the
    // wrong place.
    const std::vector<Case> cases {
        { "code for no sign-in", false, [&](const std::string&, const std::string&) { return redirect + "?code=abc&state=xyz"; },
            kCloudServiceErrorForgedCallback, false },
        { "another state", true,
            [&](const std::string& page, const std::string&) {
                // The form is really approved, so the code is genuine and the changed state is the
                // only ground for refusal.
                auto approved = *m_service.approve(page);
                return std::regex_replace(approved, std::regex("state=[^&]*"), "state=another");
            },
            kCloudServiceErrorForgedCallback, true },
        { "no state", true,
            [&](const std::string& page, const std::string&) {
                auto approved = *m_service.approve(page);
                // The '&' is removed along with the parameter, so the rest stays a well-formed
                // query.
                return std::regex_replace(approved, std::regex("&state=[^&]*"), "");
            },
            kCloudServiceErrorForgedCallback, true },
        { "state twice", true,
            [&](const std::string& page, const std::string& state) { return *m_service.approve(page) + "&state=" + state; },
            kCloudServiceErrorForgedCallback, true },
        { "another address", true,
            [&](const std::string& page, const std::string& state) { return "https://elsewhere.example.com/cb?code=abc&state=" + state; },
            kCloudServiceErrorForgedCallback, true },
        { "denied at the form", true, [&](const std::string& page, const std::string&) { return *m_service.deny(page); },
            kCloudServiceErrorAccessDenied, false },
        { "state but no code", true, [&](const std::string&, const std::string& state) { return redirect + "?state=" + state; },
            kCloudServiceErrorBadAnswer, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts every case at the same start, with no sign-in pending, whatever the case before it
        // left.
        m_client->cancelAuthorization();
        std::string page;
        std::string state;
        if (c.running) {
            page = m_client->beginAuthorization();
            state = queryOf(page)["state"];
        }
        auto outcome = finish(c.callback(page, state));
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().domain(), kCloudServiceErrorDomain);
        EXPECT_EQ(outcome.error().code(), c.code) << outcome.error();
        EXPECT_EQ(m_client->isAuthorizing(), c.stillRunning);
        // Approving the same page again carries the original state and challenge, so success
        // proves that the forged callback changed neither the pending state nor the verifier.
        if (c.stillRunning) {
            // The real answer still ends the running sign-in.
            auto tokens = finish(*m_service.approve(page));
            EXPECT_TRUE(tokens.ok());
        }
    }
    // A denial names the service's refusal.
    (void)m_client->beginAuthorization();
    // The sign-in begun just before is replaced by this one; the denial belongs to the newer page
    // and is therefore accepted as an answer.
    auto denied = finish(*m_service.deny(m_client->beginAuthorization()));
    ASSERT_FALSE(denied.ok());
    EXPECT_EQ(serviceBodyOfError(denied.error()).isNull(), true); // not an HTTP failure
    EXPECT_EQ(denied.error().userInfo()[kCloudErrorBodyKey]["error"].stringValue(), "access_denied");
    // The code of an ended sign-in is not taken twice (replayed callback).
    const std::string page = m_client->beginAuthorization();
    const std::string callback = *m_service.approve(page);
    ASSERT_TRUE(finish(callback).ok());
    // The state was right the first time, but success cleared it. The replay meets no running
    // sign-in and is refused as forged before its code is sent anywhere.
    auto replay = finish(callback);
    ASSERT_FALSE(replay.ok());
    EXPECT_EQ(replay.error().code(), kCloudServiceErrorForgedCallback);
}

// Follows one account through a refresh that helps, one that does not, and one the service
// refuses.
TEST_F(OAuth2ClientTest, A401RefreshesOnceThenTheRequestGoesAgain)
{
    ASSERT_TRUE(signIn().ok());
    CloudRequests requests("Example", m_client);
    const std::string before = m_client->tokens(*m_client->currentAccount())->accessToken;

    // The service dropped the access token: one refresh, the same request again.
    m_service.expireAccessTokens();
    // Empties the request log so that the counts below cover this step alone; the refresh counter
    // is not reset by it and keeps adding up.
    m_service.server().resetLog();
    auto account = getAccount(requests);
    ASSERT_TRUE(account.ok()) << account.error();
    EXPECT_EQ(m_service.refreshes(), 1);
    // Two requests: the one answered 401 and its repeat with the new token.
    EXPECT_EQ(m_service.requestCount("/api/account"), 2u);
    const auto after = m_client->tokens(*m_client->currentAccount());
    ASSERT_TRUE(after);
    EXPECT_NE(after->accessToken, before);
    // The refresh answer had no refresh token: the old one stays.
    EXPECT_TRUE(after->refreshToken);

    // Still 401 after the refresh: no second refresh, the 401 is the answer.
    m_service.server().resetLog();
    Reply refused = CloudServiceSimulator::jsonReply(401, "{\"error\":\"invalid_token\"}");
    // Two refusals are enough for the request and its repeat. The third is there so that an
    // unwanted third try would also fail and show in the count.
    m_service.server().queueAnswers("/api/account", { refused, refused, refused });
    auto again = getAccount(requests);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(httpStatusOfError(again.error()), 401);
    EXPECT_EQ(serviceBodyOfError(again.error())["error"].stringValue(), "invalid_token");
    // One refresh from the step before plus one here, as the counter runs through the whole test.
    EXPECT_EQ(m_service.refreshes(), 2);
    EXPECT_EQ(m_service.requestCount("/api/account"), 2u);
    // Removes the unused third refusal, which would otherwise answer the next request in place of
    // the service.
    m_service.server().clearScriptedAnswers("/api/account");

    // The user revoked the application: the refresh is refused and the
    // account is signed out here too.
    m_service.revokeAll();
    auto revoked = getAccount(requests);
    ASSERT_FALSE(revoked.ok());
    // The caller hears the request's 401 although a refresh was tried and refused in between.
    EXPECT_EQ(httpStatusOfError(revoked.error()), 401);
    EXPECT_FALSE(m_client->currentAccount());
    EXPECT_TRUE(m_client->accounts().empty());
    // With no current account left, the failure is the client's own "not signed in" and no longer
    // an HTTP status.
    auto signedOut = getAccount(requests);
    ASSERT_FALSE(signedOut.ok());
    EXPECT_TRUE(isCloudError(signedOut.error(), kCloudServiceErrorNotSignedIn));
}

// Moves a manual clock towards the end of a token's life and checks on which side of the margin
// the refresh begins.
TEST_F(OAuth2ClientTest, AnExpiredTokenIsRefreshedBeforeTheRequest)
{
    // Must stand before the sign-in, so that the expiry is reckoned from the stopped clock and the
    // exact comparison below holds.
    platform::testing::ManualClock manualClock(Date::now());
    auto tokens = signIn();
    ASSERT_TRUE(tokens.ok());
    ASSERT_TRUE(tokens->expiresAt);
    EXPECT_EQ(tokens->expiresAt->timeIntervalSince1970(), manualClock.now().timeIntervalSince1970() + 3600);
    CloudRequests requests("Example", m_client);

    struct Case {
        double advance;
        int refreshes;
    };
    // Within the margin (60 s before the end) the token counts as expired.
    for (const Case& c : { Case { 3000, 0 }, Case { 539, 0 }, Case { 2, 1 } }) {
        // The steps add up to 3000, 3539 and 3541 seconds after sign-in. With the margin, 3539 +
        // 60 = 3599 is short of the 3600 the token lives, while 3541 + 60 = 3601 is past it, so
        // only the last one refreshes.
        manualClock.advance(c.advance);
        const int before = m_service.refreshes();
        m_service.server().resetLog();
        auto account = getAccount(requests);
        ASSERT_TRUE(account.ok()) << account.error();
        EXPECT_EQ(m_service.refreshes() - before, c.refreshes) << c.advance;
        // A single request shows that the refresh came before it and not in reply to a 401.
        EXPECT_EQ(m_service.requestCount("/api/account"), 1u);
    }
}

TEST_F(OAuth2ClientTest, RevocationForgetsTheTokensWhateverTheServiceSays)
{
    // The second round signs in anew, which also shows that a revoked account can be linked again.
    for (const bool serviceFails : { false, true }) {
        SCOPED_TRACE(serviceFails ? "service fails" : "service revokes");
        auto tokens = signIn();
        ASSERT_TRUE(tokens.ok());
        const int before = m_service.revocations();
        if (serviceFails)
            m_service.server().queueAnswers(CloudServiceSimulator::kRevokePath,
                { CloudServiceSimulator::jsonReply(503, "{\"error\":\"temporarily_unavailable\"}") });
        std::optional<Status> outcome;
        m_client->revoke(tokens->account, [&](const Status& status) { outcome = status; });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
        // The service's failure is still reported to the caller, even though the tokens are gone
        // here in both rounds.
        EXPECT_EQ(outcome->ok(), !serviceFails);
        EXPECT_FALSE(m_client->tokens(tokens->account));
        EXPECT_FALSE(m_client->currentAccount());
        // Only a revocation that the service carried out is counted there and ends the access
        // token; after the 503 nothing is asked of the service's side.
        if (!serviceFails) {
            EXPECT_EQ(m_service.revocations(), before + 1);
            EXPECT_FALSE(m_service.isValidAccessToken(tokens->accessToken));
        }
    }
}

TEST_F(OAuth2ClientTest, WrongClientCredentialsFailTheExchangeWithTheServicesError)
{
    auto wrong = configuration();
    // Only the secret is wrong, so the authorize page and the form work as usual and the failure
    // appears at the code exchange.
    wrong.clientSecret = "not-the-secret";
    m_client = OAuth2Client::create(wrong);
    auto tokens = signIn();
    ASSERT_FALSE(tokens.ok());
    EXPECT_EQ(httpStatusOfError(tokens.error()), 401);
    EXPECT_EQ(serviceBodyOfError(tokens.error())["error"].stringValue(), "invalid_client");
    // A failed exchange must leave no account behind in the keychain.
    EXPECT_TRUE(m_client->accounts().empty());
}

TEST(OAuth2Tokens, TokenAnswersAreReadByTheRFCsRules)
{
    // A fixed time makes the expected expiry plain: 1000000 + 3600 = 1003600 in the first case.
    const Date now(1000000);
    struct Case {
        std::string answer;
        bool ok;
        std::string account { kDefaultAccount };
        // Empty where the answer names no lifetime; the token must then have no expiry at all,
        // which differs from an expiry of now (the "expires_in":0 case).
        std::optional<double> expiresAt {};
    };
    // 600 arrays inside one another: the reading must end in an ordinary error, however deep the
    // nesting.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // The accepted answers show the leniency wanted: a missing type, "Bearer" in any case, a
    // lifetime as digits in text, a whole number as account. In the refused ones a present but
    // unusable entry spoils the whole answer and is not passed over.
    const std::vector<Case> cases {
        { R"({"access_token":"a","token_type":"bearer","expires_in":3600,"refresh_token":"r","uid":"u1"})", true, "u1", 1003600 },
        { R"({"access_token":"a","token_type":"Bearer"})", true },
        { R"({"access_token":"a","expires_in":"60"})", true, kDefaultAccount, 1000060 },
        { R"({"access_token":"a","uid":12345678901})", true, "12345678901" },
        { R"({"access_token":"a","expires_in":0})", true, kDefaultAccount, 1000000 },
        { "not json", false },
        { R"("a fragment")", false },
        { R"([{"access_token":"a"}])", false },
        { R"({"token_type":"bearer"})", false },
        { R"({"access_token":""})", false },
        { R"({"access_token":17})", false },
        { R"({"access_token":"a","token_type":"mac"})", false },
        { R"({"access_token":"a","expires_in":-1})", false },
        { R"({"access_token":"a","expires_in":1e300})", false },
        { R"({"access_token":"a","expires_in":99999999999999999999999})", false },
        { R"({"access_token":"a","expires_in":"soon"})", false },
        { R"({"access_token":"a","refresh_token":["r"]})", false },
        { R"({"access_token":"a","uid":{"id":1}})", false },
        { deep, false },
        { std::string("{\"access_token\":\"a\xff\"}"), false },
    };
    for (const Case& c : cases) {
        // Shortened because the nested case alone is 1200 characters long.
        SCOPED_TRACE(c.answer.substr(0, 80));
        auto tokens = OAuth2Tokens::fromTokenAnswer(c.answer, now, "uid");
        // Fatal on a mismatch, since the lines below read either the tokens or the error and would
        // take the wrong one.
        ASSERT_EQ(tokens.ok(), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(isCloudError(tokens.error(), kCloudServiceErrorBadAnswer)) << tokens.error();
            continue;
        }
        EXPECT_EQ(tokens->account, c.account);
        EXPECT_EQ(tokens->expiresAt.has_value(), c.expiresAt.has_value());
        if (c.expiresAt)
            EXPECT_EQ(tokens->expiresAt->timeIntervalSince1970(), *c.expiresAt);
        // What the keychain keeps reads back the same.
        auto kept = OAuth2Tokens::decoded(tokens->encoded());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->accessToken, tokens->accessToken);
        EXPECT_EQ(kept->refreshToken, tokens->refreshToken);
        EXPECT_EQ(kept->account, tokens->account);
    }
}

TEST(OAuth2Client, PKCEChallengeOfTheRFCsExample)
{
    // RFC 7636 appendix B.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // A space becomes %20 and not '+', and "é" is encoded byte by byte as its two UTF-8 bytes, C3
    // and A9. The '-' in "db-x" is unreserved and stays.
    EXPECT_EQ(formBody({ { "a b", "c&d=é" }, { "redirect_uri", "db-x://2/token" } }),
        "a%20b=c%26d%3D%C3%A9&redirect_uri=db-x%3A%2F%2F2%2Ftoken");
}

} // namespace oauth2_client_test
