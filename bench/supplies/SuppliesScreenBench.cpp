// The supplies screen from appearing to drawn: the screen pushed in a
// window on a simulated printer, until its gauges, table and purchase panel
// are laid out (the cartridges, the subscription status and the
// availability check read from the printer). The reference, in the same
// run, is a bare libcurl GET of the same ConsumableConfigDyn document from
// the same simulator. Prints the time of each, the best of 20 rounds, and
// the ratio.
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/support/Stopwatch.h"
#include "core/network/MPIPAddress.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "supplies/consumables/MPSuppliesInfoViewController.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

namespace supplies_screen_bench {

constexpr int kRounds = 20;

// libcurl counts a write callback's return value as the bytes consumed and fails the transfer when
// it differs from what was delivered, so the full size must be returned. Without a callback the
// body would go to stdout, among the printed figures.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Each call makes a fresh easy handle, so no connection is reused from an earlier round. Set-up
// and clean-up stay outside the stopwatch; a failed transfer gives -1, which no real time can
// equal.
double curlSeconds(const std::string& url)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    benchsupport::Stopwatch stopwatch;
    CURLcode result = curl_easy_perform(easy);
    double seconds = stopwatch.elapsed().seconds;
    curl_easy_cleanup(easy);
    return result == CURLE_OK ? seconds : -1;
}

platform::NetworkConnectivity onWiFi()
{
    platform::InterfaceAddress entry;
    entry.interfaceName = "wlan0";
    entry.address = MPIPAddress::addressWithString(std::string_view("192.168.1.20"), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view("255.255.255.0"), 0)->data();
    entry.isUp = true;
    return platform::NetworkConnectivity { { entry }, true };
}

} // namespace supplies_screen_bench

int main()
{
    using namespace supplies_screen_bench;
    // The process id in the name keeps runs at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("bench-supplies-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    testsupport::PrinterSimulator printer({ {}, "127.0.0.1", 0, false });
    if (!printer.start())
        return 1;
    // The port is taken from the simulator once it has started, and set before any screen is made.
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    auto device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("Virtual_EXAMPLE0000001"));
    device->setIPAddresses({ MPIPAddress::addressWithString(std::string_view("127.0.0.1"), 0) });
    // The screen's factory takes no device, so the current one must be set before the first round.
    MPDevicesManager::defaultManager()->setCurrentDevice(device);

    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    // The empty controller at the bottom of the stack is what each round pops back to.
    auto navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Laying out once here keeps the window's first layout out of round one's time.
    window->layoutIfNeeded();
    auto loop = platform::RunLoop::current();

    // Larger than any real round, so the first result always replaces it.
    double screenBest = 1e9;
    double curlBest = 1e9;
    const std::string url = printer.baseURL() + "/DevMgmt/ConsumableConfigDyn.xml";
    for (int round = 0; round < kRounds; ++round) {
        // A new screen every round, made before the stopwatch starts: its construction is not in
        // the figure, the push is.
        auto screen = MPSuppliesInfoViewController::suppliesInfoViewController();
        benchsupport::Stopwatch stopwatch;
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        const auto deadline = platform::Date::now().addingTimeInterval(30);
        // The merrow controller's presence is the sign that the screen has filled. The run loop is
        // turned in slices of at most 10 ms, so that the condition and the 30 s deadline are
        // checked again between them.
        while (!screen->merrowViewController() && platform::Date::now() < deadline)
            loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.01));
        window->layoutIfNeeded();
        const double seconds = stopwatch.elapsed().seconds;
        // The loop also ends at the deadline, so the reason it ended is checked before the time
        // counts.
        if (!screen->merrowViewController()) {
            std::fprintf(stderr, "the screen never filled\n");
            return 1;
        }
        screenBest = std::min(screenBest, seconds);
        // Done after the time is taken, so that every push starts from the same stack.
        navigation->popToRootViewController(false);
        window->layoutIfNeeded();
        const double get = curlSeconds(url);
        if (get < 0) {
            std::fprintf(stderr, "the GET failed\n");
            return 1;
        }
        curlBest = std::min(curlBest, get);
    }
    std::printf("Supplies screen from appearing to drawn, against a bare libcurl GET of ConsumableConfigDyn (best of %d)\n", kRounds);
    std::printf("%-40s %10.3f ms\n", "supplies screen, appearing to drawn", screenBest * 1e3);
    std::printf("%-40s %10.3f ms\n", "libcurl GET of the same document", curlBest * 1e3);
    // A best screen time of 50 ms against a best GET of 2 ms prints 25.0.
    std::printf("ratio: %.1f\n", screenBest / curlBest);
    // The process-wide settings are undone while the simulator still runs, and the container lets
    // go of the folder before it is deleted.
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    window->setHidden(true);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    printer.stop();
    platform::Container::setRoot("");
    std::filesystem::remove_all(root);
    return 0;
}
