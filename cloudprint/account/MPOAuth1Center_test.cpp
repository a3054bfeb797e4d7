/*
 * Drives the sign-in centre against local simulators of the account service and the cloud print
 * service. The fixture gives each test its own folder for defaults, keychain and mails, then makes
 * a centre whose delegate calls and analytics are recorded as lists. Tests start a step, spin the
 * run loop until the expected event arrives, and compare events, errors and stored tokens. Event
 * lists keep growing within a test, so they are cleared before the same event is awaited again.
 * Two tests at the end check the static helpers without the fixture.
 */
#include "cloudprint/account/MPOAuth1Center.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthSecrets.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/Keychain.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/cloud-print-simulator/AccountTokenSimulator.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace oauth1_center_test {

const char* const kKey = "9017mq4c1b58e3a6f2d7c094k8xnvhze";
const char* const kSecret = "9017mqc4-1b58-e3a6-f2d7-c094k8xnvhze";

// Records delegate calls as short words in order. Each "fail" also adds its error to a second
// list, so errors.back() belongs to the latest failure.
struct Listener : MPOAuthCenterDelegate {
    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    void OAuthCenterWillInitiateAuthorization(MPOAuthCenter&) override { events.push_back("initiate"); }
    void OAuthCenterRequiredVerificationCode(MPOAuthCenter&) override { events.push_back("code"); }
    void OAuthCenterWillContinueAuthorization(MPOAuthCenter&) override { events.push_back("continue"); }
    void OAuthCenterDidFinishAuthorization(MPOAuthCenter&) override { events.push_back("finish"); }
    void OAuthCenterDidDiscardAuthorization(MPOAuthCenter&) override { events.push_back("discard"); }
    void OAuthCenterDidFailWithError(MPOAuthCenter&, const platform::Error& error) override
    {
        errors.push_back(error);
        events.push_back("fail");
    }
};

