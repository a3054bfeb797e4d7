// Whole printer set-ups against the onboarding service simulator over
// HTTPS: the printer's facts, the installation (its body checked by the
// simulator member by member and again with jq), the install URL, the
// configuration, long polls, every command with the completion code it
// publishes, exit actions and the end; then each way the service's answers
// can fail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMJSONFetchingTask.h"
#include "onboarding/protocol/ULMPrinterSetupTask.h"
#include "onboarding/testing/OnboardingTestDoubles.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/URLSession.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace ulm_protocol_test {

using onboarding_testing::ScriptedDeviceInterface;
using onboarding_testing::TableTaskHost;
using platform::Value;
using platform::testing::spinUntil;
using testsupport::OnboardingSimulator;
using testsupport::PrinterSimulator;

// Writes down each request in order and answers a set-up page from inside the start call itself,
// so the page's task is completed while its start block is still running.
struct Delegate : ULMPrinterSetupTaskDelegate {
    std::vector<std::string> events;
    // Completion codes the set-up page answers with, in turn (0 when none is left).
    std::vector<int> pageCodes;
    // One entry for each answer of the service, empty lists included, so the size also counts the
    // answers.
    std::vector<std::vector<ULMAction>> exitActions;

    void printerSetupTaskDidRequestToStartWebFrame(ULMPrinterSetupTask&, const platform::URL& url, PageHandler handler) override
    {
        events.push_back("start " + url.absoluteString());
        int code = 0;
        if (!pageCodes.empty()) {
            code = pageCodes.front();
            pageCodes.erase(pageCodes.begin());
        }
        // A nonzero code carries an error as well, the way a failed page would report; code 0
        // carries none.
        handler(ULMMakeActionResult(code, code ? std::optional<platform::Error>(ULMError::errorWithCode(1)) : std::nullopt));
    }
    void printerSetupTaskDidRequestToStopWebFrame(ULMPrinterSetupTask&) override { events.push_back("stop"); }
    void printerSetupTaskDidRequestToOpenURL(ULMPrinterSetupTask&, const platform::URL& url) override { events.push_back("open " + url.absoluteString()); }
    void printerSetupTaskDidReceiveExitActions(ULMPrinterSetupTask&, const std::vector<ULMAction>& actions) override { exitActions.push_back(actions); }
};

// Sets LANG for one test and puts it back.
class LangSetting {
public:
    explicit LangSetting(const char* value)
    {
        // LC_ALL and LC_MESSAGES take precedence over LANG, so they have to be cleared for the
        // value set below to count.
        for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char* old = std::getenv(name);
            // The text is copied because the pointer from getenv may become invalid once the
            // environment changes. An unset variable is kept as nullopt, distinct from one set to
            // empty text.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            platform::environment::unset(name);
        }
        platform::environment::set("LANG", value);
    }
    // Variables that did not exist before are unset again, not left behind as empty ones.
    ~LangSetting()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                platform::environment::set(name.c_str(), value->c_str());
            else
                platform::environment::unset(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Gives each test its own HTTPS simulator, task host, scripted printer and delegate, all set for a
// set-up that succeeds; a test then changes just the part it is about.
class ULMSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.start());
        // The simulator's certificate is not known to the system, so it has to be trusted before
        // the first request or the TLS handshake would fail.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.server().certificatePEM());
        // The credentials come from the simulator's own options, which it compares with those in
        // the installation request.
        host->attributes = Value::dictionary({
            { "connectivity", "Network" },
            { "ULMClientIdentifier", simulator.options().clientIdentifier },
            { "ULMClientSecret", simulator.options().clientSecret },
            { "ULMClientVersion", "1.0" },
            { "ULMOSType", "iOS" },
            { "ULMOSVersion", "9.3.0" },
            { "ULMClientScreenWidth", 375.0 },
            { "ULMClientScreenHeight", 667.0 },
            { "QRBAgreements", Value::dictionary({ { "deviceDataCollection", true }, { "appDataCollection", false }, { "webServices", true }, { "neatService", false } }) },
            { "QRBFeatures", Value::dictionary({ { "productRegistration", true } }) },
        });
        // Minimum first, default second, as JSON text. The minimum is the one that reaches the
        // polls, as timeout=20.
        simulator.setConfiguration("20", "60");
    }
    // The certificate list is static and would outlast the fixture, so it is emptied for the next
    // test.
    void TearDown() override { platform::URLSession::setAdditionalTrustedCertificatesForTesting({}); }

    // The task holds its delegate weakly; the fixture's shared_ptr keeps it alive during the run.
    // Passing a root replaces the simulator's address.
    std::shared_ptr<ULMPrinterSetupTask> makeTask(std::optional<std::string> root = std::nullopt)
    {
        auto task = std::make_shared<ULMPrinterSetupTask>(printers, device, host, *platform::URL::parse(root.value_or(simulator.rootURL())));
        task->setDelegate(delegate);
        return task;
    }

    // Spins the run loop until the completion block is called. After 120 s without a call it
    // records a failure and returns null, which is why callers assert the result before reading
    // it.
    ULMResultPtr run(const std::shared_ptr<ULMPrinterSetupTask>& task)
    {
        ULMResultPtr result;
        bool done = false;
        task->startWithCompletionBlock([&](const ULMResultPtr& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done; }, 120));
        return result;
    }

    // jq's verdict on the installation body.
    bool jqAccepts(const std::string& body, const std::string& filter)
    {
        std::string path = folder.path() + "/body.json";
        // The unnamed stream is closed at the end of this statement, so the whole body is on disk
        // before jq opens it.
        std::ofstream(path) << body;
        // With -e, jq's exit status is nonzero when the filter yields false or null, so "accepted"
        // is printed only when the whole condition holds. The filter stands in single quotes and
        // must not contain one.
        return platform::testing::commandOutput("jq -e '" + filter + "' " + path + " >/dev/null && echo accepted") == "accepted\n";
    }

    OnboardingSimulator simulator;
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<TableTaskHost> host = std::make_shared<TableTaskHost>();
    std::shared_ptr<ScriptedDeviceInterface> device = std::make_shared<ScriptedDeviceInterface>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    // Two printers, so that a fact recorded for only the first one would show.
    std::vector<platform::URL> printers { *platform::URL::parse("http://192.0.2.10/"), *platform::URL::parse("http://192.0.2.11/") };
};

