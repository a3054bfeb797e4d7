// The eSCL scan service and job against the printer simulator's eSCL
// resources, through a scanner and a listener that writes the pages.

#include "scanning/escl/MPTOVAUScanJob.h"

#include <gtest/gtest.h>

#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanner.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/NamespacedElements.h"
#include "scanning/testing/ScanPageRecorder.h"
#include "tova/MPTOVARequestProcessor.h"

namespace escl_scan_job_test {

using testsupport::PrinterSimulator;
using Answer = PrinterSimulator::ScriptedAnswer;

// The Location header, the status entries and kNext must all name this path, since the job is told
// from others by its URI. AnotherJobInTheStatusEndsWithErrorZero breaks that match on purpose.
const char* kJob = "/eSCL/ScanJobs/1";
// The PWG semantic model's namespace, and the eSCL schema's on the
// printers' schema host.
const char* kPWG = "http://www.pwg.org/schemas/2010/12/sm";
const char* kESCL = "http://schemas.steward.example/imaging/escl/2011/05/03";
const char* kNext = "/eSCL/ScanJobs/1/NextDocument";

// Builds one scripted answer. The documents in then replace the simulator's own once this answer
// has been given, so a test ties a change of the printer's status to a step of the job and not to
// a moment in time.
Answer answer(int status, std::string body, std::string type, std::map<std::string, std::string> then = {},
    std::vector<std::pair<std::string, std::string>> headers = {})
{
    Answer scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    scripted.contentType = std::move(type);
    scripted.thenDocuments = std::move(then);
    scripted.headers = std::move(headers);
    return scripted;
}

// A status of 0 leaves the normal answer in place and only delays it, as
// CancelWhileCreatingDeletesTheNewJob needs. A count of -1 keeps the fault up for every further
// request.
PrinterSimulator::Fault fault(double delay, int status, int count)
{
    PrinterSimulator::Fault result;
    result.delaySeconds = delay;
    result.status = status;
    result.count = count;
    return result;
}

// One simulator serves the whole suite and is reset before each test. A test first sets scanner
// from resolvedScanner(), then scripts the printer, and only then calls scan(), because
// platenScan() and scan() both use the scanner member.
class ESCLScanJob : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator();
        ASSERT_TRUE(printer->start());
        // The port is known only once the simulator has started. It is one setting for all
        // requests, so a second simulator has to differ by address and share the port.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
        // Polls of 2 s become 0.1 s: the same steps, quicker.
        MPTOVAUScanJob::setTimeScaleForTesting(0.05);
    }
    static void TearDownTestSuite()
    {
        // The time scale is static, so a suite that runs later in the same process would otherwise
        // inherit the short waits.
        MPTOVAUScanJob::setTimeScaleForTesting(1);
        delete printer;
        printer = nullptr;
    }

    void SetUp() override
    {
        // GoogleTest builds a new fixture for every test, so the container root is a new folder
        // and files from one test are not seen by the next.
        platform::Container::setRoot(m_folder.path());
        // Requests still under way from the test before must end first. After the reset they would
        // land in this test's request list or use up its scripted answers.
        printer->waitUntilIdle(10);
        printer->reset();
        scanning_testing::installESCLPrinter(*printer);
    }

    // A resolved eSCL service of a device on the simulator, in a scanner.
    void TearDown() override
    {
        // A job still running holds its scanner through its settings.
        if (service)
            service->setScanJob(nullptr);
    }

    // Gives null when the capabilities never arrive, and callers assert on that. The service
    // member is set before resolving starts, so a test can still look at it after a failure.
    // Another simulator can be passed in place of the shared one.
    std::shared_ptr<MPScanner> resolvedScanner(PrinterSimulator* on = nullptr)
    {
        auto raw = devices_testing::FakeRawService::make("SN-ESCL", "escl-printer", { (on ? on : printer)->address() });
        service = MPServiceBase::initWithRawService<MPTOVAUScanService>(raw);
        service->resolve();
        // Either outcome ends the wait: capabilities arrived, or resolving stopped without them. A
        // refused printer therefore fails at once instead of using up the whole wait, and the
        // check that follows tells the two apart.
        if (!platform::testing::spinUntil([&] { return service->scanCapabilities() != nullptr || !service->isResolving(); }))
            return nullptr;
        if (!service->scanCapabilities())
            return nullptr;
        return MPScanner::initWithScanService(service);
    }

    // Runs one scan and returns what its listener saw. The recorder stays a delegate of the
    // scanner, so a test that scans in a loop has to remove it after each round. Tests that cancel
    // or stop pass false and do their own waiting.
    std::shared_ptr<scanning_testing::ScanPageRecorder> scan(const std::shared_ptr<MPScanInfo>& info, bool waitForEnd = true)
    {
        auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
        // Added before the job starts, or the first events could be missed; tests check that
        // "start" comes first.
        scanner->addDelegate(recorder);
        job = scanner->startJobWithScanInfo(info);
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(job);
        if (waitForEnd) {
            EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }));
        }
        return recorder;
    }

    std::shared_ptr<MPScanInfo> platenScan()
    {
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scanner);
        // Merged before the source and size are set, so that those two hold whatever the merge
        // fills in. Resolution, colour and format are left as they come.
        scanner->mergeScanInfoWithLastUsed(*info);
        info->setInputSourceType("Platen");
        info->setScannedAreaSize({ 2550, 3300 });
        return info;
    }

    // The printer takes the job and reports it running until a script
    // says otherwise.
    static void scriptJobCreation(const std::string& adfState = "")
    {
        // The status turns to Processing only with the answer to the POST. Were it set earlier,
        // the initial check would find a busy scanner and end the scan with error 1. One call
        // scripts one job.
        printer->queueAnswers(scanning_testing::kESCLJobsPath,
            { answer(201, "", "text/plain",
                { { kJob, "<job/>" }, { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Processing", adfState, kJob, "Processing") } },
                { { "Location", kJob } }) });
    }

    // Lists the requests whose path starts with the jobs path, in order. Capabilities and status
    // requests are left out, so the number of status polls does not disturb an exact comparison.
    static std::vector<std::string> methodsAndPaths()
    {
        std::vector<std::string> list;
        for (const auto& request : printer->requests())
            if (request.path.rfind("/eSCL/ScanJobs", 0) == 0)
                list.push_back(request.method + " " + request.path);
        return list;
    }

    // Static because the suite's set-up and tear-down are static. It also lets a lambda with an
    // empty capture list use it.
    static PrinterSimulator* printer;
    // Declared first and so destroyed last: the fixture lets go of job, scanner and service before
    // the folder that their files are written to.
    platform::testing::TemporaryFolder m_folder;
    std::shared_ptr<MPTOVAUScanService> service;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<MPScanJob> job;
};

PrinterSimulator* ESCLScanJob::printer = nullptr;

TEST_F(ESCLScanJob, TheServiceResolvesAndAnswersFromTheCapabilities)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    EXPECT_EQ(service->version(), "2.63");
    EXPECT_EQ(scanner->inputSources(), (std::vector<std::string> { "Platen", "Adf" }));
    EXPECT_EQ(service->defaultInputSourceType(), "Automatic");
    EXPECT_EQ(service->maxSizeForInputSource("Adf", false), (platform::Size { 2550, 4200 }));
    // The simulated feeder has no duplex capabilities, so the lookup finds nothing and the size is
    // zero, not the simplex size.
    EXPECT_EQ(service->maxSizeForInputSource("Adf", true), platform::Size {});
    EXPECT_EQ(service->minResolutionForInputSource("Platen", false), (platform::Size { 75, 75 }));
    platform::Value defaults = service->defaultSettings();
    EXPECT_EQ(defaults["scanResolution"].stringValue(), "{300, 300}");
    // With no job the source is "Automatic", which is looked up as the platen. The default of 300
    // differs from the platen's minimum of 75, so the quality is Normal; a default equal to the
    // minimum would give Draft.
    EXPECT_EQ(defaults["quality"].stringValue(), "Normal");
    EXPECT_EQ(defaults["colorSpace"].stringValue(), "Color");
    EXPECT_EQ(defaults["fileFormat"].stringValue(), "Jpeg");
    EXPECT_EQ(defaults["bitDepth"].integerValue(), 8);
}

