// 1,000 status requests (ProductStatusDyn, past the answer cache) through a
// provider on this thread, the scheduler's data-model thread and the
// request processors to the printer simulator: first to one printer, then
// spread over ten printers (10 loopback addresses). The reference, in the
// same run, is libcurl fetching the same document from the same simulators
// (the same request bytes: header lines as the processors send them)
// with one connection per printer and one request in flight per printer,
// as the processors do. Prints requests per second, the mean time per
// request, the time the scheduler adds to each request and the ratio; and
// the processor time per request of the whole process (the simulators'
// share is the same on both sides), which a busy machine disturbs far less
// than the elapsed time. Each figure is the median of interleaved rounds,
// printed with the rounds' range.
#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/testing/TOVATestResources.h"

using testsupport::PrinterSimulator;

namespace {

constexpr int kRequests = 1000;
constexpr int kRounds = 15;
constexpr const char* kStatusPath = "/DevMgmt/ProductStatusDyn.xml";

using benchsupport::Stopwatch;
using benchsupport::Timing;

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// libcurl: one easy handle per printer in one multi handle; each handle
// fetches its share one request after another on its kept-alive connection.
Timing curlSeconds(const std::vector<std::string>& urls, int perPrinter)
{
    CURLM* multi = curl_multi_init();
    curl_slist* xmlType = curl_slist_append(nullptr, "Content-Type: text/xml");
    std::vector<CURL*> handles;
    std::vector<int> left(urls.size(), perPrinter);
    for (const auto& url : urls) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        // The request bytes the processors send, header for header.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, xmlType);
        handles.push_back(easy);
    }
    Stopwatch stopwatch;
    for (auto* easy : handles)
        curl_multi_add_handle(multi, easy);
    int running = 1;
    int failures = 0;
    while (running) {
        curl_multi_perform(multi, &running);
        int queued;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            if (message->data.result != CURLE_OK)
                ++failures;
            std::size_t index = std::size_t(std::find(handles.begin(), handles.end(), message->easy_handle) - handles.begin());
            curl_multi_remove_handle(multi, message->easy_handle);
            if (--left[index] > 0) {
                curl_multi_add_handle(multi, message->easy_handle);
                running = 1;
            }
        }
        if (running)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    Timing timing = stopwatch.elapsed();
    for (auto* easy : handles)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(xmlType);
    if (failures)
        std::fprintf(stderr, "libcurl: %d failures\n", failures);
    return timing;
}

// The same through providers (one per printer), all scheduled at once.
Timing schedulerSeconds(const std::vector<std::string>& addresses, int perPrinter)
{
    int answered = 0;
    int failures = 0;
    std::vector<std::shared_ptr<MPTOVAProvider>> providers;
    for (const auto& address : addresses)
        providers.push_back(MPTOVAProvider::TOVAProviderForDeviceURIs({ MPIPAddress::addressWithString(address, 9100) }));
    auto done = [&](const platform::Value&, const std::optional<platform::Error>& error) {
        ++answered;
        if (error)
            ++failures;
    };
    Stopwatch stopwatch;
    for (int i = 0; i < perPrinter; ++i) {
        for (const auto& provider : providers) {
            auto request = MPTOVARequest::requestToRetrieveObjectOfClass(tovatest::TOVATestProductStatus::staticClass());
            request->setShouldBypassObjectCache(true);
            provider->scheduleRequest(request, done);
        }
    }
    auto loop = platform::RunLoop::current();
    int total = perPrinter * int(addresses.size());
    while (answered < total)
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(1));
    Timing timing = stopwatch.elapsed();
    if (failures)
        std::fprintf(stderr, "scheduler: %d failures\n", failures);
    return timing;
}

// The median round of each figure, and the rounds' least and greatest.
struct Rounds {
    std::vector<Timing> timings;
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    std::vector<double> of(double Timing::*field) const
    {
        std::vector<double> values;
        for (const auto& timing : timings)
            values.push_back(timing.*field);
        return values;
    }
    Timing middle() const { return { median(of(&Timing::seconds)), median(of(&Timing::cpuSeconds)) }; }
    double least() const
    {
        auto values = of(&Timing::seconds);
        return *std::min_element(values.begin(), values.end());
    }
    double greatest() const
    {
        auto values = of(&Timing::seconds);
        return *std::max_element(values.begin(), values.end());
    }
};

