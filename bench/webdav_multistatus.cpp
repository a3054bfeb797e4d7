// Decodes the PROPFIND answer (Depth 1) of Apache's mod_dav for a folder of
// 10,000 files, fetched with curl for the client's own propfind body, with
// the WebDAV client's multistatus decoder, and reads the same bytes with
// xmllint (--noout: a whole tree; --stream: the reader, no tree) in one run.
// Prints the processor time of each (best of several rounds; xmllint's
// includes its process start), the ratios, and the peak resident memory
// of each (ours: above what the process had before; xmllint's: its whole
// process, as GNU time reports it).
//
// `--quick` (or STEWARD_BENCH_QUICK=1) lists 1,000 files.

#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPropfindHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "bench/fileserver/WebDAVBenchServers.h"
#include "bench/support/GnuTimeRun.h"
#include "bench/support/ProcessMemory.h"
#include "tests/support/ChildProcess.h"


namespace webdav_multistatus_bench {

struct Figures {
    double cpuSeconds { 1e9 };
    long peakKiB { 0 };
};

double threadCPUSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The best of the rounds: least processor time, largest peak.
bool runMeasured(const std::vector<std::string>& program, const std::string& peakFile, Figures& best)
{
    auto run = benchsupport::runUnderGnuTime(program, peakFile);
    if (!run)
        return false;
    best.cpuSeconds = std::min(best.cpuSeconds, run->cpuSeconds);
    best.peakKiB = std::max(best.peakKiB, run->peakKiB);
    return true;
}

int run(bool quick)
{
    const int files = quick ? 1000 : 10000;
    testsupport::TemporaryDirectory work("bench-webdav-multistatus");
    const std::string folder = work.file("docs/folder");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/report %05d.pdf", i);
        testsupport::writeFile(folder + name, std::string(static_cast<std::size_t>(i % 97), 'x'));
    }
    webdav_bench::handToUnprivilegedUser(work.path());
    webdav_bench::ApacheDAVServer apache;
    if (!apache.start(work.file("docs"))) {
        std::fprintf(stderr, "Apache did not start\n");
        return 1;
    }

    auto request = MPPropfindHTTPRequest::create(platform::URL::parse(apache.base() + "/folder/"));
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        request->addDAVPropertyNamed(name);
    if (request->serializeWithError()) {
        std::fprintf(stderr, "no propfind body\n");
        return 1;
    }
    const std::string bodyFile = work.file("propfind.xml");
    const std::string answerFile = work.file("answer.xml");
    testsupport::writeFile(bodyFile, platform::stringFromData(*request->httpBody()));
    if (testsupport::runCommand({ "curl", "-s", "-f", "-X", "PROPFIND", "-H", "Depth: 1", "-H", "Content-Type: application/xml",
            "--data-binary", "@" + bodyFile, "-o", answerFile, apache.base() + "/folder/" })
        != 0) {
        std::fprintf(stderr, "the listing failed\n");
        return 1;
    }
    apache.stop();
    const std::string text = testsupport::readFile(answerFile);
    const platform::Data answer(text.begin(), text.end());

    // Ours: decoding and reading every entry's values, as a listing does.
    Figures ours;
    std::size_t responses = 0;
    std::uint64_t bytes = 0;
    for (int round = 0; round < 7; ++round) {
        const long before = benchsupport::statusKiB("VmRSS:");
        benchsupport::resetPeakMemory();
        const double start = threadCPUSeconds();
        auto multistatus = MPWebDAVOMMultistatus::multistatusWithXMLData(answer);
        responses = multistatus && multistatus->responses() ? multistatus->responses()->size() : 0;
        bytes = 0;
        if (responses)
            for (const auto& response : *multistatus->responses()) {
                if (!response->propstat())
                    continue;
                for (const auto& propstat : *response->propstat())
                    if (propstat->status() == 200 && propstat->property())
                        bytes += propstat->property()->contentLength().value_or(0);
            }
        ours.cpuSeconds = std::min(ours.cpuSeconds, threadCPUSeconds() - start);
        ours.peakKiB = std::max(ours.peakKiB, benchsupport::statusKiB("VmHWM:") - before);
    }
    if (responses != static_cast<std::size_t>(files) + 1) {
        std::fprintf(stderr, "decoded %zu responses of %d\n", responses, files + 1);
        return 1;
    }

    Figures tree, stream;
    for (int round = 0; round < 7; ++round)
        if (!runMeasured({ "xmllint", "--noout", "--nonet", answerFile }, work.file("peak"), tree)
            || !runMeasured({ "xmllint", "--stream", "--noout", "--nonet", answerFile }, work.file("peak"), stream)) {
            std::fprintf(stderr, "xmllint failed\n");
            return 1;
        }

    std::printf("multistatus of %d entries (%zu bytes, %llu bytes listed), best of 7 rounds\n", files + 1, text.size(),
        static_cast<unsigned long long>(bytes));
    std::printf("  %-34s %8.2f ms processor time, %7ld KiB peak above start\n", "ours (decoded, values read)",
        ours.cpuSeconds * 1e3, ours.peakKiB);
    std::printf("  %-34s %8.2f ms processor time, %7ld KiB peak (whole process)\n", "xmllint --noout (tree)",
        tree.cpuSeconds * 1e3, tree.peakKiB);
    std::printf("  %-34s %8.2f ms processor time, %7ld KiB peak (whole process)\n", "xmllint --stream --noout (reader)",
        stream.cpuSeconds * 1e3, stream.peakKiB);
    std::printf("  ratio ours / xmllint --noout: %.2f; ours / xmllint --stream: %.2f\n", ours.cpuSeconds / tree.cpuSeconds,
        ours.cpuSeconds / stream.cpuSeconds);
    return 0;
}

} // namespace webdav_multistatus_bench

int main(int argc, char** argv)
{
    const char* quick = std::getenv("STEWARD_BENCH_QUICK");
    return webdav_multistatus_bench::run((argc > 1 && std::strcmp(argv[1], "--quick") == 0) || (quick && *quick == '1'));
}