// Order matters in the set-up: the container root comes before the defaults, the simulators before
// the addresses taken from them, and the configuration before the centre.
class MPOAuth1CenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points stored files at the temporary folder before the defaults are reset, so the test
        // does not work on the user's own settings.
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        std::filesystem::create_directories(m_folder.file("keychain"));
        std::filesystem::create_directories(m_folder.file("mail"));
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        // A plain pointer is handed over while the fixture keeps ownership, so TearDown has to
        // take it back before the member is destroyed.
        MPOAuthSecrets::setKeychain(m_keychain.get());
        m_tokens = std::make_unique<testsupport::AccountTokenSimulator>(kKey, kSecret, m_folder.file("mail"));
        ASSERT_TRUE(m_tokens->start());
        ASSERT_TRUE(m_cloud.start());
        // The returned handle is kept in a member so that the certificate exemption for the two
        // simulator addresses can last for the whole test.
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation(
            { m_tokens->address(), m_cloud.address() });
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
            { "CloudPrintServiceURL", platform::Value(m_cloud.rootURL()) },
            { "OAuthConsumerKey", platform::Value(kKey) },
            { "OAuthConsumerSecret", platform::Value(kSecret) },
            { "OAuth", platform::Value::dictionary({
                { "requestTokenURL", platform::Value(m_tokens->baseURL() + "oauth/tokens/temp") },
                { "accessTokenURL", platform::Value(m_tokens->baseURL() + "oauth/tokens/access") },
                { "realm", platform::Value("https://account.example.com/") },
                { "signatureMethod", platform::Value("PLAINTEXT") },
                { "verificationLinkFormat", platform::Value("wexmoor://emailprint/verify?vc=%@") },
            }) },
        }));
        // Made only now because the constructor reads the consumer keys and the service addresses
        // from the defaults once.
        m_center = MPOAuth1Center::center();
        m_listener = std::make_shared<Listener>();
        m_center->addDelegate(m_listener);
        MPOAuthAnalytics::Sink sink;
        sink.event = [this](const std::string& category, const std::optional<std::string>&, const std::optional<std::string>&) {
            m_analytics.push_back(category);
        };
        MPOAuthAnalytics::setSink(std::move(sink));
    }
    void TearDown() override
    {
        // The sink captures the fixture, so it is removed before the fixture goes away.
        MPOAuthAnalytics::setSink({});
        // Released while the keychain and the defaults it works with are still installed.
        m_center.reset();
        MPOAuthSecrets::setKeychain(nullptr);
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
    }

    // Spins the run loop, on which the session calls back, until the event is in the list. The
    // whole list is searched, so an old event of the same name satisfies the wait at once.
    bool waitForEvent(const std::string& event)
    {
        return platform::testing::spinUntil([&] {
            return std::find(m_listener->events.begin(), m_listener->events.end(), event) != m_listener->events.end();
        }, 30);
    }
    // The link of the last mail.
    std::string mailedLink()
    {
        // Takes the file whose path sorts last as the newest mail. Without a mail, or without a
        // link in it, the result is an empty string.
        std::string newest;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.file("mail")))
            newest = std::max(newest, entry.path().string());
        std::ifstream file(newest);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::smatch match;
        return std::regex_search(text, match, std::regex("wexmoor://[^ ]+")) ? match.str() : std::string();
    }
    // Goes through both steps with the code taken from the mail. A fatal assertion in here only
    // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void signIn()
    {
        m_center->initiateAuthorizationWithEmail("user@example.com");
        // On a timeout, the simulator's reasons for rejecting requests are printed with the
        // failure.
        ASSERT_TRUE(waitForEvent("code")) << testing::PrintToString(m_tokens->rejections());
        auto code = MPOAuthCenter::verificationCodeFromURL(*platform::URL::parse(mailedLink()));
        ASSERT_TRUE(code);
        m_center->continueAuthorizationWithVerificationCode(*code);
        ASSERT_TRUE(waitForEvent("finish") || waitForEvent("fail"));
    }

    testsupport::TemporaryDirectory m_folder { "oauth1" };
    std::unique_ptr<platform::Keychain> m_keychain;
    std::unique_ptr<testsupport::AccountTokenSimulator> m_tokens;
    testsupport::CloudPrintSimulator m_cloud { "127.0.0.44" };
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<MPOAuth1Center> m_center;
    std::shared_ptr<Listener> m_listener;
    // The analytics events' categories, in order.
    std::vector<std::string> m_analytics;
};