TEST_F(ESCLScanJob, CapabilitiesBelowVersionTwoDoNotResolve)
{
    // A printer of its own: answers of the data model are cached per address.
    PrinterSimulator old({ {}, "127.0.0.3", printer->port(), false });
    // It listens on the shared simulator's port, because the port for testing is one value for all
    // printers.
    ASSERT_TRUE(old.start());
    scanning_testing::installESCLPrinter(old, scanning_testing::eSCLCapabilities("1.0"));
    EXPECT_FALSE(resolvedScanner(&old));
    // A null scanner could also mean that the wait ran out. That resolving has ended shows the
    // printer was turned down.
    EXPECT_FALSE(service->isResolving());
}

TEST_F(ESCLScanJob, OnlyDevicesWithTheESCLTraitGetTheService)
{
    auto raw = devices_testing::FakeRawService::make("SN", "p", { "127.0.0.1" });
    MPMutableDeviceTraits traits;
    EXPECT_FALSE(MPTOVAUScanService::isAcceptableForService(*raw, &traits));
    traits.addDeviceTrait(kMPESCLScanDeviceTrait);
    EXPECT_TRUE(MPTOVAUScanService::isAcceptableForService(*raw, &traits));
    // Goes through the registry, so it also shows that the static registration in the service's
    // source file took place. A size of 1 means that no other scan service claims this device.
    auto services = MPScanService::servicesForRawService(raw, &traits);
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0]->priority(), 100u);
}

