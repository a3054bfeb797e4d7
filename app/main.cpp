// The application's entry point: one instance per container (a later start
// hands its URLs and files to the running one), the application delegate's
// launch sequence, and the desktop window.
//   steward [--version] [--exit-after SECONDS] [--headless] [--screenshot=PATH] [--idiom=pad|phone] [URL | FILE]...
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/analytics/MPGANDevicesSink.h"
#include "app/analytics/MPGANDocumentsSink.h"
#include "app/analytics/MPGANPrintSink.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/launch/MPIncomingFiles.h"
#include "app/launch/MPStewardAppDelegate.h"
#include "app/home/MPHomeScreenSeams.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/home/coachmarks/MPCoachmarkViewController.h"
#include "app/wiring/MPApplicationScreens.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceEnvironment.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPStatusObserver.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/DesktopNotifications.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SingleInstance.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "tova/MPTOVARequestScheduler.h"

namespace steward_main {

std::string className(const platform::Object* object) { return object ? object->objectClass().name() : std::string("none"); }

// One line on what the root controller shows: the first-launch set-up and
// the screen it presents, or the home screen with its device panel and the
// device it shows.
void reportScreens(MPMainViewController& root)
{
    const auto& setup = root.setupDeviceViewController();
    if (setup && setup->parentViewController() == &root) {
        // The platform presents from the window's root controller.
        auto* presented = setup->presentedViewController() ? setup->presentedViewController() : root.presentedViewController();
        // Else the set-up's own navigation shows its page.
        if (!presented)
            for (const auto& child : setup->childViewControllers())
                if (dynamic_cast<platform::NavigationController*>(child.get())) {
                    presented = child.get();
                    break;
                }
        auto* navigation = dynamic_cast<platform::NavigationController*>(presented);
        std::printf("Steward: first launch, showing %s\n",
            className(navigation && navigation->topViewController() ? navigation->topViewController() : presented).c_str());
    } else {
        auto home = std::dynamic_pointer_cast<MPHomeScreenViewController>(root.homeScreenViewController());
        const auto& device = home ? home->device() : nullptr;
        std::printf("Steward: home screen %s, device panel %s, on \"%s\"\n", className(root.homeScreenViewController().get()).c_str(),
            className(home ? home->deviceInfoViewController().get() : nullptr).c_str(),
            device && device->name() ? device->name()->c_str() : "");
    }
    std::fflush(stdout);
}

// The built-in demo printer becomes the current device, and its first
// status report is printed as one line, followed by what the window shows.
// Lives on the main thread.
class DemoPrinterReporter final : public MPDevicesManagerDelegate, public MPStatusObserverDelegate {
public:
    explicit DemoPrinterReporter(std::weak_ptr<MPMainViewController> root) : m_root(std::move(root)) { }

    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override
    {
        if (m_observer || !manager.currentDevice())
            return;
        m_observer = manager.currentDeviceStatusObserver();
        if (m_observer)
            m_observer->subscribeDelegate(std::static_pointer_cast<MPStatusObserverDelegate>(m_self.lock()), { kMPDeviceStatusInfoStatusKey, kMPDeviceStatusInfoAlertsKey });
    }
    // Reports once both the states and the alerts have arrived.
    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override
    {
        m_arrived.insert(attribute);
        if (m_reported || m_arrived.size() < 2)
            return;
        m_reported = true;
        std::string states;
        for (const auto& state : observer.status())
            states += (states.empty() ? "" : ", ") + state->name().value_or("?");
        std::string alerts;
        for (const auto& alert : observer.alerts())
            alerts += (alerts.empty() ? "" : ", ") + alert->name().value_or("?");
        const auto& device = observer.device();
        std::printf("Steward: current printer \"%s\", status: %s%s%s\n", device && device->name() ? device->name()->c_str() : "",
            states.empty() ? "unknown" : states.c_str(), alerts.empty() ? "" : "; alerts: ", alerts.c_str());
        std::fflush(stdout);
        if (auto root = m_root.lock())
            reportScreens(*root);
    }
    void setSelf(const std::shared_ptr<DemoPrinterReporter>& self) { m_self = self; }

private:
    std::weak_ptr<MPMainViewController> m_root;
    std::weak_ptr<DemoPrinterReporter> m_self;
    std::shared_ptr<MPStatusObserver> m_observer;
    std::set<std::string> m_arrived;
    bool m_reported { false };
};

// The window opens in an orientation its screens allow (the tablet's are
// landscape only): where the screen's present one is not, the device is
// held in the first that is.
void holdDeviceForWindow(platform::Window& window)
{
    const unsigned supported = window.supportedInterfaceOrientations();
    if (supported & platform::maskFor(platform::Screen::main().orientation()))
        return;
    using platform::DeviceOrientation;
    for (auto device : { DeviceOrientation::LandscapeRight, DeviceOrientation::LandscapeLeft, DeviceOrientation::Portrait,
             DeviceOrientation::PortraitUpsideDown }) {
        if (supported & platform::maskFor(platform::interfaceOrientationFor(device))) {
            platform::setDeviceOrientation(device);
            return;
        }
    }
}

// Hands a request of the command line or of a later instance to the
// application; a file is copied into the platform's inbox first, and the
// user's own file stays where it is.
void openRequest(platform::Application& application, const std::string& request)
{
    std::printf("Steward: opening %s\n", request.c_str());
    std::fflush(stdout);
    auto status = MPOpenRequest(application, request);
    if (status.ok())
        return;
    const char* reason = "";
    switch (status.error().code()) {
    case kMPIncomingFileIsUnreadable: reason = ": the file cannot be read"; break;
    case kMPIncomingFileIsNotARegularFile: reason = ": it is not a file"; break;
    case kMPIncomingFileCopyFailed: reason = ": the file cannot be copied"; break;
    default: break;
    }
    std::fprintf(stderr, "Steward: cannot open \"%s\"%s\n", request.c_str(), reason);
}

class StewardDelegate final : public MPStewardAppDelegate {
public:
    StewardDelegate(std::optional<double> exitAfter, platform::HostOptions hostOptions, std::vector<std::string> requests)
        : m_exitAfter(exitAfter), m_hostOptions(std::move(hostOptions)), m_requests(std::move(requests))
    {
    }

