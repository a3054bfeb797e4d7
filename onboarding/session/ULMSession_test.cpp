// The set-up session and its web-frame controller, headless, against the
// onboarding service simulator, with a scripted web engine in the web view
// (the page loads when the test says) and an application stand-in that
// acts as the application's onboarding workflow does.

#include <gtest/gtest.h>

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/session/ULMDeviceSetupSession.h"
#include "onboarding/testing/OnboardingTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace ulm_session_test {

using onboarding_testing::ScriptedDeviceInterface;
using onboarding_testing::TableTaskHost;
using platform::Value;
using platform::testing::spinUntil;
using testsupport::OnboardingSimulator;

// The web engine: loads wait for the test.
struct Engines {
    // The view pointer is not owned. It is usable only while the controller that holds the web
    // view is alive.
    struct Load {
        platform::WebView* view;
        std::string url;
    };
    std::vector<Load> loads;
    // What the page appears to contain. It is not empty by default, since an empty body makes the
    // controller go on showing progress instead of treating the page as ready.
    std::string bodyText { "<p>page</p>" };
    int stops { 0 };

    // Needs at least one recorded load, because back() on an empty vector is undefined; tests wait
    // with waitForLoads first.
    void finishLast() { loads.back().view->notifyDidFinish(); }
    // The error is in the platform's domain on purpose. The application must see it as
    // ULMErrorTransferFailed in the ULMError domain, so the tests can check the translation.
    void failLast() { loads.back().view->notifyDidFail(platform::Error("NSURLErrorDomain", -1004)); }
};

// The engine objects are made by the factory for each web view and are out of the tests' reach, so
// they all write to this one shared record. SetUp clears it by assignment.
Engines& engines()
{
    static Engines shared;
    return shared;
}

class ScriptedEngine : public platform::WebViewEngine {
public:
    // Records the load and returns without reporting any outcome. The page stays in its loading
    // state until a test calls finishLast or failLast.
    void load(platform::WebView& view, const platform::WebRequest& request) override { engines().loads.push_back({ &view, request.url }); }
    void loadContent(platform::WebView&, const platform::Data&, const std::string&, const std::string&) override { }
    // The comparison is with the exact script text. If the controller asks for the body in another
    // way it gets an empty string, which looks like an empty page.
    std::string evaluateScript(platform::WebView&, const std::string& script) override { return script == "document.body.innerHTML" ? engines().bodyText : std::string(); }
    void stop(platform::WebView&) override { ++engines().stops; }
};

// The application's content screen, as the view host contract says.
struct ViewHost : QRBTaskViewHost {
    std::vector<std::string> events;
    std::shared_ptr<platform::View> shown;
    // Non-null exactly while the back button is shown, so tests can check for the button and press
    // it through the same member.
    std::function<void()> back;
    std::vector<platform::Error> alerts;
    std::function<void(int)> alertAnswer;

    void transitionToView(const std::shared_ptr<platform::View>& view) override
    {
        events.push_back(view ? "view" : "no view");
        shown = view;
    }
    void startProgress(double, const std::string& title, const std::optional<std::string>&, std::function<void(int)>) override { events.push_back("progress " + title); }
    void stopProgress() override { events.push_back("stop progress"); }
    void runAlertWithError(const platform::Error& error, std::function<void(int)> completion) override
    {
        events.push_back("alert " + error.localizedDescription());
        alerts.push_back(error);
        // Kept instead of being called, so the test plays the user: it passes the index of the
        // chosen recovery option, where 0 is cancel and 1 is try again in the two-button alerts.
        alertAnswer = std::move(completion);
    }
    void showBackButtonWithHandler(std::function<void()> handler) override
    {
        events.push_back("back button");
        back = std::move(handler);
    }
    void hideBackButton() override
    {
        events.push_back("no back button");
        back = nullptr;
    }
};

// What the application's onboarding workflow does with the session.
struct Workflow {
    // Loops between ask() and answer(): a controller is started and its finish asks again, an
    // error stops the loop, and an empty answer asks once more. The callbacks capture this, so the
    // workflow must stay in place as long as its session can call back.
    std::shared_ptr<ULMDeviceSetupSession> session;
    std::shared_ptr<ViewHost> viewHost = std::make_shared<ViewHost>();
    std::vector<std::string> events;
    std::shared_ptr<QRBTaskController> controller;
    std::optional<platform::Error> error;
    bool ended { false };