TEST_F(ESCLScanJob, AFlatbedPageArrivesInOrderAndTheJobCompletes)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    std::string page = scanning_testing::jpegPage(80, 100);
    scriptJobCreation();
    // The status changes to Completed together with the page, so the job cannot see its end before
    // the page has been served.
    printer->queueAnswers(kNext, { answer(200, page, "image/jpeg", { { scanning_testing::kESCLStatusPath,
                                                                          scanning_testing::eSCLStatus("Idle", "", kJob, "Completed") } }) });
    auto recorder = scan(platenScan());
    ASSERT_TRUE(recorder->completed);
    EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobCompleted(recorder->completion));
    // Guards the lookups by index below; front() and back() on an empty list would be undefined.
    ASSERT_GE(recorder->events.size(), 4u);
    EXPECT_EQ(recorder->events.front(), "start");
    EXPECT_EQ(recorder->events[1], "state:kMPScanJobPrePageStateKey=ReadyToUpload");
    EXPECT_EQ(recorder->events.back(), "complete");
    ASSERT_EQ(recorder->pages.size(), 1u);
    auto written = platform::FileManager::contentsOfFile(recorder->pages[0]->pathToScannedData());
    ASSERT_TRUE(written);
    // Compared byte for byte: the page has to reach the file unchanged, not merely as a readable
    // image.
    EXPECT_EQ(std::string(written->begin(), written->end()), page);
    EXPECT_EQ(recorder->strayBytes, 0u);

    // The settings went out as the job's settings document.
    auto posted = printer->requests();
    auto post = std::find_if(posted.begin(), posted.end(), [](const auto& r) { return r.method == "POST"; });
    ASSERT_NE(post, posted.end());
    EXPECT_EQ(post->path, "/eSCL/ScanJobs");
    // Read by namespace: the PWG semantic model's published URI and the
    // eSCL schema's.
    auto elements = scanning_testing::namespacedElements(post->body);
    ASSERT_TRUE(elements) << post->body;
    // platenScan() fixes only the source and the size, so resolution, format and colour here are
    // the filled-in defaults in eSCL terms: "Color" goes out as RGB24 and "Jpeg" as image/jpeg.
    // The version is the one that the printer's capabilities state.
    const struct {
        const char* namespaceURI;
        const char* name;
        const char* text;
    } expected[] = {
        { kPWG, "Version", "2.63" },
        { kPWG, "InputSource", "Platen" },
        { kPWG, "DocumentFormat", "image/jpeg" },
        { kPWG, "Width", "2550" },
        { kPWG, "Height", "3300" },
        { kESCL, "XResolution", "300" },
        { kESCL, "YResolution", "300" },
        { kESCL, "ColorMode", "RGB24" },
    };
    ASSERT_FALSE(elements->empty());
    // The first element of the list is the document's root. It belongs to the eSCL namespace,
    // while most of the fields checked above belong to PWG's.
    EXPECT_EQ(elements->front().namespaceURI, kESCL);
    EXPECT_EQ(elements->front().localName, "ScanSettings");
    for (const auto& e : expected) {
        auto element = scanning_testing::findElement(*elements, e.namespaceURI, e.name);
        ASSERT_TRUE(element) << e.namespaceURI << " " << e.name;
        EXPECT_EQ(element->text, e.text) << e.name;
    }
    EXPECT_FALSE(service->isScanning());
}

