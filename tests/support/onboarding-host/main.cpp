// A test tool, not a feature: hosts one onboarding set-up session in a
// window the way the application's onboarding workflow will, against the
// onboarding service simulator, so the set-up page can be seen and clicked
// in the real web engine. The service (HTTPS) and two page servers (HTTP,
// the second on 127.0.0.2, which stands for one of the external hosts)
// run inside the tool.
//
// The service first asks for the set-up page. On it, "Help" leads to the
// external host (the back button shows) and "Continue" makes the service
// send StopWebFrame and end the set-up ("Set-up Complete"). With
// --failing-page the service asks for a page on a refused port instead:
// the alert offers Cancel and Try Again; Cancel ends the page, the session
// is cancelled and the service's exit actions run.
//
// Every step is printed on stdout ("onboarding-host: ...").
//   steward-onboarding-host [--failing-page] [--headless] [--idiom=pad|phone] [--zoom=N] ...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "onboarding/session/ULMDeviceSetupSession.h"
#include "onboarding/session/ULMSettings.h"
#include "onboarding/testing/OnboardingTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSession.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NetworkWebViewEngine.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "tests/support/onboarding-host/OnboardingHostScreen.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace onboarding_host {

using testsupport::OnboardingSimulator;

void say(const std::string& text)
{
    std::printf("onboarding-host: %s\n", text.c_str());
    std::fflush(stdout);
}

// The service's set-up page: two links, each a wide block in its own part
// of the page, so a click at a known share of the page's height reaches it.
std::string setupPage(const std::string& externalOrigin)
{
    return "<!DOCTYPE html><html><head><meta name='viewport' content='width=device-width'><style>"
           "body{margin:0;font-family:sans-serif;text-align:center;background:#f4f7fb}"
           "h1{height:20vh;margin:0;padding-top:5vh;box-sizing:border-box;font-size:28px;color:#1a3a5c}"
           "a{display:block;position:absolute;left:10%;width:80%;height:20vh;line-height:20vh;border-radius:12px;"
           "font-size:24px;text-decoration:none;color:#fff}"
           "#help{top:30vh;background:#4a6fa5}#continue{top:60vh;background:#2e8b57}"
           "</style></head><body><h1>Set up your printer</h1>"
           "<a id='help' href='" + externalOrigin + "/help'>Help</a>"
           "<a id='continue' href='/setup/continue'>Continue</a></body></html>";
}

const char* kHelpPage = "<!DOCTYPE html><html><head><meta name='viewport' content='width=device-width'></head>"
                        "<body style='font-family:sans-serif;margin:24px'><h1>Help</h1>"
                        "<p>A page on one of the external hosts.</p></body></html>";
const char* kContinuedPage = "<!DOCTYPE html><html><body style='font-family:sans-serif;margin:24px'><h1>Thank you</h1></body></html>";

// A port on the loopback address that refuses connections.
std::string refusedPageURL()
{
    testsupport::PrinterSimulator closed;
    if (!closed.start())
        return "http://127.0.0.1:9/setup/page";
    std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/setup/page";
    closed.stop();
    return url;
}

// The application's side of the session: asks for controllers and starts
// them in the screen, ends on a cancelled page, a completed set-up or an
// error. Main thread.
class Workflow : public std::enable_shared_from_this<Workflow> {
public:
    Workflow(std::shared_ptr<ULMDeviceSetupSession> session, std::shared_ptr<OnboardingHostScreen> screen,
        std::shared_ptr<onboarding_testing::ScriptedDeviceInterface> device, OnboardingSimulator& service)
        : m_session(std::move(session)), m_screen(std::move(screen)), m_device(std::move(device)), m_service(service)
    {
    }

    void ask()
    {
        if (m_session->isSetupCompleted()) {
            end("cSetupComplete");
            return;
        }
        if (m_session->isSetupCancelled())
            return;
        std::weak_ptr<Workflow> weak = weak_from_this();
        auto progress = [weak](const std::string& text) {
            if (auto self = weak.lock())
                self->m_screen->startProgress(0, text, std::nullopt, nullptr);
        };
        auto completion = [weak](const std::shared_ptr<QRBTaskController>& controller, const std::optional<platform::Error>& error) {
            auto self = weak.lock();
            if (!self)
                return;
            if (controller)
                self->start(controller);
            else if (error)
                self->m_screen->runAlertWithError(*error, [weak](int) {
                    if (auto self = weak.lock())
                        self->end("cSetupNotFinished_NotificationMessage");
                });
            else
                self->ask();
        };
        if (!m_session->resolveNextTask(progress, nullptr, completion))
            say("resolve refused");
    }

    // The normal left button: the user leaves the page.
    void cancelShown()
    {
        if (m_shown)
            (void)m_shown->cancelTaskWithRefusalHandler(nullptr);
    }

private:
    void start(const std::shared_ptr<QRBTaskController>& controller)
    {
        say("controller " + controller->taskIdentifier());
        m_shown = controller;
        std::weak_ptr<Workflow> weak = weak_from_this();
        controller->startTaskWithViewHost(m_screen, [weak](int action, const platform::Value&) {
            auto self = weak.lock();
            if (!self)
                return;
            say("controller ended with action " + std::to_string(action));
            self->m_shown = nullptr;
            if (action == QRBTaskActionFinish) {
                self->ask();
            } else if (action == QRBTaskActionCancel) {
                self->m_session->cancel();
                self->m_session->waitForShuttingDownWithCompletion([weak] {
                    if (auto self = weak.lock())
                        self->endOnceAnswered("cSetupNotFinished_NotificationMessage", 300);
                });
            }
        });
    }