    void ask()
    {
        // Checked before each request. A completed session answers at once with nothing, so
        // without this test ask() and answer() would call each other without end.
        if (session->isSetupCompleted() || session->isSetupCancelled()) {
            ended = true;
            events.push_back("end");
            return;
        }
        // The answer can arrive inside this call, when a controller is already pending or the
        // set-up is complete, so events may have been added before the return value is known.
        bool accepted = session->resolveNextTask([this](const std::string& text) { events.push_back("progress " + text); }, nullptr,
            [this](const std::shared_ptr<QRBTaskController>& next, const std::optional<platform::Error>& failure) { answer(next, failure); });
        if (!accepted)
            events.push_back("refused");
    }
    void answer(const std::shared_ptr<QRBTaskController>& next, const std::optional<platform::Error>& failure)
    {
        if (next) {
            events.push_back("controller " + next->taskIdentifier());
            // Stored before the start, so the controller is kept alive and the tests can reach it
            // while its page loads.
            controller = next;
            next->startTaskWithViewHost(viewHost, [this](int action, const Value&) {
                events.push_back("ended " + std::to_string(action));
                // Finish is recorded as "ended 1" and asks for the next step; cancel is recorded
                // as "ended 0" and cancels the session, as leaving the page does in the
                // application.
                if (action == QRBTaskActionFinish)
                    ask();
                else if (action == QRBTaskActionCancel) {
                    session->cancel();
                    // Ends the loop without an "end" event, which belongs to the check in ask().
                    ended = true;
                }
            });
            return;
        }
        if (failure) {
            events.push_back("error " + std::to_string(failure->code()));
            error = failure;
            ended = true;
            return;
        }
        // Neither controller nor error: the on-line set-up is over, and the next ask() finds the
        // session completed and records "end".
        events.push_back("nothing");
        ask();
    }
    bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

// Each test gets its own simulator, device and session, while the engine factory, trusted
// certificates and URL opener are process-wide and have to be undone in TearDown.
class ULMSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        engines() = Engines {};
        platform::WebView::setEngineFactory([] { return std::make_unique<ScriptedEngine>(); });
        // Must succeed before the lines below, which read the running server's certificate, root
        // URL and origin.
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.server().certificatePEM());
        host->attributes = Value::dictionary({
            { "QRBCustomServiceURL", simulator.rootURL() },
            { "ULMClientIdentifier", simulator.options().clientIdentifier },
            { "ULMClientSecret", simulator.options().clientSecret },
        });
        simulator.setConfiguration("20", "60");
        page = simulator.origin() + "/setup/page";
        workflow.session = ULMDeviceSetupSession::create(printers, device, host);
        // Captures the fixture, so TearDown has to remove it before the fixture is destroyed.
        platform::Application::sharedApplication()->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The session goes first, while the opener, engine factory and certificates it works with
        // are still installed.
        workflow.session.reset();
        platform::Application::sharedApplication()->setURLOpener(nullptr);
        platform::WebView::setEngineFactory(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    }

    void showPage(const std::string& params = {})
    {
        // The parameters are raw JSON; when they are empty the action carries the fixture's own
        // page address.
        simulator.queueBatch({ simulator.action("StartWebFrame", params.empty() ? "{\"url\": \"" + page + "\"}" : params) });
    }
    // On the run loop: the client's answers come through it.
    bool waitForPublished(std::size_t count) { return spinUntil([&] { return simulator.publishedResults().size() >= count; }); }
    bool waitForLoads(std::size_t count) { return spinUntil([&] { return engines().loads.size() >= count; }); }
    std::vector<long long> publishedCodes()
    {
        // A result without a completion code is listed as 999, so it makes a comparison fail
        // instead of disappearing from the list.
        std::vector<long long> codes;
        for (const auto& entry : simulator.publishedResults())
            codes.push_back(entry.completionCode.value_or(999));
        return codes;
    }

    // Declared first and therefore destroyed last, so the server outlives the workflow that talks
    // to it.
    OnboardingSimulator simulator;
    std::shared_ptr<TableTaskHost> host = std::make_shared<TableTaskHost>();
    std::shared_ptr<ScriptedDeviceInterface> device = std::make_shared<ScriptedDeviceInterface>();
    // The address is from a range reserved for documentation; the scripted device answers in place
    // of a printer.
    std::vector<platform::URL> printers { *platform::URL::parse("http://192.0.2.10/") };
    Workflow workflow;
    std::string page;
    std::vector<std::string> opened;
};

