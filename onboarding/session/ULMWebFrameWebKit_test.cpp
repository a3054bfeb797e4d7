// The set-up page in the real web engine (WebKitGTK on the tests' private
// X server): a whole session against the onboarding service simulator
// (HTTPS), with the pages served over HTTP on loopback addresses of their
// own, the second of which stands for one of the external hosts. The page
// loads and answers the service; a link to the external host shows the
// back button and going back hides it; StopWebFrame ends the page; a page
// that cannot load shows the alert, and declining it ends the page.

#include <gtest/gtest.h>

#include "onboarding/framework/ULMError.h"
#include "onboarding/session/ULMDeviceSetupSession.h"
#include "onboarding/session/ULMSettings.h"
#include "onboarding/testing/OnboardingTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLSession.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace ulm_web_frame_webkit_test {

using platform::Value;
using platform::testing::spinUntil;
using testsupport::OnboardingSimulator;

// Plays the application's window: it records calls in order and keeps the callbacks, so a test can
// act as the user by calling back or answer. Alerts go to their own list and leave no entry in
// events.
struct RecordingViewHost : QRBTaskViewHost {
    std::vector<std::string> events;
    std::shared_ptr<platform::View> shown;
    std::function<void()> back;
    std::vector<platform::Error> alerts;
    std::function<void(int)> answer;

    void transitionToView(const std::shared_ptr<platform::View>& view) override
    {
        events.push_back(view ? "view" : "no view");
        shown = view;
    }
    void startProgress(double, const std::string& title, const std::optional<std::string>&, std::function<void(int)>) override { events.push_back("progress " + title); }
    void stopProgress() override { events.push_back("stop progress"); }
    void runAlertWithError(const platform::Error& error, std::function<void(int)> completion) override
    {
        alerts.push_back(error);
        answer = std::move(completion);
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

// Runs a set-up session against three local simulators, one for the service and two for web pages,
// with the real web engine behind platform::WebView. ask() takes the application's part: it
// fetches a controller, starts it on the recording view host and reacts to how it ends. The
// simulators and host attributes are set up before the session that uses them.
class ULMWebFrameWebKit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The outcome is kept here and checked in SetUp, so each test fails with the reason when
        // the display can't be used.
        s_ready = platform::testing::useWebKitTestDisplay(s_reason);
        if (s_ready)
            platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
    }
    // The factory is static, so it is removed for suites that follow in the same process.
    static void TearDownTestSuite() { platform::WebView::setEngineFactory(nullptr); }

    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_reason;
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(pages.start());
        ASSERT_TRUE(external.start());
        // The service speaks HTTPS with a certificate of its own, which URLSession has to accept
        // before the session's first request. The setting is static, so TearDown clears it again.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(service.server().certificatePEM());
        // These attributes point the session at the simulator and give it the same credentials the
        // simulator was set up with.
        host->attributes = Value::dictionary({
            { "QRBCustomServiceURL", service.rootURL() },
            { "ULMClientIdentifier", service.options().clientIdentifier },
            { "ULMClientSecret", service.options().clientSecret },
        });
        // The link has the id the test clicks, and its target is on the other loopback address, so
        // following it changes the host and not only the path.
        pages.setPage("/setup/page", "<html><body><h1>Set up</h1><a id='out' href='" + external.origin() + "/help'>Help</a></body></html>");
        external.setPage("/help", "<html><body><p>Help</p></body></html>");
        // The device address lies in a range reserved for documentation, so no real device is
        // meant to be there.
        session = ULMDeviceSetupSession::create({ *platform::URL::parse("http://192.0.2.10/") }, device, host);
    }
    void TearDown() override
    {
        session.reset();
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    }

    // Asks for the next controller and starts what comes, as the
    // application does; a finished page makes it ask again.
    void ask()
    {
        (void)session->resolveNextTask(nullptr, nullptr, [this](const std::shared_ptr<QRBTaskController>& next, const std::optional<platform::Error>&) {
            if (!next)
                return;
            controller = std::dynamic_pointer_cast<ULMDisplayWebFrameTaskController>(next);
            next->startTaskWithViewHost(viewHost, [this](int action, const Value&) {
                ends.push_back(action);
                // For a web page this runs inside reportTaskCompletion, after the view has left
                // the host and before the delegate is told. Finish asks for the next controller at
                // once; cancel is passed on to the session.
                if (action == QRBTaskActionFinish)
                    ask();
                else if (action == QRBTaskActionCancel)
                    session->cancel();
            });
        });
    }
    std::string currentPage() const { return controller && controller->webView() ? controller->webView()->request().url : std::string(); }
    // The count is a running total, not the number of new results, so a test waits for 1 and then
    // for 2.
    bool waitForPublished(std::size_t count) { return spinUntil([&] { return service.publishedResults().size() >= count; }, 60); }

    static inline bool s_ready = false;
    static inline std::string s_reason;
    platform::testing::TemporaryContainer container;
    OnboardingSimulator service;
    OnboardingSimulator pages { { .address = "127.0.0.1", .https = false } };
    // Hosts are compared without the port, so the external pages need an address of their own;
    // another port on the first address would look like the same host.
    OnboardingSimulator external { { .address = "127.0.0.2", .https = false } };
    std::shared_ptr<onboarding_testing::TableTaskHost> host = std::make_shared<onboarding_testing::TableTaskHost>();
    std::shared_ptr<onboarding_testing::ScriptedDeviceInterface> device = std::make_shared<onboarding_testing::ScriptedDeviceInterface>();
    std::shared_ptr<RecordingViewHost> viewHost = std::make_shared<RecordingViewHost>();
    std::shared_ptr<ULMDeviceSetupSession> session;
    std::shared_ptr<ULMDisplayWebFrameTaskController> controller;
    std::vector<int> ends;
};

