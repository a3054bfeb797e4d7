// The wireless set-up's connection series (station profile written, the
// adapter checked until associated, the addresses read until the home
// address shows) run by the wizard against the simulated set-up printer,
// under a held test clock, so its 3-second checks pass at once: what is
// measured is the client's own work and the requests. The reference, in
// the same run, is bare libcurl sending the same requests (method, path,
// header lines, body, as the simulator logged them) one after another on one kept-alive
// connection, each series against a fresh set-up printer in the same state
// as the wizard's, so both sides get the same answers and the simulator
// (in this process) does the same work for both. Prints the time per
// series, the requests per series and the ratio (goal: within 1.5x).

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "setup/wireless/MPWirelessSetupWizard.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/resources/MPStringValue.h"

using testsupport::PrinterSimulator;
using testsupport::WirelessSetupPrinter;

namespace {

using benchsupport::median;
using benchsupport::Stopwatch;
using benchsupport::Timing;

constexpr int kSeries = 50;
constexpr int kRounds = 7;

class Ending : public MPWirelessSetupWizardDelegate {
public:
    void wirelessSetupWizardDidConnectDevice(MPWirelessSetupWizard&, const std::string&, const std::optional<std::string>&) override { ended = true; }
    void wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard&, const platform::Error&) override
    {
        ended = true;
        failed = true;
    }
    bool ended { false };
    bool failed { false };
};

std::shared_ptr<MPNetworkInfo> homeNet()
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setSSID(MPStringValue::initWithValue(WirelessSetupPrinter::hexadecimal("HomeNet"), nullptr));
    record->setEncryptionType(MPEncryptionTypeWPA2);
    record->setAuthenticationMode("WPA_PSK");
    record->setPassPhrase(MPStringValue::initWithValue(WirelessSetupPrinter::hexadecimal("correct horse battery"), nullptr));
    return record;
}

// The set-up printer each series starts from, on both sides.
WirelessSetupPrinter::Options printerOptions()
{
    WirelessSetupPrinter::Options options;
    options.networks = { { "HomeNet", "WPA2", "correct horse battery", 4 } };
    options.adapterStartsOn = true;
    return options;
}

