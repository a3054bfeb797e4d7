/*
 * Drives MPOAuth2Center against a simulated account portal: sign-in by code, the silent probe,
 * refresh, time-outs, sign-out and address building. The fixture points storage and portal
 * settings at a temporary folder and the simulator, then registers a listener that records each
 * callback by name. Answers arrive asynchronously, so tests spin the run loop until an event is
 * recorded or the stage is idle, and clear the events between steps so that an old one cannot
 * satisfy a new wait. Two tests add a simulated cloud print service, whose refusal of a token must
 * lead to a refresh.
 */
#include "cloudprint/account/MPOAuth2Center.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthSecrets.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/Keychain.h"
#include "setup/zizur/MPMOOBEStackProvider.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/cloud-print-simulator/AccountPortalSimulator.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace oauth2_center_test {

const char* const kClientID = "steward-client-example";
const char* const kClientSecret = "0e5c3a71-2b84-4f69-9d17-c8a2f4b6e013";

// Keeps callbacks in the order they came, so tests can compare whole sequences and notice an extra
// one. Each "fail" also adds its error to the separate list.
struct Listener : MPOAuthCenterDelegate {
    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    void OAuthCenterWantsLoginControllerToDismiss(MPOAuthCenter&) override { events.push_back("dismiss"); }
    void OAuthCenterWillInitiateAuthorization(MPOAuthCenter&) override { events.push_back("initiate"); }
    void OAuthCenterDidFinishAuthorization(MPOAuthCenter&) override { events.push_back("finish"); }
    void OAuthCenterDidDiscardAuthorization(MPOAuthCenter&) override { events.push_back("discard"); }
    void OAuthCenterDidFailWithError(MPOAuthCenter&, const platform::Error& error) override
    {
        errors.push_back(error);
        events.push_back("fail");
    }
    // Looks through the whole list, not just at its end: an event from an earlier step counts
    // until the list is cleared.
    bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

class MPOAuth2CenterTest : public ::testing::Test {
protected:
    // Storage is redirected before the centre is made, so that its record and tokens land in this
    // test's own folder.
    void SetUp() override
    {
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
        std::filesystem::create_directories(m_folder.file("keychain"));
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        // Only a raw pointer is handed over. The fixture keeps ownership, so TearDown must take
        // the pointer back before m_keychain is destroyed.
        MPOAuthSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(m_portal.start());
        // The exemption comes as a handle and is held in a member, so that it lasts as long as the
        // requests made by the test.
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_portal.address() });
        // Both host settings name the one simulator, so token requests and user detail requests
        // reach the same server. The client ID and secret are the pair m_portal was built with.
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { MPMOOBEStackProvider::kOAuth2HostKey, platform::Value(m_portal.host()) },
            { MPMOOBEStackProvider::kPAMHostKey, platform::Value(m_portal.host()) },
            { MPMOOBEStackProvider::kOAuth2ClientIDKey, platform::Value(kClientID) },
            { MPMOOBEStackProvider::kOAuth2ClientSecretKey, platform::Value(kClientSecret) },
        }));
        m_center = MPOAuth2Center::center();
        // Shortened so that each sign-out in these tests does not add a noticeable wait.
        m_center->signOutDelay = 0.05;
        m_listener = std::make_shared<Listener>();
        // The centre holds its delegates weakly; m_listener is what keeps this one alive.
        m_center->addDelegate(m_listener);
    }
    // The default slot is emptied first because some tests put the centre there, and that
    // reference would keep it alive past m_center.reset(). The keychain pointer is withdrawn only
    // once the fixture has let go of the centre.
    void TearDown() override
    {
        MPOAuthCenter::setDefaultCenter(nullptr);
        m_center.reset();
        MPOAuthSecrets::setKeychain(nullptr);
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot({});
    }
    // Returns at once if the event is already recorded, and false after 30 seconds without it.
    bool waitFor(const std::string& event)
    {
        return platform::testing::spinUntil([&] { return m_listener->has(event); }, 30);
    }
    // Also true when nothing has started yet, so it proves something only after a call that has
    // left the idle stage.
    bool idle()
    {
        return platform::testing::spinUntil([&] { return m_center->authorizationStage() == MPOAuth2Center::kIdle; }, 30);
    }
    // Plays the login screen's part by passing on a code the portal has just issued. A failed
    // ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void signIn()
    {
        // Events of earlier steps must not pass for this sign-in's end.
        m_listener->events.clear();
        m_listener->errors.clear();
        m_center->loginControllerDidFinishWithAuthCode(m_portal.issueCode());
        // A sign-in that fails is noticed by the second wait, after the first has run out; the
        // next check then prints what the portal rejected.
        ASSERT_TRUE(waitFor("finish") || waitFor("fail"));
        ASSERT_TRUE(m_center->isAuthorized()) << testing::PrintToString(m_portal.rejections());
    }

    // Declared first and so destroyed last: the keychain's files lie in this folder while the
    // members below are torn down.
    testsupport::TemporaryDirectory m_folder { "oauth2" };
    std::unique_ptr<platform::Keychain> m_keychain;
    testsupport::AccountPortalSimulator m_portal { kClientID, kClientSecret, MPOAuth2Center::kCallback };
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<MPOAuth2Center> m_center;
    std::shared_ptr<Listener> m_listener;
};

