// Uploads a 200 MB document to a job's data sink and downloads it again as
// the job's output through the cloud print service manager, and does the
// same with curl ("curl -T", "curl -o") against the same simulator, in one
// run. Prints the wall times, their ratio (goal: within 1.2x) and the
// process's peak memory after each of our transfers (the simulator, which
// keeps the body, runs in the same process).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <utility>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace bench_cloudprint_transfer {

// Times a 200 MB upload and download through the service manager, then the same with curl, against
// a simulator in this process. Recorder is the delegate of each manager call: every callback,
// failure included, raises done, and main spins the run loop until done reaches 1 for the created
// job, 2 for the upload and 3 for the download. The requests must therefore run one at a time and
// in that order. The download callback also leaves the path of the received file, whose size main
// checks. The manager works on the job's first document and curl on the second.
struct Recorder : GBCloudPrintServiceManagerDelegate {
    // Counts finished requests, not successes, so a failure ends the wait at once instead of
    // letting it run into its timeout; failed tells the two apart.
    int done = 0;
    bool failed = false;
    std::string path;
    void serviceManagerDidCreateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { ++done; }
    void serviceManagerDidUploadDataForAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&) override { ++done; }
    void serviceManagerDidDownloadDataForAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&,
        const std::string& file) override
    {
        path = file;
        ++done;
    }
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&, const std::shared_ptr<GBCloudPrintObject>&) override
    {
        failed = true;
        ++done;
    }
};

// Wall time on a clock that never steps back, because a transfer is mostly waiting, which
// processor time would not show.
double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Linux reports ru_maxrss in KiB, so the division gives whole MiB, rounded down. It is a
// high-water mark that never falls: the figure taken after the download includes whatever the
// upload reached.
long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace bench_cloudprint_transfer

int main()
{
    using namespace bench_cloudprint_transfer;
    // 200 times 1,048,576, that is 209,715,200 bytes.
    constexpr std::size_t kSize = 200u << 20;
    platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
        { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") } }));
    testsupport::CloudPrintSimulator service("127.0.0.48");
    if (!service.start())
        return 1;
    // The same token appears in three places that must agree: here, in the token center below and
    // in curl's Authorization header.
    service.acceptBearer("bench");
    auto exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ service.address() });
    MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("bench"));
    auto manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(service.rootURL()));

    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto list = std::make_shared<GBCloudPrintPrintJobDocuments>();
    // Two documents, so that curl gets one of its own; its URL below names document 2.
    list->setObjects({ std::make_shared<GBCloudPrintPrintJobDocument>(), std::make_shared<GBCloudPrintPrintJobDocument>() });
    job->setDocuments(list);
    auto recorder = std::make_shared<Recorder>();
    manager->createObject(job, recorder);
    if (!platform::testing::spinUntil([&] { return recorder->done == 1; }, 60) || recorder->failed)
        return 1;
    // Read only once creation is reported: the documents were made above without a description,
    // and both transfers take their action from it.
    auto documents = job->documents()->documents();

    platform::Data body(kSize);
    const std::string head = "%PDF-1.4\n";
    std::copy(head.begin(), head.end(), body.begin());
    // Fills the rest with the alphabet in a cycle. The header takes 9 bytes, so the first filled
    // index is 9 and gets the letter j.
    for (std::size_t i = head.size(); i < kSize; ++i)
        body[i] = static_cast<std::uint8_t>('a' + i % 26);
    const std::string folder = std::filesystem::temp_directory_path() / "bench_cloudprint_transfer";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/document.pdf";
    // Written before the body is moved away, so that curl uploads the same bytes. The temporary
    // stream closes at the end of the statement, which flushes the file before anything reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));

    // Ours: upload, then download the output.
    auto start = std::chrono::steady_clock::now();
    // The document is handed over, as a caller done with it does.
    manager->performUploadAction(documents[0]->documentDescription()->upload(), std::move(body), recorder);
    // A failed upload also brings done to 2, so the result is not looked at here; the check after
    // the download covers both transfers.
    platform::testing::spinUntil([&] { return recorder->done == 2; }, 600);
    const double ourUpload = seconds(start);
    const long peakAfterUpload = peakMegabytes();
    // A moved-from container may still hold something, so it is emptied and asked to release its
    // storage before the download is measured.
    body.clear();
    body.shrink_to_fit();
    start = std::chrono::steady_clock::now();
    manager->performDownloadAction(documents[0]->documentDescription()->download(), recorder);
    platform::testing::spinUntil([&] { return recorder->done == 3; }, 600);
    const double ourDownload = seconds(start);
    const long peakAfterDownload = peakMegabytes();
    // file_size throws for a path that does not exist, so an empty path, left when no download was
    // reported, counts as 0 bytes and fails the comparison below.
    const auto downloaded = recorder->path.empty() ? 0 : std::filesystem::file_size(recorder->path);
    if (recorder->failed || downloaded != kSize) {
        std::fprintf(stderr, "transfer failed (%zu bytes downloaded)\n", static_cast<std::size_t>(downloaded));
        return 1;
    }
    std::filesystem::remove(recorder->path);

    // curl on the same simulator (the second document).
    const std::string base = service.rootURL() + "jobs/printjobs/1/documents/2/";
    const std::string headers = " -s -k -H 'Authorization: Bearer bench' -H 'User-Agent: Torvane'"
                                " -H 'X-Wendra-Client-API-Version: 1.04' -H 'Accept: application/xml'";
    start = std::chrono::steady_clock::now();
    // The time includes starting the shell and the curl process. The answer's body is discarded,
    // as only the upload matters here.
    int status = std::system(("curl" + headers + " -T '" + file + "' -o /dev/null '" + base + "data'").c_str());
    const double curlUpload = seconds(start);
    start = std::chrono::steady_clock::now();
    // Combining with OR keeps a non-zero status from either run. Without its fail option curl
    // exits with 0 even on an HTTP error answer, which is why the size of the output is compared
    // as well.
    status |= std::system(("curl" + headers + " -o '" + folder + "/out.pdf' '" + base + "output'").c_str());
    const double curlDownload = seconds(start);
    // Has to be read before the folder is removed on the next line.
    const auto curlBytes = std::filesystem::exists(folder + "/out.pdf") ? std::filesystem::file_size(folder + "/out.pdf") : 0;
    std::filesystem::remove_all(folder);
    if (status != 0 || curlBytes != kSize) {
        std::fprintf(stderr, "curl failed (%zu bytes)\n", static_cast<std::size_t>(curlBytes));
        return 1;
    }

    std::printf("200 MB upload    ours %6.2f s  curl -T %6.2f s  ratio %5.2fx (goal <= 1.2x)  peak memory %ld MB\n", ourUpload,
        curlUpload, ourUpload / curlUpload, peakAfterUpload);
    std::printf("200 MB download  ours %6.2f s  curl -o %6.2f s  ratio %5.2fx (goal <= 1.2x)  peak memory %ld MB\n",
        ourDownload, curlDownload, ourDownload / curlDownload, peakAfterDownload);
    MPOAuthCenter::setDefaultCenter(nullptr);
    return 0;
}