TEST_F(ESCLScanJob, AThreeSheetFeederScanGivesThreePages)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    // Paper in the feeder has to be reported before the scan starts: with the source "Automatic"
    // this is what makes the job ask for the feeder.
    printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "ScannerAdfLoaded"));
    std::vector<Answer> answers;
    // Each sheet gets its own width, 41, 42 and 43, so that the check below can tell a wrong order
    // from a right one.
    for (int sheet = 1; sheet <= 3; ++sheet)
        answers.push_back(answer(200, scanning_testing::jpegPage(40 + sheet, 60), "image/jpeg"));
    // Only the last sheet empties the feeder and completes the job. On an earlier sheet this
    // status could end the scan too soon.
    answers.back().thenDocuments = { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "ScannerAdfEmpty", kJob, "Completed") } };
    scriptJobCreation("ScannerAdfLoaded");
    printer->queueAnswers(kNext, answers);
    auto info = platenScan();
    info->setInputSourceType("Automatic");
    auto recorder = scan(info);
    ASSERT_TRUE(recorder->completed);
    ASSERT_EQ(recorder->pages.size(), 3u);
    for (int sheet = 0; sheet < 3; ++sheet) {
        auto image = platform::Image::fromFile(recorder->pages[sheet]->pathToScannedData());
        ASSERT_TRUE(image);
        // This loop counts from 0 and the one above from 1, so page 0 has the width 41.
        EXPECT_EQ(image->pixelWidth(), 41 + sheet);
    }
    auto posted = printer->requests();
    auto post = std::find_if(posted.begin(), posted.end(), [](const auto& r) { return r.method == "POST"; });
    ASSERT_NE(post, posted.end());
    auto elements = scanning_testing::namespacedElements(post->body);
    ASSERT_TRUE(elements) << post->body;
    auto source = scanning_testing::findElement(*elements, kPWG, "InputSource");
    ASSERT_TRUE(source);
    // The posted document uses the PWG word "Feeder", where the scan settings call the same source
    // "Adf".
    EXPECT_EQ(source->text, "Feeder");
    auto regions = scanning_testing::findElement(*elements, kPWG, "ScanRegions");
    ASSERT_TRUE(regions);
    // Exactly one attribute, so a second MustHonor without its namespace would be noticed too.
    ASSERT_EQ(regions->attributes.size(), 1u);
    EXPECT_EQ(regions->attributes[0].namespaceURI, kPWG);
    EXPECT_EQ(regions->attributes[0].localName, "MustHonor");
    EXPECT_EQ(regions->attributes[0].value, "true");
}