TEST_F(MPOAuth2CenterTest, ACodeFromTheLoginScreenSignsIn)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Comparing the full list also shows that no "dismiss", "fail" or "discard" came along with
    // the success.
    EXPECT_EQ(m_listener->events, (std::vector<std::string> { "initiate", "finish" }));
    EXPECT_EQ(m_center->userId(), "uid-0001");
    EXPECT_EQ(m_center->emailAddress(), "user@example.com");
    EXPECT_EQ(m_center->firstName(), "Alex");
    EXPECT_EQ(m_center->lastName(), "Example");
    EXPECT_EQ(m_center->accessToken(), m_portal.lastAccessToken());
    // The tokens are kept in the keychain only.
    const platform::Value record = platform::UserDefaults::standardUserDefaults()->dictionaryForKey("OAuth2");
    // Checked first, since the two checks below would prove little if no record had been written
    // at all.
    EXPECT_TRUE(record.isDictionary());
    EXPECT_FALSE(record.contains("accessToken"));
    EXPECT_FALSE(record.contains("refreshToken"));

    platform::URLRequest request;
    m_center->signRequest(request);
    EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "Bearer " + *m_portal.lastAccessToken());
}

TEST_F(MPOAuth2CenterTest, TheProbe)
{
    // No web sign-in: the form answers, nothing is told.
    m_center->initiateAutomaticAuthorization();
    // Read without spinning: the stage changes before the call returns, which is what makes the
    // wait for idle below meaningful.
    EXPECT_EQ(m_center->authorizationStage(), MPOAuth2Center::kProbing);
    ASSERT_TRUE(idle());
    // The condition never holds, so this just runs the loop for 0.2 seconds and gives a late event
    // the chance to show up.
    platform::testing::spinUntil([] { return false; }, 0.2);
    EXPECT_TRUE(m_listener->events.empty());
    EXPECT_FALSE(m_center->isAuthorized());

    // A live one: signed in without the screen, and without "initiate".
    m_portal.setLiveSession(true);
    m_center->initiateAutomaticAuthorization();
    ASSERT_TRUE(waitFor("finish"));
    EXPECT_EQ(m_listener->events, std::vector<std::string> { "finish" });
    EXPECT_TRUE(m_center->isAuthorized());
}