void report(const char* title, const Rounds& curlRounds, const Rounds& schedulerRounds, int printers)
{
    Timing curl = curlRounds.middle();
    Timing scheduler = schedulerRounds.middle();
    int perPrinter = kRequests / printers;
    // Each printer works through its share one request at a time.
    double curlLatency = curl.seconds / perPrinter * 1e3;
    double schedulerLatency = scheduler.seconds / perPrinter * 1e3;
    double curlCPU = curl.cpuSeconds / kRequests * 1e3;
    double schedulerCPU = scheduler.cpuSeconds / kRequests * 1e3;
    std::printf("%s\n", title);
    std::printf("  libcurl GET      %8.0f requests/s  %7.3f ms per request  %6.3f ms processor per request\n",
        kRequests / curl.seconds, curlLatency, curlCPU);
    std::printf("  TOVA scheduler   %8.0f requests/s  %7.3f ms per request  %6.3f ms processor per request\n",
        kRequests / scheduler.seconds, schedulerLatency, schedulerCPU);
    std::printf("  added latency    %7.3f ms per request; time ratio %.2fx (goal: within 1.5x)\n",
        schedulerLatency - curlLatency, scheduler.seconds / curl.seconds);
    std::printf("  added processor  %7.3f ms per request; processor time ratio %.2fx\n",
        schedulerCPU - curlCPU, scheduler.cpuSeconds / curl.cpuSeconds);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < curlRounds.timings.size() && i < schedulerRounds.timings.size(); ++i)
        ratios.push_back(schedulerRounds.timings[i].seconds / curlRounds.timings[i].seconds);
    std::printf("  rounds           libcurl %.3f-%.3f s, TOVA %.3f-%.3f s; time ratio of a round %.2f-%.2fx\n",
        curlRounds.least(), curlRounds.greatest(), schedulerRounds.least(), schedulerRounds.greatest(),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

} // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto root = std::filesystem::temp_directory_path() / ("bench-tova-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Bench"));

    std::vector<std::unique_ptr<PrinterSimulator>> printers;
    std::vector<std::string> addresses;
    unsigned port = 0;
    for (int i = 1; i <= 10; ++i) {
        std::string address = "127.0.0." + std::to_string(i);
        auto printer = std::make_unique<PrinterSimulator>(PrinterSimulator::Options { {}, address, port, false });
        if (!printer->start())
            return 1;
        port = printer->port();
        addresses.push_back(address);
        printers.push_back(std::move(printer));
    }
    MPTOVARequestProcessor::setHTTPPortForTesting(port);
    std::vector<std::string> urls;
    for (const auto& printer : printers)
        urls.push_back(printer->baseURL() + kStatusPath);

    // glibc hands the top of the heap back whenever a round's frees leave
    // it empty, and the next round faults it in again; which side pays
    // depends on where the last live block happens to lie, not on the code
    // measured. Keep the heap, as a running application does.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);

    // Warm up, untimed: trees fetched, connections open, code and heap warm.
    std::vector<std::string> one { addresses.front() };
    std::vector<std::string> oneURL { urls.front() };
    for (int round = 0; round < 2; ++round) {
        (void)curlSeconds(oneURL, kRequests / 4);
        (void)schedulerSeconds(one, kRequests / 4);
        (void)curlSeconds(urls, kRequests / 40);
        (void)schedulerSeconds(addresses, kRequests / 40);
    }

    // The two sides take turns round by round, so that a busy stretch of
    // the machine falls on both alike; the median round decides the ratio.
    Rounds curlOne, schedulerOne, curlTen, schedulerTen;
    for (int round = 0; round < kRounds; ++round) {
        curlOne.timings.push_back(curlSeconds(oneURL, kRequests));
        schedulerOne.timings.push_back(schedulerSeconds(one, kRequests));
        curlTen.timings.push_back(curlSeconds(urls, kRequests / 10));
        schedulerTen.timings.push_back(schedulerSeconds(addresses, kRequests / 10));
    }
    // The answer decides much of the data-model side's cost (its decode
    // grows with the elements), little of libcurl's: figures from runs
    // with different answers do not compare.
    std::string answer = printers.front()->document(kStatusPath).value_or("");
    std::size_t elements = 0;
    for (std::size_t at = answer.find('<'); at != std::string::npos; at = answer.find('<', at + 1))
        if (at + 1 < answer.size() && answer[at + 1] != '/' && answer[at + 1] != '?' && answer[at + 1] != '!')
            ++elements;
    std::printf("status answer: %s, %zu bytes, %zu elements\n", kStatusPath, answer.size(), elements);
    report("One printer, 1,000 status requests (median of 15 rounds)", curlOne, schedulerOne, 1);
    report("Ten printers, 100 status requests each (median of 15 rounds)", curlTen, schedulerTen, 10);
    std::size_t connections = 0;
    for (const auto& printer : printers)
        connections += printer->acceptedConnections();
    std::printf("connections accepted by the simulators: %zu\n", connections);

    // The data-model thread may still be writing its caches under the
    // container: let it finish before the folder goes.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    printers.clear();
    platform::Container::setRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    curl_global_cleanup();
    return 0;
}