// Runs three answers: eleven actions and one exit action, then a single action that fails, then a
// final answer whose actions must be left alone while its exit action is still reported.
TEST_F(ULMSetUp, WholeSetUpPublishesEveryCompletionCode)
{
    std::string page = simulator.origin() + "/setup/page";
    device->scripts["EnableWebServices"].printerID = "cloud-0001";
    // EnableWebServices is asked for twice: the first call returns a printer ID and is published
    // with 0, the second fails with error 5 and is published with -8.
    device->queuedScripts["EnableWebServices"] = { { std::nullopt, "cloud-0001" }, { ScriptedDeviceInterface::error(5), std::nullopt } };
    // Two printer errors that must be told apart in the published codes: error 4 becomes -2 here,
    // and error 3 becomes -3 on the next command.
    device->scripts["ConfigDeviceAnalytics"].error = ScriptedDeviceInterface::error(4);
    device->scripts["SetInkSubscriptionDeclare"].error = ScriptedDeviceInterface::error(3);
    // Used up by the three StartWebFrame actions that carry a URL. The one without parameters
    // never reaches the delegate and takes no code.
    delegate->pageCodes = { 0, -5, -6 };
    simulator.queueBatch({
                             simulator.action("StartWebFrame", "{\"url\": \"" + page + "\"}"),
                             simulator.action("LaunchWebBrowser", "{\"url\": \"https://www.example.com/support\"}"),
                             simulator.action("StopWebFrame", "{\"anything\": [1]}"),
                             simulator.action("ConfigAutoFWUpdate", "{\"option\": \"Yes\"}"),
                             simulator.action("EnableWebServices"),
                             simulator.action("ConfigDeviceAnalytics", "{\"userConsent\": \"optedIn\"}"),
                             simulator.action("SetInkSubscriptionDeclare", "{\"declare\": \"accepted\"}"),
                             simulator.action("FormatTheDisk"),
                             simulator.action("StartWebFrame"),
                             simulator.action("StartWebFrame", "{\"url\": \"" + page + "\"}"),
                             simulator.action("StartWebFrame", "{\"url\": \"" + page + "\"}"),
                         },
        { simulator.action("ConfigDeviceAnalytics", "{\"userConsent\": \"optedOut\"}") });
    simulator.queueBatch({ simulator.action("EnableWebServices") });
    // The closing true marks the answer as the last one.
    simulator.queueBatch({ simulator.action("ConfigAutoFWUpdate", "{\"option\": \"No\"}"), simulator.action("StopWebFrame") },
        { simulator.action("SetInkSubscriptionDeclare", "{\"declare\": \"declined\"}") }, true);

    auto task = makeTask();
    auto result = run(task);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->error());
    EXPECT_TRUE(result->value().isNull());

    EXPECT_TRUE(simulator.installFailures().empty()) << simulator.installFailures().front();
    auto published = simulator.publishedResults();
    std::vector<long long> codes;
    // 999 stands for a result published without a completion code, so a missing code cannot pass
    // for a real one.
    for (const auto& entry : published)
        codes.push_back(entry.completionCode.value_or(999));
    // In order of the actions: five successes, the two printer errors (-2, -3), the unknown
    // FormatTheDisk (-1), StartWebFrame without a URL (-4), the two page codes (-5, -6), and the
    // second EnableWebServices (-8).
    EXPECT_EQ(codes, (std::vector<long long> { 0, 0, 0, 0, 0, -2, -3, -1, -4, -5, -6, -8 }));
    ASSERT_EQ(published.size(), 12u);
    EXPECT_FALSE(published[1].valueJSON); // no value: the member is left out
    EXPECT_EQ(published[4].valueJSON, std::optional<std::string>("\"cloud-0001\""));
    EXPECT_EQ(published[0].path, "/results/1");
    // The first answer's exit action takes number 12 although nothing is published for it, so the
    // twelfth published result goes to 13.
    EXPECT_EQ(published[11].path, "/results/13");

    // Three starts for four StartWebFrame actions, since the one without a URL is refused earlier.
    // The single "stop" belongs to the first answer; the last answer's StopWebFrame is not carried
    // out.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "start " + page, "open https://www.example.com/support", "stop", "start " + page, "start " + page }));
    ASSERT_EQ(delegate->exitActions.size(), 3u);
    ASSERT_EQ(delegate->exitActions[0].size(), 1u);
    EXPECT_EQ(delegate->exitActions[0][0].command(), "ConfigDeviceAnalytics");
    // The second answer has no exit actions, and the delegate is told so with an empty list.
    EXPECT_TRUE(delegate->exitActions[1].empty());
    EXPECT_EQ(delegate->exitActions[2][0].command(), "SetInkSubscriptionDeclare");
    // The last answer's actions are not carried out.
    EXPECT_EQ(std::count(device->executed.begin(), device->executed.end(), "ConfigAutoFWUpdate state=1"), 0);

    for (const auto& query : simulator.pollQueries())
        EXPECT_EQ(query, "timeout=20");
    EXPECT_EQ(simulator.pollQueries().size(), 3u);
    ASSERT_TRUE(task->installSessionURL());
    // The simulator answers without a trailing slash; the client adds one, so paths can be
    // appended to it.
    EXPECT_EQ(task->installSessionURL()->absoluteString(), simulator.defaultInstallURL() + "/");

    // Only the first four writes are the printer's facts; the host records more later, such as the
    // requested commands checked below.
    std::vector<std::string> facts(host->writes.begin(), host->writes.begin() + 4);
    EXPECT_EQ(facts, (std::vector<std::string> {
                         "http://192.0.2.10/ QRBDeviceModelName=\"Example Printer 1000\"",
                         "http://192.0.2.10/ QRBDeviceSerialNumber=\"SN-EXAMPLE-1\"",
                         "http://192.0.2.11/ QRBDeviceModelName=\"Example Printer 1000\"",
                         "http://192.0.2.11/ QRBDeviceSerialNumber=\"SN-EXAMPLE-1\"",
                     }));
    Value requested = host->deviceAttributeForName("ULMRequestedSetupCommands", printers[1]);
    ASSERT_TRUE(requested.isArray());
    // Eleven commands of the first answer and one of the second. The unknown command is recorded
    // as well, at index 7, while the last answer's commands are not.
    EXPECT_EQ(requested.count(), 12u);
    EXPECT_EQ(requested.at(7), Value("FormatTheDisk"));

    auto posts = simulator.requests("POST", "/oss/v2/installs");
    ASSERT_EQ(posts.size(), 1u);
    // The order of supportedActions is compared too, because jq compares arrays element by
    // element.
    EXPECT_TRUE(jqAccepts(posts[0].body,
        "(.device.productNumber == \"PN-0001\") and (.deviceOnNetwork == true) and (.oobe == true)"
        " and (.agreements.webServices == true) and (.features.productRegistration == true)"
        " and (.setupApp.supportedActions == [\"StartWebFrame\",\"LaunchWebBrowser\",\"StopWebFrame\",\"ConfigAutoFWUpdate\",\"EnableWebServices\",\"ConfigDeviceAnalytics\",\"SetInkSubscriptionDeclare\"])"
        " and (.setupApp.connectivityToDevice == \"network\") and (.setupApp.viewWidth == 375) and (.setupApp.viewHeight == 667)"
        " and (.setupApp.version == \"1.0\") and (.setupHost == {\"osType\": \"iOS\", \"osVersion\": \"9.3.0\"})"
        " and ((.setupApp.language | type) == \"string\") and ((.setupApp.country | type) == \"string\")"))
        << posts[0].body;
    // The credentials belong to the POST; the request for the install URL that follows must not
    // carry them.
    EXPECT_EQ(simulator.requests("GET", "/oss/v2/installs/install-0001").at(0).headers.count("authorization"), 0u);
}