// A 404 after the last page may carry a body: it is no page data.
TEST_F(ESCLScanJob, TheBodyOfARefusalIsNotPageData)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    scriptJobCreation();
    // Three requests for a page: one is served, one is told to wait and is asked again, and the
    // last ends the job. Both refusals carry a body that must not reach the listener.
    printer->queueAnswers(kNext, { answer(200, scanning_testing::jpegPage(16, 16), "image/jpeg"),
                                     answer(503, "<error>busy</error>", "text/xml"),
                                     answer(404, "<error>gone</error>", "text/xml",
                                         { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", kJob, "Completed") } }) });
    auto recorder = scan(platenScan());
    ASSERT_TRUE(recorder->completed);
    EXPECT_EQ(recorder->strayBytes, 0u);
    ASSERT_EQ(recorder->pages.size(), 1u);
    // Relies on jpegPage giving the same number of bytes each time for the same measures. A
    // refusal's body added to the page would make it longer.
    EXPECT_EQ(recorder->pages[0]->scannedDataLength(), scanning_testing::jpegPage(16, 16).size());
    for (const auto& event : recorder->events)
        EXPECT_NE(event, "data:18");
}

// A printer that answers 503 for ever: the job asks again with growing
// waits and gives up with error 0 instead of asking for ever.
TEST_F(ESCLScanJob, AnEndlessServiceUnavailableEndsWithErrorZero)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    scriptJobCreation();
    printer->setFault(kNext, fault(0, 503, -1));
    auto recorder = scan(platenScan());
    // Completed means only that the end was reported. Whether the scan succeeded is read from the
    // completion dictionary, which here holds an error.
    ASSERT_TRUE(recorder->completed);
    auto error = NSDictionary_MPScanJobExtension::scanJobError(recorder->completion);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "ScanJobErrorDomain");
    EXPECT_EQ(error->code(), 0);
    // The first request is not a retry, hence one more than the limit.
    EXPECT_EQ(printer->requestCount(kNext), MPTOVAUScanJob::kMaxServiceUnavailableRetries + 1);
    EXPECT_TRUE(recorder->pages.empty());
}

TEST_F(ESCLScanJob, TheInitialCheckGivesEveryErrorCode)
{
    // Each row is one printer status and one request that the check before the job must refuse. A
    // busy scanner gives 1, a preview from a loaded feeder 2, an empty feeder 3 and a jam 4; the
    // open hopper, a feeder state without a code of its own, gives 0.
    struct Case {
        std::string state;
        std::string adfState;
        std::string source;
        bool preview;
        int code;
    } cases[] = {
        { "Processing", "", "Platen", false, 1 },
        { "Idle", "ScannerAdfLoaded", "Adf", true, 2 },
        { "Idle", "ScannerAdfEmpty", "Adf", false, 3 },
        { "Idle", "ScannerAdfJam", "Adf", false, 4 },
        { "Idle", "ScannerAdfHopperOpen", "Adf", false, 0 },
    };
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    for (const auto& c : cases) {
        printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus(c.state, c.adfState));
        auto info = platenScan();
        info->setInputSourceType(c.source);
        info->setPreview(c.preview);
        auto recorder = scan(info);
        ASSERT_FALSE(recorder->states.empty()) << c.code;
        auto error = NSDictionary_MPScanJobExtension::scanJobError(recorder->states.back());
        ASSERT_TRUE(error) << c.code;
        EXPECT_EQ(error->code(), c.code);
        // The error names the feeder's state when there is one, else the scanner's: the first row
        // gives "Processing", the jam row "ScannerAdfJam".
        EXPECT_EQ(error->userInfo()["ScannerState"].stringValue(), c.adfState.empty() ? c.state : c.adfState);
        EXPECT_FALSE(service->isScanning());
        // The next round adds a recorder to the same scanner; this one would go on receiving
        // events of later scans.
        scanner->removeDelegate(recorder.get());
    }
    EXPECT_TRUE(methodsAndPaths().empty()) << "no job was made";
}

