// One 50 MB page from an eSCL scanner (the printer simulator) to its page
// file: a whole scan job through the eSCL scan service (status, job
// creation, the NextDocument transfer) with the bytes written to the page
// file as they arrive, until the page is complete on disk. The reference,
// in the same run, is the curl program fetching the same NextDocument URL
// from the same simulator to a file. Prints the time of each side (best of
// two rounds), megabytes per second and the ratio (goal: within 1.2x).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "bench/support/Stopwatch.h"
#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanInterface.h"
#include "scanning/MPScanner.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanPageRecorder.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

using testsupport::PrinterSimulator;

namespace escl_page_bench {

constexpr std::size_t kPageBytes = 50u << 20;

// JPEG markers around incompressible bytes: the size of a large scan.
std::string pageBody()
{
    std::string body(kPageBytes, '\0');
    std::mt19937 random(7);
    for (auto& byte : body)
        byte = char(random() & 0xFF);
    body[0] = char(0xFF), body[1] = char(0xD8);
    body[kPageBytes - 2] = char(0xFF), body[kPageBytes - 1] = char(0xD9);
    return body;
}

void queueJob(PrinterSimulator& printer, const std::string& body, unsigned job)
{
    const std::string jobPath = "/eSCL/ScanJobs/" + std::to_string(job);
    PrinterSimulator::ScriptedAnswer created;
    created.status = 201;
    created.headers = { { "Location", jobPath } };
    created.thenDocuments = { { jobPath, "<job/>" },
        { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Processing", "", jobPath, "Processing") } };
    printer.queueAnswers(scanning_testing::kESCLJobsPath, { created });
    PrinterSimulator::ScriptedAnswer page;
    page.body = body;
    page.contentType = "image/jpeg";
    page.thenDocuments = { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", jobPath, "Completed") } };
    printer.queueAnswers(jobPath + "/NextDocument", { page });
}

int run()
{
    std::string root = std::filesystem::temp_directory_path() / ("bench-escl-page-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root);
    PrinterSimulator printer({ {}, "127.0.0.8", 0, false });
    if (!printer.start())
        return 1;
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    MPScanJob::setTimeScaleForTesting(0.01);
    scanning_testing::installESCLPrinter(printer);

    auto traits = std::make_shared<MPMutableDeviceTraits>();
    traits->addDeviceTrait(kMPESCLScanDeviceTrait);
    auto interface = std::make_shared<MPScanInterface>();
    interface->applyRawService(devices_testing::FakeRawService::make("SN-BENCH", "bench-printer", { printer.address() }), traits);
    if (!platform::testing::spinUntil([&] { return interface->scanner() && interface->scanner()->isAvailable(); }, 60)) {
        std::fprintf(stderr, "no scanner\n");
        return 1;
    }
    auto scanner = interface->scanner();
    const std::string body = pageBody();

    benchsupport::Timing oursTime[2], curlTime[2];
    unsigned job = 1;
    for (int round = 0; round < 2; ++round, ++job) {
        queueJob(printer, body, job);
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scanner);
        info->setInputSourceType("Platen");
        auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
        scanner->addDelegate(recorder);
        benchsupport::Stopwatch stopwatch;
        if (!scanner->startJobWithScanInfo(info)
            || !platform::testing::spinUntil([&] { return !recorder->pages.empty() && recorder->pages[0]->isSynchronized(); }, 300)) {
            std::fprintf(stderr, "the scan did not finish\n");
            return 1;
        }
        oursTime[round] = stopwatch.elapsed();
        std::size_t written = recorder->pages[0]->scannedDataLength();
        platform::testing::spinUntil([&] { return recorder->ended(); }, 60);
        scanner->removeDelegate(recorder.get());
        if (written != kPageBytes) {
            std::fprintf(stderr, "the page file has %zu bytes\n", written);
            return 1;
        }

        // The same answer again, for curl.
        const std::string nextDocument = "/eSCL/ScanJobs/" + std::to_string(job) + "/NextDocument";
        PrinterSimulator::ScriptedAnswer again;
        again.body = body;
        again.contentType = "image/jpeg";
        printer.queueAnswers(nextDocument, { again });
        const std::string file = root + "/curl.jpeg";
        benchsupport::Stopwatch curlWatch;
        std::string command = "curl -s -f -o '" + file + "' '" + printer.baseURL() + nextDocument + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlTime[round] = curlWatch.elapsed();
        std::filesystem::remove(file);
    }
    auto ours = benchsupport::best(oursTime[0], oursTime[1]);
    auto theirs = benchsupport::best(curlTime[0], curlTime[1]);
    const double megabytes = double(kPageBytes) / (1 << 20);
    std::printf("one page of %.0f MiB from NextDocument to a file\n", megabytes);
    std::printf("%-36s %10s %10s\n", "", "seconds", "MiB/s");
    std::printf("%-36s %10.3f %10.1f\n", "eSCL scan job to the page file", ours.seconds, megabytes / ours.seconds);
    std::printf("%-36s %10.3f %10.1f\n", "curl to a file (reference)", theirs.seconds, megabytes / theirs.seconds);
    std::printf("ratio (ours / curl): %.2fx (goal within 1.2x)\n", ours.seconds / theirs.seconds);
    MPScanJob::setTimeScaleForTesting(1);
    printer.stop();
    std::filesystem::remove_all(root);
    return 0;
}

} // namespace escl_page_bench

int main()
{
    return escl_page_bench::run();
}