TEST_F(ULMWebFrameWebKit, PageLoadsGoesOutAndBackAndIsStopped)
{
    // The external hosts are settings: here the second loopback address.
    platform::UserDefaults::standardUserDefaults()->setObject(Value::array({ "127.0.0.2" }), ULMSettings::kExternalHosts);
    // This call also fixes the list for the rest of the process, so the setting has to be stored
    // before it.
    ASSERT_EQ(ULMDisplayWebFrameTaskController::ULMExternalHosts(), std::vector<std::string> { "127.0.0.2" });

    ask();
    service.queueBatch({ service.action("StartWebFrame", "{\"url\": \"" + pages.origin() + "/setup/page\"}") });
    // The view is handed over before the answer is reported, so its arrival alone does not prove
    // that the service has the result; the next wait does.
    ASSERT_TRUE(spinUntil([&] { return viewHost->shown != nullptr; }, 60));
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_EQ(service.publishedResults()[0].completionCode, 0);
    EXPECT_EQ(controller->webView()->stringByEvaluatingJavaScript("document.querySelector('h1').textContent"), "Set up");

    // A link to the external host: the back button shows.
    (void)controller->webView()->stringByEvaluatingJavaScript("document.getElementById('out').click(); 'clicked'");
    // The flag turns true when the external page has finished loading, and the back handler is set
    // in that same callback, so it can be used right away.
    ASSERT_TRUE(spinUntil([&] { return controller->isOutFromULM(); }, 60));
    EXPECT_EQ(currentPage(), external.origin() + "/help");
    ASSERT_TRUE(viewHost->back);
    // Uses the web view's history if there is any, else loads the frame URL; both lead to the
    // set-up page here.
    viewHost->back();
    ASSERT_TRUE(spinUntil([&] { return !controller->isOutFromULM(); }, 60));
    // Hiding the button is the last view host call of a finished load, after progress has stopped,
    // so it is the newest event.
    EXPECT_EQ(viewHost->events.back(), "no back button");
    EXPECT_EQ(service.publishedResults().size(), 1u); // later loads answer nothing

    service.queueBatch({ service.action("StopWebFrame") });
    ASSERT_TRUE(spinUntil([&] { return !ends.empty(); }, 60));
    EXPECT_EQ(ends, std::vector<int> { QRBTaskActionFinish });
    // The view leaves the host before the completion records the end, so this needs no wait of its
    // own.
    EXPECT_EQ(viewHost->shown, nullptr);
    // The second result belongs to StopWebFrame; the first load already answered StartWebFrame.
    ASSERT_TRUE(waitForPublished(2));
    EXPECT_EQ(service.publishedResults()[1].completionCode, 0);
}

TEST_F(ULMWebFrameWebKit, PageThatCannotLoadShowsTheAlert)
{
    // This simulator is started only to obtain a port number and then stopped, so that nothing
    // listens there and the connection is refused.
    testsupport::PrinterSimulator closed;
    ASSERT_TRUE(closed.start());
    std::string refused = "http://127.0.0.1:" + std::to_string(closed.port()) + "/setup/page";
    closed.stop();
    ask();
    // The second list holds an action for the scripted device; the last check waits for its
    // execution.
    service.queueBatch({ service.action("StartWebFrame", "{\"url\": \"" + refused + "\"}") }, { service.action("ConfigAutoFWUpdate", "{\"option\": \"No\"}") });
    ASSERT_TRUE(spinUntil([&] { return !viewHost->alerts.empty(); }, 60));
    const platform::Error& alert = viewHost->alerts[0];
    // The alert carries the error built by makeWebFrameLoadingError, with the engine's load error
    // underneath.
    EXPECT_TRUE(alert.is(ULMError::kDomain, ULMErrorTransferFailed));
    EXPECT_EQ(alert.localizedDescription(), platform::localized("cCannotSetupThzAdadeer"));
    EXPECT_EQ(ULMQRBError::recoverySuggestion(alert), platform::localized("cMakeSureYourMobileDeviceIsConnectedToTheInternet"));
    EXPECT_TRUE(alert.underlyingError());
    viewHost->answer(0); // "cCancel"
    // The answer runs straight through: -6 is reported, then the task ends with cancel, all within
    // the call, so ends can be read without waiting.
    EXPECT_EQ(ends, std::vector<int> { QRBTaskActionCancel });
    ASSERT_TRUE(waitForPublished(1));
    EXPECT_EQ(service.publishedResults()[0].completionCode, -6);
    ASSERT_TRUE(spinUntil([&] { return device->executed.back() == "ConfigAutoFWUpdate state=1"; }, 60));
}

} // namespace ulm_web_frame_webkit_test