// The same installation address in four spellings must lead to one normal form: lower-case scheme
// and exactly one slash at the end.
TEST_F(ULMSetUp, InstallURLForms)
{
    std::string hostAndPort = simulator.options().address + ":" + std::to_string(simulator.server().port());
    struct Case {
        std::string answered;
        std::string expected;
    };
    const std::vector<Case> cases {
        { simulator.defaultInstallURL(), simulator.defaultInstallURL() + "/" },
        { simulator.defaultInstallURL() + "/", simulator.defaultInstallURL() + "/" },
        // No scheme: the root's, so the polls and results stay on HTTPS.
        { hostAndPort + "/installs/install-0001", "https://" + hostAndPort + "/installs/install-0001/" },
        { "HTTPS://" + hostAndPort + "/installs/install-0001", "https://" + hostAndPort + "/installs/install-0001/" },
    };
    for (const Case& c : cases) {
        // Each case is a whole set-up against the same simulator, so the log is cleared for the
        // request count to concern this case alone.
        simulator.server().resetLog();
        simulator.setInstallURL(c.answered);
        // An empty answer marked as last ends the loop at its first poll, which makes exactly one
        // poll the expected count.
        simulator.queueBatch({}, {}, true);
        auto task = makeTask();
        auto result = run(task);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->error()) << c.answered;
        ASSERT_TRUE(task->installSessionURL()) << c.answered;
        EXPECT_EQ(task->installSessionURL()->absoluteString(), c.expected);
        EXPECT_EQ(simulator.requests("GET", "/installs/install-0001/actions/next").size(), 1u) << c.answered;
    }
}