TEST_F(MPOAuth1CenterTest, SignsInWithTheMailedLinkAndSignsCloudPrintRequests)
{
    EXPECT_FALSE(m_center->isAuthorized());
    // The characters +, / and = have meanings of their own in a query or in encoded text, so this
    // code comes through only if the link is decoded and the header encoded correctly.
    m_tokens->setNextCode("a+b/c=");
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_EQ(m_listener->events, (std::vector<std::string> { "initiate", "code", "continue", "finish" }));
    // "Finished" comes before the verification event because it is sent once the code has been
    // asked for, not when the access token arrives.
    EXPECT_EQ(m_analytics, (std::vector<std::string> { "Started cloud activation with email", "Finished cloud activation",
                               "Started cloud activation with verification code" }));
    EXPECT_TRUE(m_center->isAuthorized());
    EXPECT_FALSE(m_center->isVerificationNeeded());
    EXPECT_EQ(m_center->emailAddress(), "user@example.com");
    ASSERT_TRUE(m_tokens->lastAccessToken());
    EXPECT_EQ(m_center->accessToken()->token(), m_tokens->lastAccessToken()->token);
    EXPECT_TRUE(m_tokens->rejections().empty()) << testing::PrintToString(m_tokens->rejections());

    // The tokens are in the keychain, not in the defaults.
    ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->synchronize());
    // Reads the raw file that synchronize has just written, so a token would be found wherever it
    // sat in the defaults.
    std::ifstream stored(platform::UserDefaults::standardUserDefaults()->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    // Guards the two searches below, which would pass without proving anything on an empty file.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(m_tokens->lastAccessToken()->token), std::string::npos);
    EXPECT_EQ(bytes.find(m_tokens->lastAccessToken()->secret), std::string::npos);

    // A cloud print request signed by the centre is accepted by the service.
    MPOAuthCenter::setDefaultCenter(m_center);
    m_cloud.acceptOAuth1(kKey, kSecret, m_tokens->lastAccessToken()->token, m_tokens->lastAccessToken()->secret);
    auto manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_cloud.rootURL()));
    // Keeps completion and success apart: a failure sets only done, which ends the wait at once
    // and lets the check on ok report it.
    struct Recorder : GBCloudPrintServiceManagerDelegate {
        bool done = false, ok = false;
        void serviceManagerDidRetriveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { done = ok = true; }
        void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&, const std::shared_ptr<GBCloudPrintObject>&) override { done = true; }
    };
    auto recorder = std::make_shared<Recorder>();
    manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->done; }, 30));
    EXPECT_TRUE(recorder->ok);
    MPOAuthCenter::setDefaultCenter(nullptr);

    // oauthlib reads the same header as valid, and no verifier rides along.
    const auto requests = m_cloud.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string header = requests[0].headers.at("authorization");
    // The verifier belongs to the verification step alone; its flag was cleared when the access
    // token came in.
    EXPECT_EQ(header.find("oauth_verifier"), std::string::npos);
    // The script is looked for under the source directory named by the environment, or under the
    // working directory when that is not set.
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/cloudprint/account/testing/verify_oauth1_signature.py";
    const std::string log = m_folder.file("oauthlib.log");
    const int status = testsupport::runCommand({ "/usr/bin/python3", script, "GET", m_cloud.rootURL() + "jobs/printjobs/",
        header, kKey, kSecret, m_tokens->lastAccessToken()->token, m_tokens->lastAccessToken()->secret }, log);
    // The script's exit status is the verdict; its log and the checked header are printed when it
    // is not 0.
    EXPECT_EQ(status, 0) << testsupport::readFile(log) << header;
}