TEST_F(MPOAuth2CenterTest, TheProbesOtherAnswers)
{
    using Answer = testsupport::PrinterSimulator::ScriptedAnswer;
    // The portal sends the probe back to the callback without a code: no
    // sign-in starts, nobody is told, and the redirect's answer ends it.
    Answer redirect;
    // Scripted answers are queued per path and used up by requests, so this one replaces the
    // portal's own reply to the next probe.
    redirect.status = 302;
    redirect.headers.emplace_back("Location", std::string(MPOAuth2Center::kCallback) + "?state=none");
    m_portal.server().queueAnswers("/oauth/ui/signUp", { redirect });
    m_center->initiateAutomaticAuthorization();
    ASSERT_TRUE(idle());
    // Nothing left in the queue means the probe did fetch the redirect. Without this check, a
    // probe that never asked would pass the silent expectations below.
    EXPECT_EQ(m_portal.server().pendingScriptedAnswers("/oauth/ui/signUp"), 0u);
    EXPECT_TRUE(m_listener->events.empty());
    EXPECT_FALSE(m_center->isAuthorized());

    // A refused probe is reported once and leaves the account as it was.
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto token = m_center->accessToken();
    m_listener->events.clear();
    Answer refused;
    refused.status = 500;
    refused.contentType = "text/plain";
    m_portal.server().queueAnswers("/oauth/ui/signUp", { refused });
    m_center->initiateAutomaticAuthorization();
    ASSERT_TRUE(waitFor("fail"));
    ASSERT_TRUE(idle());
    // The exact list shows that a failed probe, unlike a failed sign-in, is not followed by
    // "discard".
    EXPECT_EQ(m_listener->events, std::vector<std::string> { "fail" });
    // The HTTP status 500 reaches the listener as a URL loading error with code -1, not as an
    // error of the centre's own domain.
    EXPECT_TRUE(m_listener->errors.back().is("NSURLErrorDomain", -1)) << m_listener->errors.back();
    EXPECT_TRUE(m_center->isAuthorized());
    EXPECT_EQ(m_center->accessToken(), token);
}

TEST_F(MPOAuth2CenterTest, NotSignedInUntilTheUserIsKnown)
{
    // While the user's id and then their details are fetched, the access
    // token is kept but the centre is not yet signed in.
    const std::string userPath = "/pam/services/pam/users/userId=uid-0001";
    // Each pass holds up one request: validation keeps the centre at kUserID, the user details
    // keep it at kUserInfo.
    for (const auto& [path, stage] : { std::pair<std::string, MPOAuth2Center::Stage> { "/oauth/puma/validate", MPOAuth2Center::kUserID },
             std::pair<std::string, MPOAuth2Center::Stage> { userPath, MPOAuth2Center::kUserInfo } }) {
        testsupport::PrinterSimulator::Fault slow;
        // One second is long enough for the spinning loop to catch the stage, and a count of one
        // leaves later requests at full speed.
        slow.delaySeconds = 1;
        slow.count = 1;
        m_portal.server().setFault(path, slow);
        m_listener->events.clear();
        m_center->loginControllerDidFinishWithAuthCode(m_portal.issueCode());
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_center->authorizationStage() == stage; }, 30)) << path;
        EXPECT_TRUE(m_center->accessToken()) << path;
        EXPECT_FALSE(m_center->isAuthorized()) << path;
        ASSERT_TRUE(waitFor("finish")) << path;
        EXPECT_TRUE(m_center->isAuthorized()) << path;
        m_portal.server().clearFaults();
        // Signs out so that the second pass also begins without an account; otherwise
        // isAuthorized() could be true from the first one.
        m_center->discardAuthorization();
        ASSERT_TRUE(waitFor("discard")) << path;
    }
}

TEST_F(MPOAuth2CenterTest, SignOutEndsThePortalSession)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(m_portal.hasLiveSession());
    m_center->discardAuthorization();
    // The account counts as signed out as soon as the call returns, before the portal has
    // answered; "discard" comes later, when the session has ended.
    EXPECT_FALSE(m_center->isAuthorized());
    ASSERT_TRUE(waitFor("discard"));
    EXPECT_FALSE(m_portal.hasLiveSession());
    // Needs no wait: the centre is already idle once "discard" has been told.
    EXPECT_EQ(m_center->authorizationStage(), MPOAuth2Center::kIdle);
    EXPECT_FALSE(m_center->accessToken());
}

