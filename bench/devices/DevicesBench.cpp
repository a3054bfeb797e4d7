// The device model under load, figures printed (no reference program does
// this work, so no ratio):
// - discovery churn: 200 printers appear (their services resolve on the
//   browsing thread) and disappear again; time until the device list has
//   settled each way, and the process's peak memory;
// - status polling: 50 devices, each with a status observer polling the
//   printer simulator's ProductStatusDyn; processor time per completed poll.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "devices/MPDeviceStatusInfo.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPStatusObserver.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "discovery/service/MPManualServiceBrowser.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace devices_bench {

using platform::testing::spinUntil;

// Loads the device model in two ways and prints the cost. churn hands 200 fake services to a
// devices manager, waits until its list holds them all, withdraws them, waits again and keeps the
// best round for each direction. statusPolling starts a printer simulator, directs the request
// processor to its port and counts the status requests that 50 observers cause within a fixed
// window. Both depend on process-wide state, such as the container root and the Wi-Fi name
// override, which main sets up before them and takes down afterwards.
constexpr int kChurnPrinters = 200;
constexpr int kChurnRounds = 3;
constexpr int kPolledDevices = 50;
// In seconds. Fifty devices polled every 0.1 s make at most 500 polls a second on schedule, or
// 2,500 in the five-second window.
constexpr double kPollInterval = 0.1;
constexpr double kPollingSeconds = 5;

double peakMemoryMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void churn()
{
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->start();
    auto browser = std::make_shared<MPManualServiceBrowser>(std::set<std::string> { kMPDefaultDiscoveryServiceType });
    // Both start higher than any real measurement, so the first round replaces them.
    benchsupport::Timing appear { 1e9, 1e9 }, disappear { 1e9, 1e9 };
    bool settled = true;
    // The first wait that times out ends the loop through settled, and no figures are printed
    // then.
    for (int round = 0; round < kChurnRounds && settled; ++round) {
        std::vector<std::shared_ptr<devices_testing::FakeRawService>> services;
        for (int i = 0; i < kChurnPrinters; ++i) {
            auto service = devices_testing::FakeRawService::make("SN-B" + std::to_string(i), "Printer " + std::to_string(i),
                { "127.0.0." + std::to_string(10 + i % 200) });
            service->setModel(std::string("Example Laser 5"));
            services.push_back(service);
        }
        benchsupport::Stopwatch found;
        for (const auto& service : services)
            manager->startResolvingServiceOnBrowsingThread(service);
        // Needs exactly 200 items, which is why the end of each round clears what is left in the
        // list.
        settled = spinUntil([&] { return manager->deviceItems().size() == std::size_t(kChurnPrinters); }, 120);
        appear = benchsupport::best(appear, found.elapsed());
        benchsupport::Stopwatch gone;
        for (const auto& service : services)
            manager->serviceBrowser(*browser, service, false);
        // If the printers never all appeared, the short circuit skips this second wait of up to
        // 120 seconds.
        settled = settled && spinUntil([&] { return manager->deviceItems().size() <= 1; }, 120); // the current device stays
        disappear = benchsupport::best(disappear, gone.elapsed());
        // Withdrawing the services leaves the current device in the list. With one item left it
        // sits at index 0, and removing it lets the next round start from an empty list.
        if (auto current = manager->currentDevice(); current && manager->deviceItems().size() == 1)
            manager->removeDeviceAtIndex(0);
    }
    manager->stop();
    if (!settled) {
        std::printf("discovery churn: the device list did not settle\n");
        return;
    }
    std::printf("discovery churn, %d printers (best of %d rounds)\n", kChurnPrinters, kChurnRounds);
    std::printf("  appear     %8.1f ms to settle  %8.1f ms processor\n", appear.seconds * 1e3, appear.cpuSeconds * 1e3);
    std::printf("  disappear  %8.1f ms to settle  %8.1f ms processor\n", disappear.seconds * 1e3, disappear.cpuSeconds * 1e3);
    std::printf("  peak memory %.1f MiB\n", peakMemoryMiB());
}

// Exists only because an observer needs a delegate to subscribe; it overrides nothing, and the
// polls are counted from the simulator's request log instead.
class PollCounter : public MPStatusObserverDelegate { };

void statusPolling()
{
    testsupport::PrinterSimulator printer({ {}, "127.0.0.1", 0, false });
    if (!printer.start()) {
        std::printf("status polling: the printer simulator did not start\n");
        return;
    }
    // Set before any observer exists, so that their first requests already go to the port the
    // simulator reports.
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    std::vector<std::shared_ptr<MPStatusObserver>> observers;
    auto counter = std::make_shared<PollCounter>();
    for (int i = 0; i < kPolledDevices; ++i) {
        // All devices share the simulator's address and model name; the serial number, SN-P0 to
        // SN-P49, is what tells them apart.
        auto device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Polled"),
            std::string("SN-P") + std::to_string(i));
        device->setIPAddresses({ devices_testing::address("127.0.0.1") });
        auto observer = MPStatusObserver::statusObserverWithDeviceStatusInfo(MPDeviceStatusInfo::deviceStatusInfoWithDevice(device), kPollInterval);
        if (!observer)
            continue;
        observer->subscribeDelegate(counter, { kMPDeviceStatusInfoStatusKey });
        observers.push_back(observer);
    }
    // Counts requests by going through the simulator's whole log, so it is called before the
    // stopwatch starts and after it has been read, never inside the measured window.
    auto statusRequests = [&] {
        std::size_t count = 0;
        for (const auto& request : printer.requests())
            if (request.path == "/DevMgmt/ProductStatusDyn.xml")
                ++count;
        return count;
    };
    // Warm up: every observer has had its first answer.
    spinUntil([&] { return statusRequests() >= std::size_t(kPolledDevices); }, 60);
    std::size_t before = statusRequests();
    benchsupport::Stopwatch watch;
    // The condition is never true, so this keeps the run loop turning for the full five seconds. A
    // plain sleep would hold up whatever the loop has to deliver.
    spinUntil([] { return false; }, kPollingSeconds);
    auto timing = watch.elapsed();
    std::size_t polls = statusRequests() - before;
    // The delegate is withdrawn from each observer while counter is still alive, and only then are
    // the observers released.
    for (const auto& observer : observers)
        observer->unsubscribeDelegate(counter.get());
    observers.clear();
    std::printf("status polling, %d devices every %.1f s for %.0f s\n", kPolledDevices, kPollInterval, kPollingSeconds);
    // Also guards the division by polls below.
    if (polls == 0) {
        std::printf("  no poll completed\n");
        return;
    }
    // For example, 2,000 polls in 5 s using 1 s of processor time print as 400 polls/s and 0.500
    // ms per poll.
    std::printf("  %zu polls, %.0f polls/s, %.3f ms processor per poll (client and simulator in one process)\n", polls,
        double(polls) / timing.seconds, timing.cpuSeconds * 1e3 / double(polls));
}

} // namespace devices_bench

int main()
{
    // The process id in the name keeps the folders of simultaneous runs apart.
    auto root = std::filesystem::temp_directory_path() / ("bench-devices-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Bench"));
    devices_bench::churn();
    devices_bench::statusPolling();
    // The thread is fetched before the reset, while the scheduler can still be asked for it.
    // Waiting for it to finish keeps it from running on while the container root is reset and the
    // folder deleted below.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::UserDefaults::resetStandardUserDefaults();
    platform::Container::setRoot("");
    std::filesystem::remove_all(root);
    return 0;
}