TEST_F(MPOAuth1CenterTest, FailuresOfTheSteps)
{
    // A wrong code: no access token, the request token is kept.
    m_center->initiateAuthorizationWithEmail("user@example.com");
    ASSERT_TRUE(waitForEvent("code"));
    m_center->continueAuthorizationWithVerificationCode("WRONG1");
    ASSERT_TRUE(waitForEvent("fail"));
    EXPECT_TRUE(m_listener->errors.back().is(kMPOAuthCenterErrorDomain, -1000));
    ASSERT_FALSE(m_analytics.empty());
    EXPECT_EQ(m_analytics.back(), "Failed cloud activation") << "every failure is counted";
    EXPECT_TRUE(m_center->isVerificationNeeded());
    // The failed step has ended, but the request token is still there, so the user can try another
    // code without a new mail.
    EXPECT_FALSE(m_center->isUnderVerification());

    // A code of an earlier mail is turned away (401): -1002.
    const std::string oldCode = *m_tokens->lastCode();
    // The list already holds "code" and "fail" from the first round, and both waits below would
    // return immediately without this.
    m_listener->events.clear();
    m_center->initiateAuthorizationWithEmail("user@example.com");
    ASSERT_TRUE(waitForEvent("code"));
    m_center->continueAuthorizationWithVerificationCode(oldCode);
    ASSERT_TRUE(waitForEvent("fail"));
    EXPECT_TRUE(m_listener->errors.back().is(kMPOAuthCenterErrorDomain, -1002)) << m_listener->errors.back();
    // A rejected code does not remove the request token of the second mail.
    EXPECT_TRUE(m_center->isVerificationNeeded());

    // Answers of the e-mail request, by status and body.
    struct Case {
        int status;
        const char* body;
        std::optional<std::int64_t> code; // none: the centre waits for the code
        const char* domain = kMPOAuthCenterErrorDomain;
    };
    // The first three bodies arrive with status 200 but give no usable token: the secret is
    // missing, the secret is empty, or a pair has two equals signs. Their -999 is the centre's own
    // code for a missing request token. The 301 row has the same number in NSURLErrorDomain, where
    // it means cancelled, so the domain is compared too. Status 300 is the upper end of the
    // accepted range.
    for (const Case& c : std::initializer_list<Case> {
             { 200, "oauth_token=t&oauth_callback_confirmed=true", -999 },
             { 200, "oauth_token=t&oauth_token_secret=", -999 },
             { 200, "oauth_token=a=b&oauth_token_secret=s", -999 },
             { 400, "", -1001 },
             // Any other refused status: the refusal's own error, unmapped.
             { 301, "", -999, "NSURLErrorDomain" },
             { 300, "oauth_token=t300&oauth_token_secret=s300", std::nullopt },
         }) {
        testsupport::PrinterSimulator::ScriptedAnswer answer;
        answer.status = c.status;
        answer.body = c.body;
        answer.contentType = "application/x-www-form-urlencoded";
        // Queues one scripted answer for the next request to the temporary token address, so each
        // row gets its own.
        m_tokens->server().queueAnswers("/oauth/tokens/temp", { answer });
        m_listener->events.clear();
        m_listener->errors.clear();
        m_center->initiateAuthorizationWithEmail("other@example.com");
        // Two events make a finished step: "initiate" first, then either "fail" or "code".
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->events.size() >= 2; }, 30)) << c.status;
        if (c.code) {
            ASSERT_EQ(m_listener->events.back(), "fail") << c.status << c.body;
            EXPECT_TRUE(m_listener->errors.back().is(c.domain, *c.code)) << m_listener->errors.back();
        } else {
            EXPECT_EQ(m_listener->events.back(), "code");
            // The token of the 300 answer was parsed and stored like that of a 200.
            EXPECT_EQ(m_center->requestToken()->token(), "t300");
        }
    }
}

TEST_F(MPOAuth1CenterTest, SwitchesLastCodeAndDiscard)
{
    // No code kept: nothing is sent, nobody is told.
    m_center->continueAuthorizationWithLastVerificationCode();
    // The condition is never true, so this simply runs the loop for the short time given, leaving
    // room for an unwanted request or event to show up.
    platform::testing::spinUntil([] { return false; }, 0.2);
    EXPECT_TRUE(m_listener->events.empty());
    EXPECT_EQ(m_tokens->server().requestCount(), 0u);

    // With this switch off the centre counts as signed in although no token has been stored;
    // removing the key brings back the token check.
    platform::UserDefaults::standardUserDefaults()->setBool(false, MPOAuth1Settings::kCloudPrintAuthorization);
    EXPECT_TRUE(m_center->isAuthorized());
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPOAuth1Settings::kCloudPrintAuthorization);
    EXPECT_FALSE(m_center->isAuthorized());

    // A full sign-in comes first, so that the checks after the discard show a token and an address
    // actually being removed.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(m_center->isAuthorized());
    m_center->discardAuthorization();
    EXPECT_EQ(m_listener->events.back(), "discard");
    EXPECT_FALSE(m_center->isAuthorized());
    EXPECT_FALSE(m_center->accessToken());
    EXPECT_FALSE(m_center->emailAddress());
    // The configuration stays.
    auto record = platform::UserDefaults::standardUserDefaults()->dictionaryForKey("OAuth");
    // Discarding clears the account's data, but the service settings under the same "OAuth" key
    // have to survive, or the next sign-in would have no configuration.
    EXPECT_EQ(record["signatureMethod"].stringValue(), "PLAINTEXT");
}