// Breaks one answer at a time and checks both the error code and how far the set-up got. An
// undisturbed run sends the installation, the install URL, the configuration and the poll in that
// order, so a count of 3 means it stopped at the configuration.
TEST_F(ULMSetUp, FailuresOfTheService)
{
    // The content type is JSON in every case, so a body such as "<html/>" has to be refused for
    // what it contains.
    auto json = [](int status, std::string body) { return PrinterSimulator::ScriptedAnswer { .status = status, .body = std::move(body), .contentType = "application/json" }; };
    struct Case {
        std::string name;
        std::string path;
        PrinterSimulator::ScriptedAnswer answer;
        int code;
        std::size_t requests; // all the client sent
    };
    const std::string installs = "/oss/v2/installs";
    const std::string poll = "/installs/install-0001/actions/next";
    // For installation and poll, code 3 goes with a bad status or a body that is not a JSON
    // object, and code 4 with an object whose members are missing or of the wrong type. A
    // configuration with unusable members gives 3. The 10 MB poll expects 4, showing that it was
    // read in full and failed only for its missing exit actions; with a repeated id, the later
    // value 7 counts.
    const std::vector<Case> cases {
        { "installation 500", installs, json(500, "{\"id\": \"install-0001\"}"), 3, 1 },
        { "installation not JSON", installs, json(201, "<html/>"), 3, 1 },
        { "installation without id", installs, json(201, "{\"identifier\": \"install-0001\"}"), 4, 1 },
        { "installation id a number", installs, json(201, "{\"id\": 1}"), 4, 1 },
        { "install URL missing", installs + "/install-0001", json(200, "{\"other\": \"x\"}"), 4, 2 },
        { "install URL of another scheme", installs + "/install-0001", json(200, "{\"install-0001\": \"ftp://192.0.2.1/i\"}"), 4, 2 },
        { "install URL a number", installs + "/install-0001", json(200, "{\"install-0001\": 7}"), 4, 2 },
        { "configuration as text", "/oss/v2/config", json(200, "{\"actionsGetTimeoutMin\": \"20\", \"actionsGetTimeoutDefault\": 60}"), 3, 3 },
        { "configuration missing", "/oss/v2/config", json(200, "{\"actionsGetTimeoutMin\": 20}"), 3, 3 },
        { "configuration 404", "/oss/v2/config", json(404, "{}"), 3, 3 },
        { "poll without exit actions", poll, json(200, "{\"actions\": [], \"noRemainingActions\": false}"), 4, 4 },
        { "poll params an array", poll, json(200, "{\"actions\": [{\"command\": \"StopWebFrame\", \"params\": [], \"resultUrl\": \"https://192.0.2.1/r\"}], \"exitActions\": [], \"noRemainingActions\": false}"), 4, 4 },
        { "poll resultUrl a number", poll, json(200, "{\"actions\": [{\"command\": \"StopWebFrame\", \"params\": {}, \"resultUrl\": 5}], \"exitActions\": [], \"noRemainingActions\": false}"), 4, 4 },
        { "poll resultUrl not a URL", poll, json(200, "{\"actions\": [], \"exitActions\": [{\"command\": \"StopWebFrame\", \"params\": {}, \"resultUrl\": \"not a url\"}], \"noRemainingActions\": false}"), 4, 4 },
        { "poll noRemainingActions as text", poll, json(200, "{\"actions\": [], \"exitActions\": [], \"noRemainingActions\": \"yes\"}"), 4, 4 },
        { "poll not JSON", poll, json(200, "actions: none"), 3, 4 },
        { "poll fragment", poll, json(200, "true"), 3, 4 },
        { "poll 503", poll, json(503, "{\"actions\": []}"), 3, 4 },
        { "poll 204 without body", poll, json(204, ""), 3, 4 },
        { "poll nested 10,000 deep", poll, json(200, std::string(10000, '[') + std::string(10000, ']')), 3, 4 },
        { "poll of 10 MB without exit actions", poll, json(200, "{\"actions\": [], \"noRemainingActions\": false, \"padding\": [" + std::string(10 << 20, ' ') + "1]}"), 4, 4 },
        { "installation with a repeated id", installs, json(201, "{\"id\": \"install-0001\", \"id\": 7}"), 4, 1 },
    };
    for (const Case& c : cases) {
        simulator.server().resetLog();
        // The prepared answer replaces the simulator's own for this path; requests to other paths
        // are answered as usual.
        simulator.server().queueAnswers(c.path, { c.answer });
        auto result = run(makeTask());
        ASSERT_TRUE(result && result->error()) << c.name;
        EXPECT_TRUE(result->error()->is(ULMError::kDomain, c.code)) << c.name << ": code " << result->error()->code();
        EXPECT_EQ(simulator.server().requestCount(), c.requests) << c.name;
    }
}