// Follows one page through the whole set-up: shown, stopped by the service, then the end of the
// on-line set-up.
TEST_F(ULMSession, PageShownThenStoppedThenNothingRemains)
{
    workflow.ask();
    EXPECT_TRUE(workflow.events.empty()); // the first request shows no text of the session
    showPage();
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(engines().loads[0].url, page);
    // The whole list is compared, so it also proves that the view is not handed over before the
    // page has finished loading.
    EXPECT_EQ(workflow.viewHost->events, (std::vector<std::string> { "progress " + platform::localized("cConnectingToZarvoEllipsis"), "progress " + platform::localized("cConnectingToZarvoEllipsis") }));
    engines().finishLast();
    // The cast gives both sides the same pointer type; the test then compares identity, not
    // content.
    EXPECT_EQ(workflow.viewHost->shown, std::static_pointer_cast<platform::View>(std::dynamic_pointer_cast<ULMDisplayWebFrameTaskController>(workflow.controller)->webView()));
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_EQ(publishedCodes(), std::vector<long long> { 0 });

    // The stop finishes the page's controller, which makes the workflow ask again. That second
    // request is the one that reports the "loading" text.
    simulator.queueBatch({ simulator.action("StopWebFrame") });
    ASSERT_TRUE(spinUntil([&] { return workflow.has("ended 1"); }));
    EXPECT_EQ(workflow.viewHost->shown, nullptr);
    EXPECT_TRUE(workflow.has("progress " + platform::localized("cLoadingEllipsis")));
    // A batch without actions and with the last argument true ends the on-line set-up. The waiting
    // request is answered with neither controller nor error.
    simulator.queueBatch({}, {}, true);
    ASSERT_TRUE(spinUntil([&] { return workflow.ended; }));
    EXPECT_TRUE(workflow.session->isSetupCompleted());
    EXPECT_EQ(workflow.events.back(), "end");
    // Asked again, the completed session answers at once with nothing.
    bool answered = false;
    EXPECT_TRUE(workflow.session->resolveNextTask(nullptr, nullptr, [&](const std::shared_ptr<QRBTaskController>& c, const std::optional<platform::Error>& e) {
        answered = !c && !e;
    }));
    EXPECT_TRUE(answered);
}

TEST_F(ULMSession, SecondRequestIsRefusedAndPendingControllersWait)
{
    workflow.ask();
    // The first request is still waiting, so this one is turned down and leaves the first in
    // place.
    workflow.ask();
    EXPECT_EQ(workflow.events, std::vector<std::string> { "refused" });

    // A page requested while nobody waits is kept for the next request.
    auto session = workflow.session;
    // Leaves the set-up running with nobody to answer, which is the state that sends the next page
    // to the pending list.
    session->cancelResolve();
    showPage();
    ASSERT_TRUE(spinUntil([&] { return session->pendingTaskControllers().size() == 1; }));
    // The cancelled request's handler was not called, although its page did arrive.
    EXPECT_FALSE(workflow.controller);
    std::shared_ptr<QRBTaskController> got;
    // No spinning follows: the pending controller has to be delivered before the call returns.
    ASSERT_TRUE(session->resolveNextTask(nullptr, nullptr, [&](const std::shared_ptr<QRBTaskController>& c, const std::optional<platform::Error>&) { got = c; }));
    EXPECT_TRUE(got); // at once
    session->cancel();
}