TEST_F(MPOAuth1CenterTest, NothingIsSentOutsideTLS)
{
    // Changes only the request token address to plain HTTP and keeps the other settings, so the
    // scheme is what makes the step fail.
    auto configuration = platform::UserDefaults::standardUserDefaults()->dictionaryForKey("OAuth");
    configuration.set("requestTokenURL", platform::Value("http://" + m_tokens->address() + ":1/oauth/tokens/temp"));
    platform::UserDefaults::standardUserDefaults()->setObject(configuration, "OAuth");
    // A new centre is needed because the fixture's one has already read the HTTPS address.
    auto plain = MPOAuth1Center::center();
    plain->addDelegate(m_listener);
    plain->initiateAuthorizationWithEmail("user@example.com");
    // Checked without spinning the run loop: the refusal happens inside the initiating call,
    // before a session is made.
    ASSERT_EQ(m_listener->events, (std::vector<std::string> { "initiate", "fail" }));
    // -1200 is the URL error for a secure connection that failed.
    EXPECT_TRUE(m_listener->errors.back().is("NSURLErrorDomain", -1200));
    EXPECT_FALSE(plain->isActive());
}

TEST(MPOAuth1CenterLanguage, PreferredLanguage)
{
    struct Case {
        std::vector<std::string> localizations;
        const char* sent;
    };
    // The row with two entries shows that only the first one counts. Names without a mapping, such
    // as "pt-PT", are sent unchanged.
    for (const Case& c : std::initializer_list<Case> {
             { {}, "en" }, { { "English" }, "en" }, { { "zh-Hans" }, "zhcn" }, { { "zh-cn" }, "zhcn" },
             { { "zh-Hant", "en" }, "zhtw" }, { { "zh-tw" }, "zhtw" }, { { "fr" }, "fr" }, { { "pt-PT" }, "pt-PT" } })
        EXPECT_EQ(MPOAuth1Center::preferredLanguage(c.localizations), c.sent);
}

TEST(MPOAuthCenter, VerificationCodeFromURL)
{
    struct Case {
        const char* url;
        std::optional<std::string> code;
    };
    // The first vc parameter wins and is percent-decoded: a%2Bb%2Fc%3D gives a+b/c=, and the later
    // "second" is ignored. A bare equals sign inside the value, as in vc=a=b, gives no code, and
    // neither does a URL without vc.
    for (const Case& c : std::initializer_list<Case> {
             { "wexmoor://emailprint/verify?vc=AB12CD", "AB12CD" },
             { "wexmoor://emailprint/verify?x=1&vc=a%2Bb%2Fc%3D&vc=second", "a+b/c=" },
             { "wexmoor://emailprint/verify?vc=a=b", std::nullopt },
             { "wexmoor://emailprint/verify?code=1", std::nullopt },
             { "wexmoor://emailprint/verify", std::nullopt } }) {
        const auto url = platform::URL::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(MPOAuthCenter::verificationCodeFromURL(*url), c.code) << c.url;
    }

    // A 400 is recognised in two places: as the error's own code, whatever its domain, and below
    // as the status of the HTTP response that came with another error.
    auto error = MPOAuthCenter::OAuthErrorFromError(platform::Error("AnyDomain", 400), nullptr);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(kMPOAuthCenterErrorDomain, -1001));
    auto response = std::make_shared<platform::HTTPURLResponse>(std::nullopt, 400, "HTTP/1.1", platform::Value::dictionary());
    EXPECT_TRUE(MPOAuthCenter::OAuthErrorFromError(platform::Error("NSURLErrorDomain", -1), response));
    // Without a response and with an unrelated code there is no mapping; the centre then reports
    // the error it received.
    EXPECT_FALSE(MPOAuthCenter::OAuthErrorFromError(platform::Error("NSURLErrorDomain", -1013), nullptr));
}

} // namespace oauth1_center_test