// A result that cannot be delivered is a failure of the loop itself, unlike an action that fails
// and is published with a negative code.
TEST_F(ULMSetUp, FailedPublicationEndsTheLoop)
{
    simulator.server().queueAnswers("/results/1", { { .status = 500, .body = "{}", .contentType = "application/json" } });
    simulator.queueBatch({ simulator.action("StopWebFrame"), simulator.action("ConfigAutoFWUpdate", "{\"option\": \"Yes\"}") });
    auto result = run(makeTask());
    ASSERT_TRUE(result && result->error());
    EXPECT_TRUE(result->error()->is(ULMError::kDomain, ULMErrorBadResponse));
    // StopWebFrame goes to the delegate and so leaves no trace here; the only entry is the reading
    // of the facts. ConfigAutoFWUpdate would have added another.
    EXPECT_TRUE(device->executed.size() == 1 && device->executed[0] == "RetrieveDeviceInfo"); // the second action never ran
    EXPECT_EQ(simulator.pollQueries().size(), 1u);
}

// Reading the facts is the first step, so its failure must end everything before the network or
// the task host is touched.
TEST_F(ULMSetUp, FactsThatFailSendNothing)
{
    device->facts.remove("productNumber");
    // The same error 4 that a command publishes as -2 ends the whole set-up as
    // ULMErrorDeviceUnreachable when the facts cannot be read.
    device->factsError = ScriptedDeviceInterface::error(4);
    auto task = makeTask();
    auto result = run(task);
    ASSERT_TRUE(result && result->error());
    EXPECT_TRUE(result->error()->is(ULMError::kDomain, ULMErrorDeviceUnreachable));
    EXPECT_EQ(simulator.server().requestCount(), 0u);
    EXPECT_FALSE(task->installSessionURL());
    EXPECT_TRUE(host->writes.empty());
}