TEST_F(MPOAuth2CenterTest, FailuresUndoTheSignIn)
{
    // A code the portal does not know: the token request is refused, the
    // half-made account is signed out.
    m_center->loginControllerDidFinishWithAuthCode("unknown-code");
    ASSERT_TRUE(waitFor("fail"));
    ASSERT_TRUE(waitFor("discard"));
    EXPECT_FALSE(m_center->isAuthorized());

    // No code from the screen: it is to be dismissed.
    m_listener->events.clear();
    m_center->loginControllerDidFinishWithAuthCode(std::nullopt);
    // An empty code is treated like a missing one. Each call gives one "dismiss" before it
    // returns, hence no wait, and neither "initiate" nor "fail" is recorded.
    m_center->loginControllerDidFinishWithAuthCode(std::string());
    EXPECT_EQ(m_listener->events, (std::vector<std::string> { "dismiss", "dismiss" }));
}

TEST_F(MPOAuth2CenterTest, AnswersThatNeverCompleteAStepTimeOut)
{
    using Answer = testsupport::PrinterSimulator::ScriptedAnswer;
    // Builds a scripted answer in one expression, so the cases below can be written as a table.
    auto answer = [](int status, std::string body, std::string type) {
        Answer made;
        made.status = status;
        made.body = std::move(body);
        made.contentType = std::move(type);
        return made;
    };
    struct Case {
        // A borrowed pointer: userPath supplies the text for one case and must outlive the table.
        const char* path;
        Answer answer;
    };
    const std::string userPath = "/pam/services/pam/users/userId=uid-0001";
    // Every answer has status 200 but lacks what its step needs: a JSON string in place of an
    // object, a refresh token without an access token, a validation answer that does not yield the
    // user, and details without a last name. The centre does not fail at once on these; the
    // stage's time-out ends them.
    for (const Case& c : std::vector<Case> {
             { "/oauth/puma/token", answer(200, "\"just a string\"", "application/json") },
             { "/oauth/puma/token", answer(200, "{\"refreshToken\":\"r\"}", "application/json") },
             { "/oauth/puma/validate", answer(200, "<user><id>1</id></user>", "application/xml") },
             { userPath.c_str(), answer(200, "<user><emailAddress>a@example.com</emailAddress><firstName>A</firstName></user>", "application/xml") },
         }) {
        // A busy machine can let an earlier step time out first, which
        // leaves the answer unasked for (and waiting for the next sign-in):
        // then the case runs again with a longer time-out.
        for (double timeout = 0.5;; timeout *= 2) {
            m_center->stageTimeout = timeout;
            m_listener->events.clear();
            m_listener->errors.clear();
            m_portal.server().queueAnswers(c.path, { c.answer });
            m_center->loginControllerDidFinishWithAuthCode(m_portal.issueCode());
            ASSERT_TRUE(waitFor("fail")) << c.path;
            // The first error is the one under test, since the sign-out that follows may add a
            // time-out of its own.
            EXPECT_TRUE(m_listener->errors.front().is(kMPOAuthCenterErrorDomain, kMPOAuthTimedOut)) << m_listener->errors.front();
            // Then signed out (which on a busy machine may time out itself).
            ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->events.size() >= 2; }, 30)) << c.path;
            ASSERT_TRUE(idle());
            EXPECT_FALSE(m_center->isAuthorized());
            EXPECT_FALSE(m_center->accessToken());
            // An empty queue proves that the step received the scripted answer, so the time-out
            // was caused by it and the case is done.
            if (m_portal.server().pendingScriptedAnswers(c.path) == 0)
                break;
            m_portal.server().clearScriptedAnswers(c.path);
            // The time-out doubles from 0.5 through 1, 2 and 4 to 8 seconds. A case whose answer
            // is still unasked for at 8 fails here, so the loop ends after five tries at most.
            ASSERT_LT(timeout, 8) << c.path << " was never asked for";
        }
    }

    // A sign-out the portal does not send back to the callback.
    m_center->stageTimeout = 30;
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Shortened only after the sign-in has gone through with 30 seconds per stage, so that just
    // the sign-out can run into it.
    m_center->stageTimeout = 0.5;
    m_listener->events.clear();
    // An ordinary page instead of a redirect: the request itself succeeds, yet the callback
    // address that would end the sign-out is never reached.
    m_portal.server().queueAnswers("/oauth/ui/invalidatesession", { answer(200, "<html></html>", "text/html") });
    m_center->discardAuthorization();
    ASSERT_TRUE(waitFor("fail"));
    EXPECT_EQ(m_center->authorizationStage(), MPOAuth2Center::kIdle);
}