TEST_F(ESCLScanJob, AnotherJobInTheStatusEndsWithErrorZero)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    scriptJobCreation();
    // The first request for a page already gets the 404, and the only job then listed is number
    // 77. Its Completed must not be taken for the end of this job.
    printer->queueAnswers(kNext, { answer(404, "", "text/plain",
                                     { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", "/eSCL/ScanJobs/77", "Completed") } }) });
    auto recorder = scan(platenScan());
    auto error = NSDictionary_MPScanJobExtension::scanJobError(recorder->states.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 0);
    // The status holds no entry of this job: it has no job state to give.
    EXPECT_EQ(error->userInfo()["ScannerJobState"].stringValue(), "");
}

// The watch judges the entry of this very job, wherever the printer lists
// it, and a job that ends without a page has failed.
TEST_F(ESCLScanJob, TheWatchJudgesThisJobsOwnEntry)
{
    using scanning_testing::eSCLStatusWithJobs;
    using Jobs = std::vector<scanning_testing::ESCLJobEntry>;
    // A row is played in three steps: the printer is idle, the POST brings in the running list,
    // and the 404 after the last page brings in the ended list.
    const struct {
        const char* what;
        // The paths .../1 and .../12 are chosen because one is the beginning of the other; a
        // comparison by prefix would pick the wrong entry.
        std::string jobPath; // where the printer makes the job
        int pages;           // pages before NextDocument answers 404
        Jobs running;        // the status's jobs while the job runs
        Jobs ended;          // the status's jobs once the 404 came
        bool completes;      // else error 0
        // The state in the job's own entry, or empty when the status has none: "Completed" for the
        // 404 before a page, nothing when only .../1 is listed for .../12.
        std::string errorJobState;
    } cases[] = {
        { "an older job listed first", "/eSCL/ScanJobs/2", 1,
            { { "/eSCL/ScanJobs/1", "Aborted" }, { "/eSCL/ScanJobs/2", "Processing" } },
            { { "/eSCL/ScanJobs/1", "Aborted" }, { "/eSCL/ScanJobs/2", "Completed" } }, true, "" },
        { "several jobs, this one between others", "/eSCL/ScanJobs/5", 2,
            { { "/eSCL/ScanJobs/3", "Canceled" }, { "/eSCL/ScanJobs/5", "Processing" }, { "/eSCL/ScanJobs/4", "Aborted" } },
            { { "/eSCL/ScanJobs/3", "Canceled" }, { "/eSCL/ScanJobs/5", "Completed" }, { "/eSCL/ScanJobs/4", "Aborted" } }, true, "" },
        { "404 before a page", "/eSCL/ScanJobs/1", 0, { { "/eSCL/ScanJobs/1", "Processing" } },
            { { "/eSCL/ScanJobs/1", "Completed" } }, false, "Completed" },
        { "only .../1 listed for the job .../12", "/eSCL/ScanJobs/12", 1, { { "/eSCL/ScanJobs/12", "Processing" } },
            { { "/eSCL/ScanJobs/1", "Completed" } }, false, "" },
        { ".../1 listed before the job .../12", "/eSCL/ScanJobs/12", 1,
            { { "/eSCL/ScanJobs/1", "Aborted" }, { "/eSCL/ScanJobs/12", "Processing" } },
            { { "/eSCL/ScanJobs/1", "Aborted" }, { "/eSCL/ScanJobs/12", "Completed" } }, true, "" },
        { "the entry an absolute URI ending in '/'", "/eSCL/ScanJobs/1", 1, { { "/eSCL/ScanJobs/1", "Processing" } },
            { { "http://" + printer->address() + ":" + std::to_string(printer->port()) + "/eSCL/ScanJobs/1/", "Completed" } }, true, "" },
    };
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the job entries that the row before left in the status.
        printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle"));
        printer->queueAnswers(scanning_testing::kESCLJobsPath,
            { answer(201, "", "text/plain",
                { { c.jobPath, "<job/>" }, { scanning_testing::kESCLStatusPath, eSCLStatusWithJobs("Processing", "", c.running) } },
                { { "Location", c.jobPath } }) });
        std::vector<Answer> pages;
        for (int page = 0; page < c.pages; ++page)
            pages.push_back(answer(200, scanning_testing::jpegPage(20 + page, 20), "image/jpeg"));
        // Always the last answer in the queue; with no pages it is also the first.
        pages.push_back(answer(404, "", "text/plain", { { scanning_testing::kESCLStatusPath, eSCLStatusWithJobs("Idle", "", c.ended) } }));
        printer->queueAnswers(c.jobPath + "/NextDocument", pages);

        auto recorder = scan(platenScan());
        ASSERT_TRUE(recorder->ended());
        EXPECT_EQ(recorder->pages.size(), static_cast<std::size_t>(c.pages));
        if (c.completes) {
            EXPECT_TRUE(recorder->completed);
            EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobCompleted(recorder->completion));
        } else {
            // The list may be empty when no state was reported, and back() would then be
            // undefined. The missing error is reported as a failure and the loop goes on to the
            // next row.
            auto error = recorder->states.empty() ? std::nullopt : NSDictionary_MPScanJobExtension::scanJobError(recorder->states.back());
            EXPECT_TRUE(error) << "no error reported";
            if (error) {
                EXPECT_EQ(error->domain(), "ScanJobErrorDomain");
                EXPECT_EQ(error->code(), 0);
                EXPECT_EQ(error->userInfo()["ScannerJobState"].stringValue(), c.errorJobState);
            }
        }
        EXPECT_FALSE(service->isScanning());
        scanner->removeDelegate(recorder.get());
    }
}

TEST_F(ESCLScanJob, CancelBeforeTheJobExistsIsReportedAtOnce)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    auto recorder = scan(platenScan(), false);
    // Waits just for the first event, so the cancel comes while no job exists on the printer. The
    // empty request list below confirms that no POST went out and nothing had to be deleted.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !recorder->events.empty(); }));
    scanner->cancelJob();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }));
    EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobCanceledByClient(recorder->states.back()));
    EXPECT_TRUE(methodsAndPaths().empty());
}

