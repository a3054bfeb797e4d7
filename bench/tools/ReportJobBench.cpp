// A printer report from Print to its job request reaching the printer: a
// report job started on the main thread's run loop (a new data-model
// provider; discovery tree and internal print capability read past the
// answer cache; the job request posted) until the simulator has logged the
// POST. The reference, in the same run, is libcurl sending the requests the
// job sends (the printer's tree and manifest are kept by the data-model
// client after the first report: the capability, then the POST) one after
// another on one kept-alive connection, with the same header lines, so the
// bytes on the wire are the same; the requests per report of both sides
// are printed. Rounds of 200 reports, the two sides taking turns
// round by round (a busy stretch of the machine falls on both alike);
// prints the median round's time per report, the rounds' range and the
// ratio (goal: within 1.5x). STEWARD_BENCH_SIDE=ours or =reference times
// one side only, and =warmup neither, for instruction counts of the whole
// process (callgrind, perf stat): a side's count less the warm-up's,
// divided by kRounds x kReports, is its count per report.
#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

using testsupport::PrinterSimulator;

namespace {

constexpr int kReports = 200;
constexpr int kRounds = 9;
constexpr const char* kJobs = "/InternalPrint/Jobs";

using benchsupport::median;
using benchsupport::Stopwatch;
using benchsupport::Timing;

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

Timing curlSeconds(PrinterSimulator& printer, int reports)
{
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipdyn:InternalPrintDyn xmlns:ipdyn=\"http://schemas.steward.example"
                             "/schemas/imaging/con/tova/internalprintdyn/2008/03/21\"><ipdyn:JobType>demoPage</ipdyn:JobType>"
                             "</ipdyn:InternalPrintDyn>";
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    // The request bytes the job's client sends, header for header: every
    // encoding libcurl decodes offered, and the XML type on both requests.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    Stopwatch stopwatch;
    for (int i = 0; i < reports; ++i) {
        // What the job sends once the printer's tree and manifest are known:
        // the capability, read afresh, then the request.
        for (const char* path : { "/InternalPrint/InternalPrintCap.xml" }) {
            std::string url = printer.baseURL() + path;
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_perform(easy);
        }
        std::string url = printer.baseURL() + kJobs;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_perform(easy);
    }
    Timing timing = stopwatch.elapsed();
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return timing;
}

// `counting`: the log keeps every report's requests, to be counted.
Timing reportSeconds(PrinterSimulator& printer, const std::shared_ptr<MPDevice>& device, int reports, bool counting = false)
{
    Stopwatch stopwatch;
    for (int i = 0; i < reports; ++i) {
        // The log holds this report's requests only: the wait below looks
        // through it after every event, under the lock the simulator takes
        // to log each request, and a log of every earlier report would make
        // that look cost more with each report.
        const std::size_t before = counting ? printer.requestCount(kJobs) : 0;
        if (!counting)
            printer.resetLog();
        auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
        job->startJobOnDevice(device);
        if (!platform::testing::spinUntil([&] { return printer.requestCount(kJobs) > before; }, 30))
            std::fprintf(stderr, "a job request never came\n");
        // A job the printer took without a job to follow has ended; only
        // one still running is cancelled (a cancel of an ended job would
        // just hold it for its delayed notice).
        if (!job->isCompleted())
            job->cancel();
    }
    return stopwatch.elapsed();
}

} // namespace

int main()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto root = std::filesystem::temp_directory_path() / ("bench-tools-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    PrinterSimulator printer(PrinterSimulator::Options { {}, "127.0.0.1", 0, false });
    if (!printer.start())
        return 1;
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    // Completed at once: nothing keeps polling.
    PrinterSimulator::JobScript done;
    done.withoutLocation = true;
    printer.scriptJobs(kJobs, done);
    auto device = MPDevice::initWithModelName("Example Inkline 3", "Bench", "SN-BENCH");
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.0.1", 0) });

    reportSeconds(printer, device, 5);
    curlSeconds(printer, 5);
    printer.resetLog();
    reportSeconds(printer, device, 10, true);
    const double jobRequests = double(printer.requestCount()) / 10;
    printer.resetLog();
    curlSeconds(printer, 10);
    const double curlRequests = double(printer.requestCount()) / 10;
    const char* sideSetting = std::getenv("STEWARD_BENCH_SIDE");
    const std::string side = sideSetting ? sideSetting : "";
    const bool measureOurs = side.empty() || side == "ours";
    const bool measureReference = side.empty() || side == "reference";
    // glibc hands the top of the heap back whenever a round's frees leave
    // it empty, and the next round faults it in again; which side pays
    // depends on where the last live block lies. Keep the heap, as a
    // running application does (both sides alike).
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
    std::vector<double> curlSeconds_, curlCPU, reportSeconds_, reportCPU, ratios;
    for (int round = 0; round < kRounds; ++round) {
        Timing curl, reports;
        if (measureReference) {
            curl = curlSeconds(printer, kReports);
            curlSeconds_.push_back(curl.seconds);
            curlCPU.push_back(curl.cpuSeconds);
        }
        if (measureOurs) {
            reports = reportSeconds(printer, device, kReports);
            reportSeconds_.push_back(reports.seconds);
            reportCPU.push_back(reports.cpuSeconds);
        }
        if (measureOurs && measureReference)
            ratios.push_back(reports.seconds / curl.seconds);
        if (std::getenv("STEWARD_BENCH_ROUNDS"))
            std::fprintf(stderr, "round %d: libcurl %.3f s, report job %.3f s\n", round, curl.seconds, reports.seconds);
    }
    auto perReport = [](double seconds) { return seconds / kReports * 1000; };
    const double curlMs = perReport(median(curlSeconds_));
    const double reportMs = perReport(median(reportSeconds_));
    std::printf("Print to the job request reaching the printer, %d rounds of %d reports (median round)\n", kRounds, kReports);
    std::printf("  libcurl, same requests  %7.3f ms per report  %6.3f ms processor\n", curlMs, perReport(median(curlCPU)));
    std::printf("  report job              %7.3f ms per report  %6.3f ms processor\n", reportMs, perReport(median(reportCPU)));
    std::printf("  requests per report: job %.1f, libcurl %.1f\n", jobRequests, curlRequests);
    if (measureOurs && measureReference) {
        std::printf("  time ratio %.2fx (goal: within 1.5x); processor time ratio %.2fx\n", reportMs / curlMs,
            median(reportCPU) / median(curlCPU));
        std::printf("  time ratio of a round %.2f-%.2fx\n", *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()));
    }

    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    printer.stop();
    platform::Container::setRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    curl_global_cleanup();
    return 0;
}