// Missing attributes must appear in the body as empty text, zero or an empty object, so that the
// service finds every member it expects.
TEST_F(ULMSetUp, HostWithoutAttributesStillSendsEveryMember)
{
    // The "C" locale names no language or country, which makes the two empty members checked below
    // independent of the machine.
    LangSetting locale("C");
    host->attributes = Value::dictionary();
    auto result = run(makeTask());
    ASSERT_TRUE(result && result->error());
    EXPECT_TRUE(result->error()->is(ULMError::kDomain, ULMErrorBadResponse)); // the simulator refuses the credentials
    auto posts = simulator.requests("POST", "/oss/v2/installs");
    ASSERT_EQ(posts.size(), 1u);
    // The authorization header is sent even when the host has neither an identifier nor a secret.
    EXPECT_EQ(posts[0].headers["authorization"], "Basic Og==");
    EXPECT_TRUE(jqAccepts(posts[0].body,
        "(.agreements == {}) and (.features == {}) and (.setupApp.clientID == \"\") and (.setupApp.version == \"\")"
        " and (.setupApp.viewWidth == 0) and (.setupApp.viewHeight == 0) and (.setupHost == {\"osType\": \"\", \"osVersion\": \"\"})"
        " and (.setupApp.language == \"\") and (.setupApp.country == \"\") and (.setupApp.connectivityToDevice == \"network\")"))
        << posts[0].body;
    // Exactly these two complaints: the simulator objects to the credentials and to nothing else
    // in the body.
    EXPECT_EQ(simulator.installFailures(), (std::vector<std::string> { "authorization is \"Basic Og==\"", "setupApp.clientID differs from the credentials" }));
}

// Each attribute is present but of a type its reader does not accept, and the body must match that
// of a host without attributes. Even the text "375" is not taken as a width.
TEST_F(ULMSetUp, HostAttributesOfWrongTypesAreLeftOut)
{
    host->attributes = Value::dictionary({
        { "ULMClientIdentifier", 12 },
        { "ULMClientSecret", Value::array({ "x" }) },
        { "ULMClientVersion", 2.0 },
        { "ULMOSType", Value::dictionary() },
        { "ULMClientScreenWidth", "375" },
        { "ULMClientScreenHeight", Value::array() },
        { "QRBAgreements", Value::array({ true }) },
        { "QRBFeatures", "productRegistration" },
        { "connectivity", Value::dictionary({ { "USB", true } }) },
    });
    auto result = run(makeTask());
    ASSERT_TRUE(result && result->error());
    auto posts = simulator.requests("POST", "/oss/v2/installs");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].headers["authorization"], "Basic Og==");
    // Language and country are not checked here, since this test leaves the machine's locale as it
    // is.
    EXPECT_TRUE(jqAccepts(posts[0].body,
        "(.agreements == {}) and (.features == {}) and (.setupApp.clientID == \"\") and (.setupApp.version == \"\")"
        " and (.setupApp.viewWidth == 0) and (.setupApp.viewHeight == 0) and (.setupHost.osType == \"\") and (.setupApp.connectivityToDevice == \"network\")"))
        << posts[0].body;
}

// Pairs the host's word with the one sent to the service. The spelling can differ, as NotConnected
// goes out as notConnected, and an unknown, wrongly typed or null value is sent as network.
TEST_F(ULMSetUp, ConnectivityWords)
{
    const std::pair<Value, const char*> cases[] = { { Value("USB"), "USB" }, { Value("WiFiDirect"), "WiFiDirect" }, { Value("NotConnected"), "notConnected" },
        { Value("usb"), "network" }, { Value(3), "network" }, { Value(), "network" } };
    for (const auto& [word, sent] : cases) {
        simulator.server().resetLog();
        host->attributes.set("connectivity", word);
        simulator.queueBatch({}, {}, true);
        // Only completion matters here; the installation body is what gets examined.
        ASSERT_TRUE(run(makeTask()));
        auto posts = simulator.requests("POST", "/oss/v2/installs");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_TRUE(jqAccepts(posts[0].body, std::string(".setupApp.connectivityToDevice == \"") + sent + "\"")) << word;
    }
}

