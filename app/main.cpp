// The application's entry point.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/analytics/MPGANDevicesSink.h"
#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPStatusObserver.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"
#include "tova/MPTOVARequestScheduler.h"

namespace steward_main {

// Until the application shell exists: the built-in demo printer becomes the
// current device, and its first status report is printed as one line.
// Lives on the main thread.
class DemoPrinterReporter final : public MPDevicesManagerDelegate, public MPStatusObserverDelegate {
public:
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
    }
    void setSelf(const std::shared_ptr<DemoPrinterReporter>& self) { m_self = self; }

private:
    std::weak_ptr<DemoPrinterReporter> m_self;
    std::shared_ptr<MPStatusObserver> m_observer;
    std::set<std::string> m_arrived;
    bool m_reported { false };
};

class StewardDelegate final : public platform::ApplicationDelegate {
public:
    explicit StewardDelegate(std::optional<double> exitAfter) : m_exitAfter(exitAfter) { }

    bool didFinishLaunching(platform::Application&, const platform::Value&) override
    {
        std::puts("Steward: the application shell is not built yet; starting on the built-in demo printer.");
        std::fflush(stdout);
        // The device model's events go through the analytics environment
        // (which sends nothing while the user has not opted in).
        MPGANInstallDevicesAnalyticsSink(MPGANEnvironment::environment());
        m_reporter = std::make_shared<DemoPrinterReporter>();
        m_reporter->setSelf(m_reporter);
        auto manager = MPDevicesManager::defaultManager();
        manager->addDelegate(m_reporter);
        manager->startVirtualDevice();
        if (m_exitAfter) {
            auto application = platform::Application::sharedApplication();
            platform::RunLoop::main()->performAfterDelay(*m_exitAfter, this, [application] {
                // The data-model thread must not outlive the objects it uses.
                MPDevicesManager::defaultManager()->stop();
                auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
                MPTOVARequestScheduler::resetDefaultRequestScheduler();
                if (thread)
                    thread->waitUntilFinished();
                application->terminate();
            });
        }
        return true;
    }

private:
    std::optional<double> m_exitAfter;
    std::shared_ptr<DemoPrinterReporter> m_reporter;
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

} // namespace steward_main

int main(int argc, char** argv)
{
    std::optional<double> exitAfter;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("steward 0.1");
            return 0;
        }
        if (std::strcmp(argv[i], "--exit-after") == 0) {
            exitAfter = steward_main::parseSeconds(i + 1 < argc ? argv[i + 1] : nullptr);
            if (!exitAfter) {
                std::fputs("usage: steward [--version] [--exit-after SECONDS]\n", stderr);
                return 2;
            }
            ++i;
        }
    }
    return platform::Application::main(argc, argv, [exitAfter] { return std::make_shared<steward_main::StewardDelegate>(exitAfter); });
}