TEST_F(MPOAuth2CenterTest, ARefusedTokenIsRefreshedOnce)
{
    testsupport::CloudPrintSimulator cloud("127.0.0.46");
    ASSERT_TRUE(cloud.start());
    // A second handle, for the cloud service's address. It is a local, so it holds until the end
    // of this test.
    auto exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ cloud.address() });
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
    }));
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The service manager is given no centre of its own; it finds this one through the default
    // slot when it signs requests.
    MPOAuthCenter::setDefaultCenter(m_center);
    const std::string first = *m_center->accessToken();
    cloud.acceptBearer("some-other-token"); // the service no longer takes it
    auto manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(cloud.rootURL()));
    // Counts successes and failures alike, so the total tells how many retrievals have been
    // answered, whatever their outcome.
    struct Recorder : GBCloudPrintServiceManagerDelegate {
        int answers = 0;
        void serviceManagerDidRetriveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { ++answers; }
        void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&, const std::shared_ptr<GBCloudPrintObject>&) override { ++answers; }
    };
    auto recorder = std::make_shared<Recorder>();
    manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    // A changed token is the sign of the refresh. The retrieval's own result is not looked at
    // here.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_center->accessToken() != first; }, 30));
    ASSERT_TRUE(idle());
    EXPECT_EQ(m_center->accessToken(), m_portal.lastAccessToken());
    // One request exchanged the code at sign-in, the other was the refresh.
    EXPECT_EQ(m_portal.server().requestCount("/oauth/puma/token"), 2u);

    // A refresh the portal refuses is not tried again.
    m_portal.server().queueAnswers("/oauth/puma/token", { [] {
        testsupport::PrinterSimulator::ScriptedAnswer refused;
        refused.status = 400;
        refused.contentType = "application/json";
        refused.body = "{\"error\":\"invalid_grant\"}";
        return refused;
    }() });
    manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    ASSERT_TRUE(waitFor("fail"));
    ASSERT_TRUE(idle());
    manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    // Three retrievals were made in this test, so three answers mean that none is still under way
    // when the requests are counted.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->answers == 3; }, 30));
    platform::testing::spinUntil([] { return false; }, 0.2);
    // Sign-in, accepted refresh and refused refresh make three. The last retrieval must not add a
    // fourth, and the short spin above lets a late one arrive first.
    EXPECT_EQ(m_portal.server().requestCount("/oauth/puma/token"), 3u);
}