    bool didFinishLaunching(platform::Application& application, const platform::Value& options) override
    {
        // The device model's events go through the analytics environment
        // (which sends nothing while the user has not opted in).
        MPGANInstallDevicesAnalyticsSink(MPGANEnvironment::environment());
        MPGANInstallDocumentsAnalyticsSink(MPGANEnvironment::environment());
        MPGANInstallPrintAnalyticsSink(MPGANEnvironment::environment());
        // The screens are in place before the root controller loads its view.
        MPInstallApplicationScreens();
        // Coachmarks are SVG pictures: shown only where web views draw them.
        MPCoachmarkViewController::setSVGEngineInstalled(drawsWebPages());
        (void)MPStewardAppDelegate::didFinishLaunching(application, options);
        if (const auto& window = applicationWindow())
            holdDeviceForWindow(*window);
        (void)platform::startWindowHost(m_hostOptions);

        m_reporter = std::make_shared<DemoPrinterReporter>(rootController());
        m_reporter->setSelf(m_reporter);
        auto manager = MPDevicesManager::defaultManager();
        manager->addDelegate(m_reporter);
        manager->startVirtualDevice();

        auto shared = platform::Application::sharedApplication();
        // Local notifications go to the desktop; invoking one hands its text
        // to this delegate, as a tapped notification would.
        m_notifications = platform::DesktopNotifications::install(application,
            [this](const std::string& alertBody) { didReceiveLocalNotification(alertBody); });
        m_instance = platform::SingleInstance::listen(platform::SingleInstance::defaultSocketPath(),
            [shared](const std::vector<std::string>& requests) {
                for (const auto& request : requests)
                    openRequest(*shared, request);
            });
        for (const auto& request : m_requests)
            openRequest(application, request);
        if (m_exitAfter) {
            platform::RunLoop::main()->performAfterDelay(*m_exitAfter, this, [shared] { shared->terminate(); });
        }
        return true;
    }