TEST_F(ULMSession, NewerPageReplacesTheShownOne)
{
    workflow.ask();
    // Both starts come in one batch, so the second is due while the first page is still loading.
    // It is loaded after the first has finished.
    simulator.queueBatch({ simulator.action("StartWebFrame", "{\"url\": \"" + page + "\"}"), simulator.action("StartWebFrame", "{\"url\": \"" + page + "?two\"}") });
    ASSERT_TRUE(waitForLoads(1));
    engines().finishLast();
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_TRUE(workflow.has("ended 1")); // the first page finished
    EXPECT_EQ(engines().loads[1].url, page + "?two");
    engines().finishLast();
    // One stop for two starts leaves the newer page shown.
    simulator.queueBatch({ simulator.action("StopWebFrame") });
    // Two starts and one stop make three results. The third poll shows that the client has gone on
    // past the stop, so a page still started at this point was really kept.
    ASSERT_TRUE(waitForPublished(3));
    ASSERT_TRUE(spinUntil([&] { return simulator.pollQueries().size() >= 3; }));
    EXPECT_TRUE(workflow.controller && std::dynamic_pointer_cast<ULMBaseTaskController>(workflow.controller)->isStarted());
    EXPECT_EQ(publishedCodes(), (std::vector<long long> { 0, 0, 0 }));
}

TEST_F(ULMSession, SetUpErrorsByCode)
{
    struct Case {
        std::optional<int> deviceError; // none: the service fails
        int code;
        std::vector<std::string> options;
        const char* suggestion;
    };
    // Code 9 appears in two rows with different advice, so the code alone does not tell the cases
    // apart. A missing authorization offers just OK, while a service failure offers a retry.
    const Case cases[] = {
        { 4, 8, { "cCancel", "cTryAgain" }, "cToConnectThzAdadeerCompleteTheFollowingSteps1" },
        { 3, 9, { "cOk" }, "cYourPrinterRequiresAuthorizationToSetUp" },
        { std::nullopt, 9, { "cCancel", "cTryAgain" }, "cMakeSureYourMobileDeviceIsConnectedToTheInternet" },
    };
    for (const Case& c : cases) {
        // New device and session for each row, because a failed session would carry its error into
        // the next one.
        auto printer = std::make_shared<ScriptedDeviceInterface>();
        if (c.deviceError) {
            // With the fact gone and factsError set, the device query fails: error 4 reaches the
            // application as code 8, and error 3 as code 9.
            printer->facts.remove("productNumber");
            printer->factsError = ScriptedDeviceInterface::error(*c.deviceError);
        } else {
            // Fails the request that opens the installation, so the error arises before any page
            // or poll.
            simulator.server().queueAnswers("/oss/v2/installs", { { .status = 500, .body = "{}", .contentType = "application/json" } });
        }
        Workflow app;
        app.session = ULMDeviceSetupSession::create(printers, printer, host);
        app.ask();
        ASSERT_TRUE(spinUntil([&] { return app.ended; }));
        ASSERT_TRUE(app.error);
        EXPECT_EQ(app.error->domain(), "QRBErrorDomain");
        EXPECT_EQ(app.error->code(), c.code);
        std::vector<std::string> options;
        for (const auto& key : c.options)
            options.push_back(platform::localized(key));
        EXPECT_EQ(ULMQRBError::recoveryOptions(*app.error), options);
        EXPECT_EQ(ULMQRBError::recoverySuggestion(*app.error), platform::localized(c.suggestion));
        // An error ends the workflow but does not count as completion, so a new attempt remains
        // possible.
        EXPECT_FALSE(app.session->isSetupCompleted());
    }
}

TEST_F(ULMSession, TryAgainOverThePageOpensANewInstallation)
{
    workflow.ask();
    showPage();
    ASSERT_TRUE(waitForLoads(1));
    engines().finishLast();
    ASSERT_TRUE(waitForPublished(1));
    // Queued after the page's result was published, so the failure meets a page already on screen.
    // No request is waiting then, and the error appears as an alert over the page instead of as an
    // answer.
    simulator.queueRawBatch(500, "{}"); // the next poll fails
    ASSERT_TRUE(spinUntil([&] { return !workflow.viewHost->alerts.empty(); }));
    EXPECT_EQ(workflow.viewHost->alerts[0].code(), 9);
    // Choosing the retry ends the page with finish, not cancel, so the workflow asks again and the
    // session opens a second installation. Both events are expected before the call returns.
    workflow.viewHost->alertAnswer(1); // "cTryAgain"
    EXPECT_TRUE(workflow.has("ended 1"));
    EXPECT_TRUE(workflow.has("progress " + platform::localized("cLoadingEllipsis")));
    ASSERT_TRUE(spinUntil([&] { return simulator.requests("POST", "/oss/v2/installs").size() == 2; }));
    showPage();
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_EQ(std::count(workflow.events.begin(), workflow.events.end(), "controller ULMWebFrame"), 2);
}