// `series` connection series, each by a fresh wizard (its manifest fetched
// anew), with the held clock moved on whenever a check waits.
Timing wizardSeconds(PrinterSimulator& simulator, const std::shared_ptr<MPDevice>& device, int series, int& failures)
{
    platform::testing::ManualClock clock(platform::Date(1000), platform::testing::ManualClock::Mode::Held);
    auto loop = platform::RunLoop::current();
    Stopwatch stopwatch;
    for (int i = 0; i < series; ++i) {
        WirelessSetupPrinter printer(simulator, printerOptions());
        auto ending = std::make_shared<Ending>();
        auto wizard = MPWirelessSetupWizard::wirelessSetupWizardForDevice(device);
        wizard->setDelegate(ending);
        wizard->connectToNetwork(homeNet());
        while (!ending->ended) {
            // A check waiting besides the series' time-out: nothing is on
            // its way, so the clock moves on to it.
            if (clock.pendingDelayedPerforms() > 1)
                clock.runNextDelayedPerform();
            loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(1));
        }
        failures += ending->failed;
        wizard->invalidate();
        while (clock.runNextDelayedPerform()) { }
    }
    return stopwatch.elapsed();
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The logged requests again, one after another on one connection, each
// series against a fresh set-up printer as the wizard's is. Answers other
// than 200 count as failures.
Timing curlSeconds(PrinterSimulator& simulator, const std::vector<PrinterSimulator::Request>& requests, int series, int& failures)
{
    const std::string base = simulator.baseURL();
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    // The header lines the wizard's client sent with each request: every
    // encoding libcurl decodes offered, and the XML type where it was given.
    auto has = [](const PrinterSimulator::Request& request, const char* name) { return request.headers.count(name) > 0; };
    Stopwatch stopwatch;
    for (int i = 0; i < series; ++i) {
        WirelessSetupPrinter printer(simulator, printerOptions());
        for (const auto& request : requests) {
            curl_easy_setopt(easy, CURLOPT_URL, (base + request.path).c_str());
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, has(request, "accept-encoding") ? "" : nullptr);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, has(request, "content-type") ? headers : nullptr);
            if (request.method == "PUT") {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
            } else {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            }
            long status = 0;
            if (curl_easy_perform(easy) != CURLE_OK || curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK
                || status != 200)
                ++failures;
        }
    }
    Timing timing = stopwatch.elapsed();
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return timing;
}

} // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto root = std::filesystem::temp_directory_path() / ("bench-wireless-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("VQ-Setup-Bench"));

    PrinterSimulator simulator({ {}, "127.0.0.1", 0, false });
    if (!simulator.start())
        return 1;
    MPTOVARequestProcessor::setHTTPPortForTesting(simulator.port());
    auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.0.1", 0) });

    // Warm up, and learn the requests of one series.
    int failures = 0;
    wizardSeconds(simulator, device, 2, failures);
    simulator.resetLog();
    wizardSeconds(simulator, device, 1, failures);
    const auto requests = simulator.requests();
    curlSeconds(simulator, requests, 2, failures);

    // STEWARD_BENCH_SIDE=ours or =reference measures one side only, and
    // =warmup neither, for instruction counts of the whole process
    // (callgrind, perf stat): a side's count less the warm-up's, divided
    // by kRounds x kSeries, is its count per series.
    const char* sideSetting = std::getenv("STEWARD_BENCH_SIDE");
    const std::string side = sideSetting ? sideSetting : "";
    const bool measureOurs = side.empty() || side == "ours";
    const bool measureReference = side.empty() || side == "reference";

    // The sides take turns round by round, so that a busy stretch of the
    // machine falls on both alike; the median round decides.
    std::vector<double> curlTimes, curlCPU, wizardTimes, wizardCPU, ratios;
    std::size_t curlConnections = 0, wizardConnections = 0;
    for (int round = 0; round < kRounds; ++round) {
        Timing curl, wizard;
        auto before = simulator.acceptedConnections();
        if (measureReference) {
            curl = curlSeconds(simulator, requests, kSeries, failures);
            curlTimes.push_back(curl.seconds);
            curlCPU.push_back(curl.cpuSeconds);
        }
        curlConnections = simulator.acceptedConnections() - before;
        before = simulator.acceptedConnections();
        if (measureOurs) {
            wizard = wizardSeconds(simulator, device, kSeries, failures);
            wizardTimes.push_back(wizard.seconds);
            wizardCPU.push_back(wizard.cpuSeconds);
        }
        wizardConnections = simulator.acceptedConnections() - before;
        if (measureOurs && measureReference)
            ratios.push_back(wizard.seconds / curl.seconds);
    }
    const Timing curl { median(curlTimes), median(curlCPU) };
    const Timing wizard { median(wizardTimes), median(wizardCPU) };
    if (failures)
        std::fprintf(stderr, "%d failures\n", failures);
    std::printf("Connection series, %d rounds of %d series of %zu requests each (median round)\n", kRounds, kSeries, requests.size());
    std::printf("  libcurl, same requests  %8.3f ms per series  %7.3f ms processor per series\n", curl.seconds / kSeries * 1e3,
        curl.cpuSeconds / kSeries * 1e3);
    std::printf("  wizard, test clock      %8.3f ms per series  %7.3f ms processor per series\n", wizard.seconds / kSeries * 1e3,
        wizard.cpuSeconds / kSeries * 1e3);
    std::printf("  time ratio %.2fx (goal: within 1.5x); processor time ratio %.2fx\n", wizard.seconds / curl.seconds,
        wizard.cpuSeconds / curl.cpuSeconds);
    if (!ratios.empty())
        std::printf("  time ratio of a round %.2f-%.2fx\n", *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()));
    // The simulator runs in this process, a thread per connection: its
    // share of the processor time grows with the connections opened.
    std::printf("  connections per round: libcurl %zu, wizard %zu\n", curlConnections, wizardConnections);

    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::Container::setRoot("");
    std::filesystem::remove_all(root);
    curl_global_cleanup();
    return failures ? 1 : 0;
}