// An empty answer to a poll is no end and no failure: the loop goes on until an answer is marked
// as last.
TEST_F(ULMSetUp, LongPollIsHeldAndRepeated)
{
    // A minimum of one second keeps the held poll short enough for a test.
    simulator.setConfiguration("1", "60");
    auto task = makeTask();
    ULMResultPtr result;
    task->startWithCompletionBlock([&](const ULMResultPtr& r) { result = r; });
    // The first poll is held for its second and answered with nothing; the
    // client asks again at once.
    ASSERT_TRUE(spinUntil([&] { return simulator.pollQueries().size() >= 2; }, 60));
    // Queued only after the second poll has arrived, so that poll or a later one receives the
    // final answer.
    simulator.queueBatch({}, {}, true);
    ASSERT_TRUE(spinUntil([&] { return result != nullptr; }, 60));
    EXPECT_FALSE(result->error());
    EXPECT_EQ(simulator.pollQueries().front(), "timeout=1");
}

// Cancelling must close the connection the service is holding and must not call the completion
// block.
TEST_F(ULMSetUp, CancelDropsThePollInFlight)
{
    auto task = makeTask();
    bool called = false;
    task->startWithCompletionBlock([&](const ULMResultPtr&) { called = true; });
    ASSERT_TRUE(spinUntil([&] { return simulator.pollQueries().size() == 1; }, 60));
    // The poll in flight: the service holds it up to 20 s, the client waits 1.5 times that.
    auto loop = std::dynamic_pointer_cast<ULMActionLoopTask>(task->currentTask());
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->actionsRequestServerTimeout(), 20);
    EXPECT_EQ(loop->actionsRequestClientTimeout(), 30);
    auto poll = std::dynamic_pointer_cast<ULMJSONFetchingTask>(loop->currentTask());
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->timeout(), std::optional<double>(30));
    EXPECT_EQ(poll->requestURL().absoluteString(), simulator.defaultInstallURL() + "/actions/next?timeout=20");
    task->cancel();
    // Waiting for the simulator to notice the dropped connection also leaves time for a wrong
    // completion call to show up before the check below.
    ASSERT_TRUE(spinUntil([&] { return simulator.abandonedPolls() == 1; }, 60));
    EXPECT_FALSE(called);
}

// The query takes whole seconds, so 30.6 is sent as 31. The client's own limit is worked out from
// the unrounded value: 30.6 times 1.5 is 45.9, where 31 would give 46.5.
TEST_F(ULMSetUp, FractionalTimeoutIsRoundedInTheQuery)
{
    simulator.setConfiguration("30.6", "60");
    auto task = makeTask();
    task->startWithCompletionBlock([](const ULMResultPtr&) { });
    ASSERT_TRUE(spinUntil([&] { return simulator.pollQueries().size() == 1; }, 60));
    EXPECT_EQ(simulator.pollQueries()[0], "timeout=31");
    auto loop = std::dynamic_pointer_cast<ULMActionLoopTask>(task->currentTask());
    ASSERT_TRUE(loop);
    EXPECT_DOUBLE_EQ(loop->actionsRequestClientTimeout(), 45.9);
    // Ends the held poll now, not after the half minute the service would keep it.
    task->cancel();
}

// The set-up must end with ULMErrorTransferFailed after a limited number of delayed performs when
// nothing answers at the root.
TEST_F(ULMSetUp, UnreachableServiceGivesUpAfterThirtySeconds)
{
    // Stands in for real time while it is in scope, so the waits are counted without the test
    // having to sit through them.
    platform::testing::ManualClock clock;
    PrinterSimulator closed;
    ASSERT_TRUE(closed.start());
    std::string root = "https://127.0.0.1:" + std::to_string(closed.port()) + "/oss/";
    // Starting and stopping a server yields a port that was just free and on which nothing listens
    // any more, so connections to it are refused.
    closed.stop();
    auto result = run(makeTask(root));
    ASSERT_TRUE(result && result->error());
    EXPECT_TRUE(result->error()->is(ULMError::kDomain, ULMErrorTransferFailed));
    EXPECT_EQ(clock.delayedPerforms(), 7);
}

} // namespace ulm_protocol_test