TEST_F(ULMSession, CancelOptionWhileNothingCompletedCancelsTheSession)
{
    workflow.ask();
    showPage();
    ASSERT_TRUE(waitForLoads(1));
    engines().finishLast();
    ASSERT_TRUE(waitForPublished(1));
    // The status is a success but the body cannot be parsed, which must lead to the same alert as
    // a failed request.
    simulator.queueRawBatch(200, "not json");
    ASSERT_TRUE(spinUntil([&] { return !workflow.viewHost->alerts.empty(); }));
    workflow.viewHost->alertAnswer(0); // "cCancel"
    EXPECT_TRUE(workflow.session->isSetupCancelled());
    // Here the session itself carries out the cancel option, so the controller does not report an
    // end. Compare the declined page load below, where the controller reports "ended 0" and the
    // workflow cancels.
    EXPECT_FALSE(workflow.has("ended 0")); // cleaned up without telling the application
    EXPECT_TRUE(workflow.session->reportedTaskControllers().empty());
}

TEST_F(ULMSession, BrowserPagesOpenAsTheyCome)
{
    workflow.ask();
    simulator.queueBatch({ simulator.action("LaunchWebBrowser", "{\"url\": \"https://www.example.com/register\"}") });
    ASSERT_TRUE(waitForPublished(1));
    // The published result and the call to the opener are waited for separately, so the test does
    // not depend on which comes first.
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string> { "https://www.example.com/register" });
    ASSERT_EQ(workflow.session->requestedURLsToOpen().size(), 1u);
    EXPECT_EQ(publishedCodes(), std::vector<long long> { 0 });
}

TEST_F(ULMSession, DecliningAFailedPageRunsTheExitActions)
{
    workflow.ask();
    // The second list holds the exit actions. They are kept by the session and are not executed
    // with the batch.
    simulator.queueBatch({ simulator.action("StartWebFrame", "{\"url\": \"" + page + "\"}") },
        { simulator.action("ConfigAutoFWUpdate", "{\"option\": \"Notify\"}") });
    ASSERT_TRUE(waitForLoads(1));
    engines().failLast();
    ASSERT_EQ(workflow.viewHost->alerts.size(), 1u);
    EXPECT_TRUE(workflow.viewHost->alerts[0].is(ULMError::kDomain, ULMErrorTransferFailed));
    EXPECT_EQ(ULMQRBError::recoveryOptions(workflow.viewHost->alerts[0]), (std::vector<std::string> { platform::localized("cCancel"), platform::localized("cTryAgain") }));
    bool shutDown = false;
    // One call runs the whole chain: the alert is declined, the controller ends with cancel, and
    // the workflow cancels the session.
    workflow.viewHost->alertAnswer(0);
    // The application cancelled the session from the page's end.
    EXPECT_TRUE(workflow.has("ended 0"));
    EXPECT_TRUE(workflow.session->isSetupCancelled());
    workflow.session->waitForShuttingDownWithCompletion([&] { shutDown = true; });
    ASSERT_TRUE(spinUntil([&] { return shutDown; }));
    // The shutdown completion comes after the exit actions, so the device has already executed the
    // update setting, with "Notify" passed on as state 2.
    EXPECT_EQ(device->executed.back(), "ConfigAutoFWUpdate state=2");
    ASSERT_TRUE(waitForPublished(1));
    // The declined page is answered with -6, so the service learns that its action did not
    // succeed.
    EXPECT_EQ(publishedCodes(), std::vector<long long> { -6 });
    // Nothing of the exit action is published.
    EXPECT_EQ(simulator.publishedResults().size(), 1u);
}

