// The onboarding step's printer side against the printer simulator, each
// beside bare libcurl sending the same requests (method, path and body as
// the simulator logged them for one run of ours) one after another on one
// kept-alive connection from the main thread, in the same run:
// - the printer facts: the device-info command's nine reads (with what the
//   data-model client reads to locate them), from executing it to its
//   completion;
// - 100 runs of the web-services enable operation (firmware check, then a
//   printer already registered) and 100 of the usage-data operation reading
//   the consent source, each on its own thread, under the test clock, from
//   start to its block's result reaching the main thread.
// Rounds alternate the two sides; prints the median round's time per run,
// the requests per run of both sides and the ratio (goal for the facts:
// within 1.5x).
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "setup/onboarding/MPOwnThreadOperation.h"
#include "setup/onboarding/MPTOVAULMDeviceInterface.h"
#include "setup/onboarding/MPUsageDataCollectionOperation.h"
#include "setup/onboarding/MPWebServiceEnableOperation.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

using testsupport::PrinterSimulator;

namespace {

constexpr int kRounds = 7;
constexpr int kFactsRuns = 50;
constexpr int kOperationRuns = 100;

using benchsupport::median;
using benchsupport::Stopwatch;
using benchsupport::Timing;

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Sends the logged requests again, `runs` times.
Timing curlSeconds(PrinterSimulator& printer, const std::vector<PrinterSimulator::Request>& requests, int runs)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    Stopwatch stopwatch;
    for (int run = 0; run < runs; ++run) {
        for (const auto& request : requests) {
            std::string url = printer.baseURL() + request.path;
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            if (request.method == "GET") {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            } else {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            }
            curl_easy_perform(easy);
        }
    }
    Timing timing = stopwatch.elapsed();
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return timing;
}

std::vector<std::shared_ptr<MPIPAddress>> addresses()
{
    return { MPIPAddress::addressWithString("127.0.0.1", 0) };
}

void facts()
{
    auto deviceInterface = MPTOVAULMDeviceInterface::initWithDeviceURIs(addresses());
    auto command = deviceInterface->provideRetrieveDeviceInfoCommand();
    bool done = false;
    command->executeWithCompletion([&](const std::optional<platform::Error>&) { done = true; });
    if (!platform::testing::spinUntil([&] { return done; }, 30))
        std::fprintf(stderr, "the facts never came\n");
}

template <class Operation>
void runOperation(const std::shared_ptr<Operation>& operation)
{
    // The blocks hand the result to the main thread, as the set-up does.
    std::atomic<bool> done { false };
    auto report = [&done] { platform::RunLoop::main()->perform([&done] { done = true; }); };
    operation->setFailureBlock([report](const platform::Error&) { report(); });
    if constexpr (std::is_same_v<Operation, MPWebServiceEnableOperation>)
        operation->setSuccessBlock([report](const std::string&) { report(); });
    else
        operation->setSuccessBlock([report](int) { report(); });
    operation->start();
    if (!platform::testing::spinUntil([&] { return done.load() && operation->isFinished(); }, 30))
        std::fprintf(stderr, "an operation never ended\n");
}

void enableWebServices(PrinterSimulator& printer)
{
    runOperation(MPWebServiceEnableOperation::initWithDeviceURIs(addresses()));
    (void)printer;
}

void readConsentSource(const std::shared_ptr<MPDevice>& device)
{
    auto operation = MPUsageDataCollectionOperation::initWithDevice(device);
    operation->setOperationType(MPUsageDataCollectionOperationReadConsentSource);
    runOperation(operation);
}

// An operation of the same shape that does no printer work: what the
// thread, its run loop and the hand-over to the main thread cost alone.
class IdleOperation : public MPOwnThreadOperation {
public:
    IdleOperation() : MPOwnThreadOperation("bench.idle") { }
    void setSuccessBlock(std::function<void(int)> block) { m_success = std::move(block); }
    void setFailureBlock(std::function<void(const platform::Error&)>) { }

protected:
    void executeOperation() override
    {
        m_success(0);
        completeOperation();
    }

private:
    std::function<void(int)> m_success;
};

struct Side {
    std::vector<double> seconds, cpu;
};

void compare(PrinterSimulator& printer, const char* title, int runs, const std::function<void()>& ours, const char* goal)
{
    // One run of ours, logged: the reference sends the same requests.
    ours();
    printer.resetLog();
    ours();
    const auto requests = printer.requests();
    printer.resetLog();
    Side curl, mine;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        Timing reference = curlSeconds(printer, requests, runs);
        printer.resetLog();
        Stopwatch stopwatch;
        for (int i = 0; i < runs; ++i)
            ours();
        Timing timing = stopwatch.elapsed();
        printer.resetLog();
        curl.seconds.push_back(reference.seconds);
        curl.cpu.push_back(reference.cpuSeconds);
        mine.seconds.push_back(timing.seconds);
        mine.cpu.push_back(timing.cpuSeconds);
        ratios.push_back(timing.seconds / reference.seconds);
    }
    auto perRun = [&](double seconds) { return seconds / runs * 1000; };
    std::printf("%s, %d rounds of %d runs (median round)\n", title, kRounds, runs);
    std::printf("  libcurl, same requests  %7.3f ms per run  %6.3f ms processor\n", perRun(median(curl.seconds)), perRun(median(curl.cpu)));
    std::printf("  ours                    %7.3f ms per run  %6.3f ms processor\n", perRun(median(mine.seconds)), perRun(median(mine.cpu)));
    std::printf("  requests per run: %zu, both sides\n", requests.size());
    std::printf("  time ratio %.2fx%s; a round %.2f-%.2fx\n", median(mine.seconds) / median(curl.seconds), goal,
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

} // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto root = std::filesystem::temp_directory_path() / ("bench-onboarding-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    PrinterSimulator printer(PrinterSimulator::Options { {}, "127.0.0.1", 0, false });
    if (!printer.start())
        return 1;
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    printer.scriptFirmwareCheck({ 0, "notAvailable", "" });
    auto device = MPDevice::initWithModelName("Example Inkline 3", "Bench", "SN-BENCH");
    device->setIPAddresses(addresses());

    compare(printer, "Printer facts: execute to completion", kFactsRuns, facts, " (goal: within 1.5x)");
    {
        platform::testing::ManualClock clock;
        compare(printer, "Web-services enable operation under the test clock: start to its block", kOperationRuns,
            [&] { enableWebServices(printer); }, "");
        compare(printer, "Usage-data operation reading the consent source under the test clock: start to its block", kOperationRuns,
            [&] { readConsentSource(device); }, "");
        Stopwatch idle;
        for (int i = 0; i < kOperationRuns; ++i)
            runOperation(std::make_shared<IdleOperation>());
        const Timing idleTiming = idle.elapsed();
        std::printf("An operation of the same shape without printer work: %.3f ms per run, %.3f ms processor\n",
            idleTiming.seconds / kOperationRuns * 1000, idleTiming.cpuSeconds / kOperationRuns * 1000);
    }

    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    printer.stop();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::Container::setRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    curl_global_cleanup();
    return 0;
}