    void willTerminate(platform::Application& application) override
    {
        MPStewardAppDelegate::willTerminate(application);
        m_instance.reset();
        m_notifications.reset();
        // The screens go first, while the device model and the data-model
        // thread they leave still run: torn down later, with the process's
        // statics, they would restart work on services already gone.
        m_reporter.reset();
        releaseScreens();
        // The bell's controller is shared through the home screen's seams,
        // a static that would otherwise keep the printer until then.
        if (auto& bell = MPHomeScreenSeams::notificationsController()) {
            bell->updateWithDevice(nullptr);
            bell.reset();
        }
        MPDeviceEnvironment::environment()->releaseNotificationsController();
        // However the application ends (timer, window, signal, screenshot),
        // the data-model thread must not outlive the objects it uses.
        auto manager = MPDevicesManager::defaultManager();
        manager->stop();
        // The devices go now as well: the demo printer's services leave the
        // virtual resources' tables, statics made after the manager and so
        // gone before it.
        manager->setCurrentDevice(nullptr);
        for (auto index = manager->deviceItems().size(); index-- > 0;)
            manager->removeDeviceAtIndex(index);
        // A printer registered for e-mail printing (the demo printer too)
        // is also held in that list.
        manager->releaseWendraDevicesAtExit();
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
    }

private:
    std::optional<double> m_exitAfter;
    platform::HostOptions m_hostOptions;
    std::vector<std::string> m_requests;
    std::shared_ptr<DemoPrinterReporter> m_reporter;
    std::unique_ptr<platform::SingleInstance> m_instance;
    std::shared_ptr<platform::DesktopNotifications> m_notifications;
};

std::optional<double> parseSeconds(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

std::string currentDirectory()
{
    std::vector<char> buffer(4096);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string("/");
}

} // namespace steward_main

int main(int argc, char** argv)
{
    const char* usage = "usage: steward [--version] [--exit-after SECONDS] [--headless] [--screenshot=PATH] [--idiom=pad|phone] [URL | FILE]...\n";
    platform::HostOptions hostOptions;
    if (!platform::parseHostOptions(argc, argv, hostOptions)) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Tests that drive the window from outside read what it shows here.
    if (auto path = platform::environment::firstNonEmpty({ "STEWARD_VIEW_TREE" }))
        hostOptions.viewTreePath = *path;
    std::optional<double> exitAfter;
    std::vector<std::string> requests;
    const auto directory = steward_main::currentDirectory();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("steward 0.1");
            return 0;
        }
        if (std::strcmp(argv[i], "--exit-after") == 0) {
            exitAfter = steward_main::parseSeconds(i + 1 < argc ? argv[i + 1] : nullptr);
            if (!exitAfter) {
                std::fputs(usage, stderr);
                return 2;
            }
            ++i;
            continue;
        }
        if (std::strncmp(argv[i], "--", 2) == 0 || std::strchr(argv[i], '\n')) {
            std::fputs(usage, stderr);
            return 2;
        }
        requests.push_back(MPRequestFromArgument(argv[i], directory));
    }
    // A running instance of this container takes the requests.
    if (platform::SingleInstance::sendToPrimary(platform::SingleInstance::defaultSocketPath(), requests)) {
        std::puts("Steward: handed over to the running instance.");
        return 0;
    }
    return platform::Application::main(argc, argv, [exitAfter, hostOptions, requests] {
        return std::make_shared<steward_main::StewardDelegate>(exitAfter, hostOptions, requests);
    });
}