TEST_F(ULMSession, RetriedPageStillAnswersTheAction)
{
    workflow.ask();
    showPage();
    ASSERT_TRUE(waitForLoads(1));
    engines().failLast();
    // Option 1 loads the page again in the same controller. The failed attempt publishes nothing,
    // so the single result is the 0 of the second load.
    workflow.viewHost->alertAnswer(1);
    ASSERT_TRUE(waitForLoads(2));
    engines().finishLast();
    EXPECT_TRUE(workflow.viewHost->shown);
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_EQ(publishedCodes(), std::vector<long long> { 0 });
}

TEST_F(ULMSession, ExternalHostsShowTheBackButton)
{
    workflow.ask();
    showPage();
    ASSERT_TRUE(waitForLoads(1));
    engines().finishLast();
    auto controller = std::dynamic_pointer_cast<ULMDisplayWebFrameTaskController>(workflow.controller);
    ASSERT_TRUE(controller);
    auto view = controller->webView();
    // A link to one of the external hosts.
    view->loadRequest(platform::WebRequest("https://support.example.com/help"));
    // The host is judged when the load finishes, so isOutFromULM() is checked after this call.
    engines().finishLast();
    EXPECT_TRUE(controller->isOutFromULM());
    ASSERT_TRUE(workflow.viewHost->back);
    workflow.viewHost->back(); // back in the history: the set-up page again
    // Notifies the view of the latest recorded load. All loads here belong to the same view, so
    // this works whether or not going back recorded a new one.
    engines().finishLast();
    EXPECT_FALSE(controller->isOutFromULM());
    EXPECT_EQ(workflow.viewHost->events.back(), "no back button");
    EXPECT_EQ(workflow.viewHost->events[workflow.viewHost->events.size() - 2], "stop progress");
    // Host names compare exactly.
    view->loadRequest(platform::WebRequest("https://SUPPORT.example.com/help"));
    engines().finishLast();
    EXPECT_FALSE(controller->isOutFromULM());
    // An empty page keeps the progress with "loading".
    engines().bodyText.clear();
    view->loadRequest(platform::WebRequest(page + "?empty"));
    engines().finishLast();
    EXPECT_EQ(workflow.viewHost->events.back(), "progress " + platform::localized("cLoadingEllipsis"));
}

TEST_F(ULMSession, ResolveAfterCancelStartsAfresh)
{
    workflow.ask();
    // The first poll proves that an installation is open, so the cancel interrupts a running
    // set-up and the later count of two installations is meaningful.
    ASSERT_TRUE(spinUntil([&] { return simulator.pollQueries().size() == 1; }));
    workflow.session->cancel();
    EXPECT_TRUE(workflow.session->isSetupCancelled());
    bool waited = false;
    workflow.session->waitForShuttingDownWithCompletion([&] { waited = true; });
    // No exit actions were received, so there is nothing to wait for and the completion runs
    // inside the call.
    EXPECT_TRUE(waited);
    ASSERT_TRUE(workflow.session->resolveNextTask(nullptr, nullptr, [&](const std::shared_ptr<QRBTaskController>& c, const std::optional<platform::Error>&) { workflow.answer(c, std::nullopt); }));
    // Cleared by the accepted request itself, before any answer from the service.
    EXPECT_FALSE(workflow.session->isSetupCancelled());
    ASSERT_TRUE(spinUntil([&] { return simulator.requests("POST", "/oss/v2/installs").size() == 2; }));
    showPage();
    ASSERT_TRUE(waitForLoads(1));
}

TEST_F(ULMSession, ExitActionsKeptOnlyAfterAServerFailure)
{
    workflow.ask();
    // The batch delivers an exit action and no page. The 503 on the next poll then ends the
    // workflow with an error, and the action must still be held by the session, neither performed
    // nor dropped.
    simulator.queueBatch({}, { simulator.action("ConfigAutoFWUpdate", "{\"option\": \"Yes\"}") });
    simulator.queueRawBatch(503, "{}");
    ASSERT_TRUE(spinUntil([&] { return workflow.ended; }));
    EXPECT_EQ(workflow.session->exitActions().size(), 1u);
}

} // namespace ulm_session_test