    // The page's answer may reach the service a moment after the session
    // has shut down: the report waits for it, a tenth of a second at a
    // time, up to `triesLeft` times.
    void endOnceAnswered(const char* messageKey, int triesLeft)
    {
        if (!m_service.publishedResults().empty() || triesLeft <= 0) {
            end(messageKey);
            return;
        }
        std::weak_ptr<Workflow> weak = weak_from_this();
        platform::Clock::performAfterDelay(0.1, this, [weak, messageKey, triesLeft] {
            if (auto self = weak.lock())
                self->endOnceAnswered(messageKey, triesLeft - 1);
        });
    }

    void end(const char* messageKey)
    {
        for (const auto& result : m_service.publishedResults())
            say("service received " + result.path + " completion code " + (result.completionCode ? std::to_string(*result.completionCode) : "none"));
        for (const auto& command : m_device->executed)
            say("printer executed " + command);
        m_screen->stopProgress();
        m_screen->showClosingMessage(platform::localized(messageKey));
        say(std::string("workflow ended: ") + messageKey);
    }

    std::shared_ptr<ULMDeviceSetupSession> m_session;
    std::shared_ptr<OnboardingHostScreen> m_screen;
    std::shared_ptr<onboarding_testing::ScriptedDeviceInterface> m_device;
    OnboardingSimulator& m_service;
    std::shared_ptr<QRBTaskController> m_shown;
};

bool hasDisplay()
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY" })
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

} // namespace onboarding_host

int main(int argc, char** argv)
{
    using namespace onboarding_host;
    platform::HostOptions options;
    if (!platform::parseHostOptions(argc, argv, options))
        return 2;
    options.exitAfterScreenshot = options.headless;
    if (const char* path = std::getenv("STEWARD_VIEW_TREE"); path && *path)
        options.viewTreePath = path;
    bool failingPage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--failing-page") == 0) {
            failingPage = true;
        } else {
            std::fprintf(stderr, "usage: steward-onboarding-host [--failing-page] [--headless] [--idiom=pad|phone] [--zoom=N]\n");
            return 2;
        }
    }

    OnboardingSimulator service;
    OnboardingSimulator pages { { .address = "127.0.0.1", .https = false } };
    OnboardingSimulator external { { .address = "127.0.0.2", .https = false } };
    if (!service.start() || !pages.start() || !external.start()) {
        std::fprintf(stderr, "steward-onboarding-host: the simulators did not start\n");
        return 1;
    }
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(service.server().certificatePEM());
    // The second loopback address is the one external host, for this run
    // only (registered, not saved).
    platform::UserDefaults::standardUserDefaults()->registerDefaults(
        platform::Value::dictionary({ { ULMSettings::kExternalHosts, platform::Value::array({ "127.0.0.2" }) } }));

    pages.setPage("/setup/page", setupPage(external.origin()));
    pages.setPage("/setup/continue", kContinuedPage);
    external.setPage("/help", kHelpPage);
    // "Continue" on the page: the service takes the page down and ends.
    pages.setPageServedHandler([&service](const std::string& path) {
        if (path != "/setup/continue")
            return;
        service.queueBatch({ service.action("StopWebFrame") });
        service.queueBatch({}, {}, true);
    });
    const std::string pageURL = failingPage ? refusedPageURL() : pages.origin() + "/setup/page";
    service.queueBatch({ service.action("StartWebFrame", "{\"url\": \"" + pageURL + "\"}") },
        { service.action("ConfigAutoFWUpdate", "{\"option\": \"No\"}") });
    say("service " + service.rootURL() + ", set-up page " + pageURL);

    auto host = std::make_shared<onboarding_testing::TableTaskHost>();
    host->attributes = platform::Value::dictionary({
        { "QRBCustomServiceURL", service.rootURL() },
        { "ULMClientIdentifier", service.options().clientIdentifier },
        { "ULMClientSecret", service.options().clientSecret },
    });
    auto device = std::make_shared<onboarding_testing::ScriptedDeviceInterface>();

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ULMDeviceSetupSession> session;
    std::shared_ptr<Workflow> workflow;
    const int status = platform::runApplication(argc, argv, options, [&] {
        if (hasDisplay() && platform::webKitEngineAvailable())
            platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
        else
            platform::WebView::setEngineFactory(platform::makeNetworkWebViewEngine);
        if (!MPUIManager::sharedManager()->defaultUIBuilder())
            MPUIManager::sharedManager()->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());

        auto screen = std::make_shared<OnboardingHostScreen>([&workflow] {
            if (workflow)
                workflow->cancelShown();
        });
        window = platform::makeView<platform::Window>();
        window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
        window->makeKeyAndVisible();

        session = ULMDeviceSetupSession::create({ *platform::URL::parse("http://192.0.2.10/") }, device, host);
        workflow = std::make_shared<Workflow>(session, screen, device, service);
        // The first request shows no text of the session's: the host's own.
        screen->startProgress(0, platform::localized("cLoadingEllipsis"), std::nullopt, nullptr);
        workflow->ask();
    });
    workflow.reset();
    session.reset();
    window.reset();
    platform::WebView::setEngineFactory(nullptr);
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    return status;
}