TEST_F(ESCLScanJob, CancelWhileCreatingDeletesTheNewJob)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    scriptJobCreation();
    // Holds the answer to the POST back for 0.3 s, which leaves time to cancel while the job is
    // being created.
    printer->setFault(scanning_testing::kESCLJobsPath, fault(0.3, 0, 1));
    auto recorder = scan(platenScan(), false);
    // The request has reached the printer but its answer is still held back, so the job does not
    // know its Location yet.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer->requestCount(scanning_testing::kESCLJobsPath) == 1; }));
    job->cancel();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }));
    EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobCanceledByClient(recorder->states.back()));
    // The DELETE needs the path from the Location header, so it can only follow the POST's answer.
    // The exact list also shows that no page was asked for.
    EXPECT_EQ(methodsAndPaths(), (std::vector<std::string> { "POST /eSCL/ScanJobs", "DELETE /eSCL/ScanJobs/1" }));
}

TEST_F(ESCLScanJob, StopAfterTheFirstPageCompletesTheJob)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    scriptJobCreation();
    // The status stays at Processing and no end is scripted, so it is the stop that ends this job.
    printer->queueAnswers(kNext, { answer(200, scanning_testing::jpegPage(16, 16), "image/jpeg") });
    auto recorder = scan(platenScan(), false);
    // Waits until the page is fully written; a stop during the transfer would be a different case.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->pages.size() == 1 && recorder->pages[0]->isSynchronized(); }));
    scanner->stopJob();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->completed; }));
    EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobCompleted(recorder->completion));
    auto paths = methodsAndPaths();
    // Searched for, not compared as a whole list, because the number of page requests before the
    // stop depends on timing.
    EXPECT_NE(std::find(paths.begin(), paths.end(), "DELETE /eSCL/ScanJobs/1"), paths.end());
}

} // namespace escl_scan_job_test
