// One 50 MB page from an eSCL scanner to its page file: a whole scan job
// through the eSCL scan service (status, job creation, the NextDocument
// transfer) with the bytes written to the page file as they arrive, until
// the page is complete on disk. nginx on loopback stands in front of the
// printer simulator: it serves the page itself from a static file (so the
// simulator's own speed does not cap the transfer) and passes everything
// else on to the simulator. The reference, in the same run, is the curl
// program fetching the same page from the same nginx location to a file.
// Prints the wall time of each side (best of three rounds), megabytes per
// second, processor milliseconds per MiB (this process, the simulator's
// few small answers included, against curl's) and the ratios (goal:
// within 1.2x).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "tests/support/WebServers.h"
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

// Processor seconds of the waited-for child processes so far.
double childrenCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// The job's page as nginx serves it: the job's path under /pages/, which
// still holds the simulator's job path for the status to name.
std::string pageJobPath(unsigned job) { return "/pages/eSCL/ScanJobs/" + std::to_string(job); }

void queueJob(PrinterSimulator& printer, unsigned job)
{
    const std::string jobPath = pageJobPath(job);
    PrinterSimulator::ScriptedAnswer created;
    created.status = 201;
    created.headers = { { "Location", jobPath } };
    created.thenDocuments = { { jobPath, "<job/>" },
        { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Processing", "", jobPath, "Processing") } };
    printer.queueAnswers(scanning_testing::kESCLJobsPath, { created });
}

int run()
{
    namespace fs = std::filesystem;
    std::string root = fs::temp_directory_path() / ("bench-escl-page-" + std::to_string(::getpid()));
    fs::create_directories(root);
    platform::Container::setRoot(root);
    PrinterSimulator printer({ {}, "127.0.0.8", 0, false });
    if (!printer.start())
        return 1;
    testsupport::NginxServer nginx;
    nginx.addLocations("    location /pages/ { alias " + nginx.files() + "/pages/; default_type image/jpeg; }\n"
        "    location / { proxy_pass " + printer.baseURL() + "; proxy_buffering off; }\n");
    if (!nginx.start()) {
        std::fprintf(stderr, "nginx: %s\n", nginx.reason().c_str());
        return 1;
    }
    MPTOVARequestProcessor::setHTTPPortForTesting(static_cast<unsigned>(nginx.port()));
    MPScanJob::setTimeScaleForTesting(0.01);
    scanning_testing::installESCLPrinter(printer);

    auto traits = std::make_shared<MPMutableDeviceTraits>();
    traits->addDeviceTrait(kMPESCLScanDeviceTrait);
    auto interface = std::make_shared<MPScanInterface>();
    interface->applyRawService(devices_testing::FakeRawService::make("SN-BENCH", "bench-printer", { "127.0.0.1" }), traits);
    if (!platform::testing::spinUntil([&] { return interface->scanner() && interface->scanner()->isAvailable(); }, 60)) {
        std::fprintf(stderr, "no scanner\n");
        return 1;
    }
    auto scanner = interface->scanner();
    const std::string page = root + "/page.jpeg";
    {
        const std::string body = pageBody();
        std::ofstream out(page, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!out.good()) {
            std::fprintf(stderr, "could not write the page\n");
            return 1;
        }
    }

    constexpr int kRounds = 3;
    benchsupport::Timing oursTime[kRounds], curlTime[kRounds];
    unsigned job = 1;
    for (int round = 0; round < kRounds; ++round, ++job) {
        // The job's page for nginx to serve once: it is taken away as soon
        // as the transfer has begun, so that the job's next NextDocument
        // finds none and the job ends.
        const std::string served = nginx.files() + pageJobPath(job) + "/NextDocument";
        fs::create_directories(fs::path(served).parent_path());
        fs::copy_file(page, served, fs::copy_options::overwrite_existing);
        queueJob(printer, job);
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scanner);
        info->setInputSourceType("Platen");
        auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
        scanner->addDelegate(recorder);
        benchsupport::Stopwatch stopwatch;
        if (!scanner->startJobWithScanInfo(info) || !platform::testing::spinUntil([&] { return !recorder->pages.empty(); }, 300)) {
            std::fprintf(stderr, "the scan did not start\n");
            return 1;
        }
        fs::remove(served);
        printer.setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", pageJobPath(job), "Completed"));
        if (!platform::testing::spinUntil([&] { return recorder->pages[0]->isSynchronized(); }, 300)) {
            std::fprintf(stderr, "the scan did not finish\n");
            return 1;
        }
        oursTime[round] = stopwatch.elapsed();
        std::size_t written = recorder->pages[0]->scannedDataLength();
        platform::testing::spinUntil([&] { return recorder->ended(); }, 60);
        scanner->removeDelegate(recorder.get());
        if (written != kPageBytes || recorder->pages.size() != 1) {
            std::fprintf(stderr, "%zu pages; the first has %zu bytes\n", recorder->pages.size(), written);
            return 1;
        }

        // The same page from the same location, for curl.
        fs::copy_file(page, served, fs::copy_options::overwrite_existing);
        const std::string file = root + "/curl.jpeg";
        const double childrenBefore = childrenCPUSeconds();
        benchsupport::Stopwatch curlWatch;
        std::string command = "curl -s -f -o '" + file + "' '" + nginx.url(pageJobPath(job) + "/NextDocument") + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlTime[round] = { curlWatch.elapsed().seconds, childrenCPUSeconds() - childrenBefore };
        if (fs::file_size(file) != kPageBytes) {
            std::fprintf(stderr, "curl wrote %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(file)));
            return 1;
        }
        fs::remove(file);
        fs::remove(served);
    }
    benchsupport::Timing ours = oursTime[0], theirs = curlTime[0];
    for (int round = 1; round < kRounds; ++round) {
        ours = benchsupport::best(ours, oursTime[round]);
        theirs = benchsupport::best(theirs, curlTime[round]);
    }
    const double megabytes = double(kPageBytes) / (1 << 20);
    std::printf("one page of %.0f MiB from NextDocument (nginx, static file) to a file, best of %d\n", megabytes, kRounds);
    std::printf("%-36s %10s %10s %14s\n", "", "seconds", "MiB/s", "CPU ms/MiB");
    std::printf("%-36s %10.3f %10.1f %14.2f\n", "eSCL scan job to the page file", ours.seconds, megabytes / ours.seconds,
        ours.cpuSeconds * 1000 / megabytes);
    std::printf("%-36s %10.3f %10.1f %14.2f\n", "curl to a file (reference)", theirs.seconds, megabytes / theirs.seconds,
        theirs.cpuSeconds * 1000 / megabytes);
    std::printf("ratio (ours / curl): wall %.2fx, processor %.2fx (goal within 1.2x)\n", ours.seconds / theirs.seconds,
        ours.cpuSeconds / theirs.cpuSeconds);
    std::printf("rounds (wall s, ours / curl):");
    for (int round = 0; round < kRounds; ++round)
        std::printf(" %.3f/%.3f", oursTime[round].seconds, curlTime[round].seconds);
    std::printf("\n");
    MPScanJob::setTimeScaleForTesting(1);
    printer.stop();
    fs::remove_all(root);
    return 0;
}

} // namespace escl_page_bench

int main()
{
    return escl_page_bench::run();
}
