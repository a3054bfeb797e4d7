// A 100-page PDF printed on a cloud printer, from the job's submission to
// the service's acceptance of the print request (the cloud print job's
// whole road: the job created with its ticket, the file uploaded, printing
// asked for), against one curl process sending the same three requests
// (the create body our client sent, the file, the print) to the same
// simulator over one connection. Our side keeps its connection from job to
// job (the URL loading keeps connections for the whole process), while each
// curl process opens one and pays its TLS handshake, so the connections
// each side opened per job are printed beside the times. Rounds take
// turns; prints the median wall times and their ratio (goal: within 1.2x).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/jobs/GBCPPrintJob.h"
#include "cloudprint/printers/GBCPPDFDocument.h"
#include "platform/net/URLSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace bench_cloudprint_job {

struct Completion : GBPrintJobDelegate {
    bool done = false;
    void jobDidComplete(GBPrintJob&) override { done = true; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench_cloudprint_job

int main()
{
    using namespace bench_cloudprint_job;
    constexpr int kPages = 100;
    constexpr int kRounds = 7;
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") } }));
    testsupport::CloudPrintSimulator service("127.0.0.61");
    if (!service.start())
        return 1;
    service.acceptBearer("bench");
    // The simulator's certificate is trusted as a real service's would be
    // (a certificate exemption instead costs every request a refused
    // handshake, the trust question and a second connection).
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(service.server().certificatePEM());
    MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("bench"));
    auto manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(service.rootURL()));
    // The history is not shown: registrations wait there.
    GBCloudPrintServiceManager::setSharedServiceManager(manager);

    const std::string folder = std::filesystem::temp_directory_path() / "bench_cloudprint_job";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/report.pdf";
    {
        platform::PDFDocument pdf(file);
        for (int page = 0; page < kPages; ++page) {
            auto& context = pdf.beginPage({ 612, 792 });
            // Scattered marks, so the page content does not compress away.
            unsigned seed = 2166136261u ^ static_cast<unsigned>(page);
            for (int mark = 0; mark < 2000; ++mark) {
                seed = seed * 1103515245u + 12345u;
                const double x = 36 + (seed >> 8) % 540, y = 36 + (seed >> 4) % 720;
                context.fillRect({ x, y, 1.0 + seed % 7, 1.0 + (seed >> 12) % 5 });
            }
            pdf.endPage();
        }
        pdf.close();
        if (!pdf.ok())
            return 1;
    }
    const auto fileSize = std::filesystem::file_size(file);

    auto info = std::make_shared<GBPrintInfo>();
    info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed("na-letter"), false);
    info->setJobName(std::string("report"));
    GBCPJobPrinter printer;
    printer.printerID = "P-1";
    printer.email = "printer@example.com";

    auto runOurs = [&]() -> double {
        auto document = GBCPPDFDocument::documentWithURL(platform::URL::fileURLWithPath(file), info);
        auto job = GBCPPrintJob::jobWithDocument(info, &printer, document);
        job->printJob()->setServiceManager(manager);
        auto completion = std::make_shared<Completion>();
        job->addDelegate(completion);
        const auto start = std::chrono::steady_clock::now();
        job->submit();
        platform::testing::spinUntil([&] { return job->isCompleted(); }, 120);
        const double elapsed = since(start);
        platform::testing::spinUntil([&] { return completion->done; }, 5);
        return job->isCompletedSuccessfully() ? elapsed : -1;
    };
    // The create body our client sends, for curl to send as well.
    if (runOurs() < 0)
        return 1;
    std::string createBody;
    for (const auto& request : service.requests())
        if (request.method == "POST" && request.path.ends_with("/jobs/printjobs/"))
            createBody = request.body;
    std::ofstream(folder + "/create.xml", std::ios::binary) << createBody;

    const std::string common = " -s -k -o /dev/null -H 'Authorization: Bearer bench' -H 'User-Agent: Torvane'"
                               " -H 'X-Wendra-Client-API-Version: 1.04'";
    const std::string typed = " -H 'Accept: application/xml,application/com.vq.wendra.common.PrintJob+xml'"
                              " -H 'Content-Type: application/xml,application/com.vq.wendra.common.PrintJob+xml'";
    int jobs = 1;
    auto runCurl = [&]() -> double {
        const std::string job = service.rootURL() + "jobs/printjobs/" + std::to_string(jobs + 1) + "/";
        const std::string command = "curl" + common + typed + " --data-binary @'" + folder + "/create.xml' '" + service.rootURL()
            + "jobs/printjobs/' --next" + common + " -H 'Accept: application/xml' -T '" + file + "' '" + job
            + "documents/1/data' --next" + common + " -H 'Accept: application/xml' -X POST '" + job + "print'";
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double elapsed = since(start);
        ++jobs;
        return status == 0 && service.jobState(jobs) == "Pending" ? elapsed : -1;
    };

    std::vector<double> ours, curl;
    std::size_t ourConnections = 0, curlConnections = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto accepted = service.server().acceptedConnections();
        const double a = runOurs();
        ourConnections += service.server().acceptedConnections() - accepted;
        ++jobs;
        accepted = service.server().acceptedConnections();
        const double b = runCurl();
        curlConnections += service.server().acceptedConnections() - accepted;
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "round %d failed (ours %.3f, curl %.3f)\n", round, a, b);
            return 1;
        }
        ours.push_back(a);
        curl.push_back(b);
    }
    std::filesystem::remove_all(folder);
    const double oursMedian = median(ours), curlMedian = median(curl);
    std::printf("%d-page PDF (%zu KB), submit to accepted, median of %d: ours %6.3f s  curl %6.3f s  ratio %5.2fx (goal <= 1.2x)\n",
        kPages, static_cast<std::size_t>(fileSize / 1024), kRounds, oursMedian, curlMedian, oursMedian / curlMedian);
    std::printf("new connections per job: ours %.1f  curl %.1f\n", double(ourConnections) / kRounds,
        double(curlConnections) / kRounds);
    MPOAuthCenter::setDefaultCenter(nullptr);
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    return 0;
}