TEST_F(MPOAuth2CenterTest, TheJobHistoryRunsOnThePortalsToken)
{
    // The cloud print service takes the portal's live access tokens.
    testsupport::CloudPrintSimulator cloud("127.0.0.46");
    ASSERT_TRUE(cloud.start());
    // Asks the portal for each token instead of fixing one value, so expiring tokens there makes
    // this service refuse them too, and a refreshed token is accepted without further setup.
    cloud.acceptBearerWhen([this](const std::string& token) { return m_portal.isAccessTokenValid(token); });
    auto exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ cloud.address() });
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
    }));
    const auto ago = [](double days) {
        return platform::DateFormatting::iso8601String(platform::Date::now().addingTimeInterval(-days * 86400));
    };
    // Six days and one day both fall within the seven days asked for below. The older job is added
    // first, so the expected order, newest first, is not simply the order of adding.
    cloud.addJob("Week old.pdf", "Completed", ago(6));
    cloud.addJob("Yesterday.pdf", "Completed", ago(1));
    ASSERT_NO_FATAL_FAILURE(signIn());
    MPOAuthCenter::setDefaultCenter(m_center);

    auto history = MPCPPrintJobHistoryManager::managerWithServiceManager(
        GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(cloud.rootURL())));
    // An hour is far longer than the test, which keeps timed listings from adding requests to the
    // counts checked below.
    history->refreshInterval = 3600;
    history->findInterval = 3600;
    history->setJobsTimeInterval(7 * 86400);
    history->setJobsLimit(20);
    const auto names = [&] {
        std::vector<std::string> listed;
        for (const auto& job : history->jobs())
            listed.push_back(job->jobDescription()->jobName.value_or(""));
        return listed;
    };
    // Both halves are needed: the finder must have obtained all jobs and the resolver must have
    // none left to work on before the names can be compared.
    const auto settled = [&] {
        return platform::testing::spinUntil([&] {
            return history->resolver().jobsToResolve().empty() && history->finder().allJobsObtained();
        }, 30);
    };
    history->start();
    ASSERT_TRUE(settled());
    EXPECT_EQ(names(), (std::vector<std::string> { "Yesterday.pdf", "Week old.pdf" }));
    EXPECT_EQ(cloud.refusedRequests(), 0u);

    // The portal ends the token: the refused listing has it refreshed, and
    // the next listing runs on the new one.
    const std::string first = *m_center->accessToken();
    m_portal.expireAccessTokens();
    history->reset();
    // The interval and the limit are set anew after each reset, so that every start asks for the
    // same range as the first.
    history->setJobsTimeInterval(7 * 86400);
    history->setJobsLimit(20);
    history->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_center->accessToken() != first; }, 30));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(settled());
    history->reset();
    history->setJobsTimeInterval(7 * 86400);
    history->setJobsLimit(20);
    history->start();
    ASSERT_TRUE(settled());
    EXPECT_EQ(names(), (std::vector<std::string> { "Yesterday.pdf", "Week old.pdf" }));
    // Just the listing sent with the expired token was refused; a second refusal would mean that
    // the old token had been used again after the refresh.
    EXPECT_EQ(cloud.refusedRequests(), 1u);
    history->reset();
}

// Uses no fixture: the address builders are static and read only the settings registered here, so
// neither a centre nor a simulator is needed. The two hosts differ, which shows which setting each
// address uses.
TEST(MPOAuth2CenterAddresses, FromThePortalSettings)
{
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { MPMOOBEStackProvider::kOAuth2HostKey, platform::Value("login.account.example.com") },
        { MPMOOBEStackProvider::kPAMHostKey, platform::Value("data.account.example.com") },
        { MPMOOBEStackProvider::kOAuth2ClientIDKey, platform::Value("client-1") },
    }));
    // Already percent-encoded, with ":" as %3A and "/" as %2F, because it appears as a query value
    // in the addresses below.
    const std::string callback = "tp-idhybeuox-ulgxk6%3A%2F%2Fgeryhgtq";
    EXPECT_EQ(MPOAuth2Center::loginFormURL()->absoluteString(),
        "https://login.account.example.com/oauth/ui/signUp?client_id=client-1&response_type=code&redirect_uri=" + callback + "&theme=RWD");
    // The code's "&" must become %26; left as it is, it would end the value at "a" and start a new
    // parameter named "b".
    EXPECT_EQ(MPOAuth2Center::tokenURLWithAuthCode("a&b")->absoluteString(),
        "https://login.account.example.com/oauth/puma/token?client_id=client-1&redirect_uri=" + callback
            + "&grant_type=authorization_code&code=a%26b");
    EXPECT_EQ(MPOAuth2Center::refreshAccessTokenURLWithRefreshToken("r")->absoluteString(),
        "https://login.account.example.com/oauth/puma/token?client_id=client-1&redirect_uri=" + callback
            + "&grant_type=refresh_token&refresh_token=r");
    EXPECT_EQ(MPOAuth2Center::userValidationURL()->absoluteString(), "https://login.account.example.com/oauth/puma/validate");
    // The ID is part of the path here, and its space becomes %20. This is the one address built on
    // the second host.
    EXPECT_EQ(MPOAuth2Center::userInfoURLWithUID("u 1")->absoluteString(),
        "https://data.account.example.com/pam/services/pam/users/userId=u%201");
    EXPECT_EQ(MPOAuth2Center::invalidationURL()->absoluteString(),
        "https://login.account.example.com/oauth/ui/invalidatesession?client_id=client-1&redirect_uri=" + callback);
}

} // namespace oauth2_center_test
