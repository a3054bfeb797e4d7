// The TOVA scan service and job against the printer simulator's scan
// resources, through a scanner and a listener that writes the pages.

#include "scanning/tova/MPTOVAScanJob.h"

#include <gtest/gtest.h>

#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanner.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanPageRecorder.h"
#include "scanning/testing/TOVAScanPrinterFixture.h"
#include "scanning/tova/MPTOVAScanService.h"
#include "tova/MPTOVARequestProcessor.h"

namespace tova_scan_job_test {

using testsupport::PrinterSimulator;
using Answer = PrinterSimulator::ScriptedAnswer;

// The job record that is polled, and the page that the scripted records offer for download.
const char* kJob = "/Scan/Jobs/1";
const char* kPage = "/Scan/Jobs/1/Pages/1";

// The default type suits the XML records and error bodies that the tests queue.
Answer answer(int status, std::string body, std::string type = "text/xml")
{
    Answer scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    scripted.contentType = std::move(type);
    return scripted;
}

// The simulator is shared by the whole suite and reset for each test, while service, scanner and
// job belong to one test. Most scans run through scan(), which drives the main run loop until the
// recorder has seen the end.
class TOVAScanJob : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, "127.0.0.4", 0, false });
        ASSERT_TRUE(printer->start());
        // The port is known only after the start. It is used for the data-model requests and also
        // for the page URLs that the job builds itself.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
        // The factor applies to the polls and to the feeder deadline; the teardown sets it back to
        // 1 because it is shared by all scan jobs.
        MPScanJob::setTimeScaleForTesting(0.05);
    }
    static void TearDownTestSuite()
    {
        MPScanJob::setTimeScaleForTesting(1);
        delete printer;
        printer = nullptr;
    }

    void SetUp() override
    {
        platform::Container::setRoot(m_folder.path());
        // Requests left over from the previous test must finish before the reset, or they could
        // use up answers queued for this test and spoil its request counts.
        printer->waitUntilIdle(10);
        printer->reset();
        scanning_testing::installTOVAScanPrinter(*printer);
        // Answers the settings update. Its size, 2550 by 3300, is the one the job reports as the
        // image size.
        printer->queueAnswers(scanning_testing::kTOVABufferInfoPath, { answer(200, scanning_testing::tovaBufferInfo(2550, 3300)) });
    }

    // Takes the finished or unfinished job away from the service, so it does not stay attached
    // after the test.
    void TearDown() override
    {
        if (service)
            service->setScanJob(nullptr);
    }

    // Returns null when the service does not resolve in time or offers no capabilities, which is
    // why the tests assert the result before using it.
    std::shared_ptr<MPScanner> resolvedScanner()
    {
        auto raw = devices_testing::FakeRawService::make("SN-TOVA", "tova-printer", { printer->address() });
        service = MPServiceBase::initWithRawService<MPTOVAScanService>(raw);
        service->resolve();
        if (!platform::testing::spinUntil([&] { return !service->isResolving(); }) || !service->scanCapabilities())
            return nullptr;
        return MPScanner::initWithScanService(service);
    }

    std::shared_ptr<scanning_testing::ScanPageRecorder> scan(const std::string& source, bool preview = false, bool waitForEnd = true)
    {
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scanner);
        // The last used settings are merged first, so the source, preview flag and area set below
        // are the ones that count.
        scanner->mergeScanInfoWithLastUsed(*info);
        info->setInputSourceType(source);
        info->setPreview(preview);
        info->setScannedAreaSize({ 2550, 3300 });
        auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
        // Added before the start, because the job reports its start during startJobWithScanInfo
        // and the recorder would miss that event.
        scanner->addDelegate(recorder);
        job = std::dynamic_pointer_cast<MPTOVAScanJob>(scanner->startJobWithScanInfo(info));
        EXPECT_TRUE(job);
        // With waitForEnd off the caller gets the recorder while the scan is still running, as the
        // cancel test needs.
        if (waitForEnd) {
            EXPECT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }));
        }
        return recorder;
    }

    // Lists method and path of the requests whose path begins with the prefix; rfind with position
    // 0 compares at the start only.
    static std::vector<std::string> sent(const std::string& prefix)
    {
        std::vector<std::string> list;
        for (const auto& request : printer->requests())
            if (request.path.rfind(prefix, 0) == 0)
                list.push_back(request.method + " " + request.path);
        return list;
    }

    static PrinterSimulator* printer;
    platform::testing::TemporaryFolder m_folder;
    std::shared_ptr<MPTOVAScanService> service;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<MPTOVAScanJob> job;
};

PrinterSimulator* TOVAScanJob::printer = nullptr;

// No job is started: the values come from resolving the service and reading its capabilities.
TEST_F(TOVAScanJob, TheServiceGivesItsDefaultsFromTheCapabilities)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    EXPECT_EQ(service->priority(), 95u);
    platform::Value defaults = service->defaultSettings();
    EXPECT_EQ(defaults["colorSpace"].stringValue(), "Color");
    EXPECT_EQ(defaults["fileFormat"].stringValue(), "Jpeg");
    EXPECT_EQ(defaults["sharpeningLevel"].integerValue(), 128);
    EXPECT_EQ(defaults["noiseRemoval"].integerValue(), 0);
    EXPECT_EQ(defaults["tone"]["kMPScanToneMapBrightnessKey"].integerValue(), 1000);
    EXPECT_EQ(defaults["scanResolution"].stringValue(), "{300, 300}");
    EXPECT_EQ(service->minResolutionForInputSource("Platen", false), (platform::Size { 75, 75 }));
    EXPECT_EQ(service->supportedColorModes(), (std::vector<std::string> { "Color", "Gray" }));
}

TEST_F(TOVAScanJob, APlatenPageReportsEverythingInOrder)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    std::string page = scanning_testing::jpegPage(30, 20);
    printer->setDocument(kPage, page);
    // The first poll offers the page, and the poll after the download has no further page but
    // reports the finished one with 20 lines. That second record gives both the post-scan state
    // and the completion.
    printer->queueAnswers(kJob, { answer(200, scanning_testing::tovaScanJobRecord("ReadyToUpload", kPage, "", 0)),
                                    answer(200, scanning_testing::tovaScanJobRecord("", "", "UploadCompleted", 20)) });
    auto recorder = scan("Platen");
    ASSERT_TRUE(recorder->completed);
    // The image size comes from the settings update, so it precedes every page event; the ready
    // state comes before the bytes of its page.
    std::vector<std::string> expected { "start", "state:kMPScanJobStateImageSizeKey={2550, 3300}", "state:kMPScanJobPrePageStateKey=ReadyToUpload",
        "data:" + std::to_string(page.size()), "state:kMPScanJobPostPageStateKey=UploadCompleted,kMPScanJobPostPageTotalLinesKey=20", "complete" };
    EXPECT_EQ(recorder->events, expected);
    ASSERT_EQ(recorder->pages.size(), 1u);
    EXPECT_TRUE(recorder->pages[0]->isSynchronized());
    auto puts = printer->requests();
    // The first PUT is the settings update of the buffer information, sent before the job is
    // created.
    auto put = std::find_if(puts.begin(), puts.end(), [](const auto& r) { return r.method == "PUT"; });
    ASSERT_NE(put, puts.end());
    EXPECT_NE(put->body.find("<InputSource>Platen</InputSource>"), std::string::npos);
    EXPECT_NE(put->body.find("<ToneMap>"), std::string::npos);
}

// Each case changes the status document and starts a new scan that must be refused. The busy
// scanner is refused although the source is the glass, and the preview is refused although the
// feeder is loaded. "Opened" matches no known feeder state and gives code 0, the general error.
TEST_F(TOVAScanJob, TheStartingCheckGivesItsErrorCodes)
{
    struct Case {
        std::string scannerState;
        std::string adfState;
        std::string source;
        bool preview;
        int code;
    } cases[] = {
        { "BusyWithCopy", "Loaded", "Platen", false, 1 },
        { "Idle", "Loaded", "Adf", true, 2 },
        { "Idle", "Empty", "Adf", false, 3 },
        { "Idle", "Jammed", "Adf", false, 4 },
        { "Idle", "Opened", "Adf", false, 0 },
    };
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    for (const auto& c : cases) {
        printer->setDocument(scanning_testing::kTOVAScanStatusPath, scanning_testing::tovaScanStatus(c.scannerState, c.adfState));
        auto recorder = scan(c.source, c.preview);
        ASSERT_FALSE(recorder->states.empty());
        auto error = NSDictionary_MPScanJobExtension::scanJobError(recorder->states.back());
        ASSERT_TRUE(error) << c.code;
        EXPECT_EQ(error->code(), c.code);
        // A busy scanner reports its own state in the user info, while the feeder errors report
        // the feeder's state under the same key.
        EXPECT_EQ(error->userInfo()["ScannerState"].stringValue(), c.code == 1 ? c.scannerState : c.adfState);
        // Otherwise the recorder of this case would go on recording the scans of the later cases.
        scanner->removeDelegate(recorder.get());
    }
    // A refusal comes before the job path is resolved, so nothing may have been sent to the jobs
    // path in any of the cases.
    EXPECT_TRUE(sent(scanning_testing::kTOVAScanJobsPath).empty());
}

TEST_F(TOVAScanJob, AutomaticWithAnEmptyFeederScansOnTheGlass)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    // The record has no page at all, so the job completes at the first poll without a download;
    // the test is about the settings that were sent.
    printer->queueAnswers(kJob, { answer(200, scanning_testing::tovaScanJobRecord("", "", "", 0)) });
    auto recorder = scan("Automatic");
    ASSERT_TRUE(recorder->completed);
    auto requests = printer->requests();
    auto put = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "PUT"; });
    ASSERT_NE(put, requests.end());
    // "Automatic" must have been resolved before the settings were built, so the document names
    // the glass.
    EXPECT_NE(put->body.find("<InputSource>Platen</InputSource>"), std::string::npos);
}

// A feeder scan whose page record cannot be read and whose status check
// fails as well ends with one error report, and nothing waits to send
// a second one.
TEST_F(TOVAScanJob, AFeederFailureIsReportedOnceWhenTheStatusCheckFailsToo)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    // The first answer lets the scan start, and the second makes the feeder check fail.
    printer->queueAnswers(scanning_testing::kTOVAScanStatusPath,
        { answer(200, scanning_testing::tovaScanStatus("Idle", "Loaded")), answer(500, "<error/>") });
    // The failed record starts the feeder check. The failing status then ends the job directly,
    // because a failure in that step does not ask for the status again.
    printer->queueAnswers(kJob, { answer(500, "<error/>") });
    auto recorder = scan("Adf");
    // Waits for the check to be over, so that a second report from the delayed completion would be
    // counted too.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !job->isCompletionScheduled(); }));
    std::size_t errors = 0;
    for (const auto& state : recorder->states)
        errors += NSDictionary_MPScanJobExtension::scanJobError(state) ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_FALSE(job->isCompletionScheduled());
}

TEST_F(TOVAScanJob, AFeederFailureWithAJamReportsCodeFourOnce)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    // The feeder is loaded at the start and jammed at the check. The same request is answered
    // differently because the job asks for the status twice.
    printer->queueAnswers(scanning_testing::kTOVAScanStatusPath,
        { answer(200, scanning_testing::tovaScanStatus("Idle", "Loaded")), answer(200, scanning_testing::tovaScanStatus("Idle", "Jammed")) });
    printer->queueAnswers(kJob, { answer(500, "<error/>") });
    auto recorder = scan("Adf");
    // The last state must carry the jam, not the error of the unreadable job record that led to
    // the check.
    auto error = NSDictionary_MPScanJobExtension::scanJobError(recorder->states.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 4);
    EXPECT_FALSE(job->isCompletionScheduled());
}

TEST_F(TOVAScanJob, CancelAfterTheJobExistsWaitsForThePrinter)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    // The printer is still scanning: the record is polled again and again.
    std::vector<Answer> records(200, answer(200, scanning_testing::tovaScanJobRecord("Scanning", "", "", 0)));
    printer->queueAnswers(kJob, records);
    auto recorder = scan("Platen", false, false);
    // Two requests show that the job exists and that polling repeats, so the cancel has to go
    // through the printer.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return printer->requestCount(kJob) >= 2; }));
    scanner->cancelJob();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }));
    EXPECT_TRUE(NSDictionary_MPScanJobExtension::isScanJobCanceledByClient(recorder->states.back()));
    auto requests = printer->requests();
    // The path is compared as well, because the settings update is also a PUT and was sent
    // earlier.
    auto put = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "PUT" && r.path == kJob; });
    ASSERT_NE(put, requests.end());
    EXPECT_NE(put->body.find("Canceled"), std::string::npos);
}

TEST_F(TOVAScanJob, TheNextPageWaitsUntilItIsWanted)
{
    scanner = resolvedScanner();
    ASSERT_TRUE(scanner);
    printer->setDocument(kPage, scanning_testing::jpegPage(8, 8));
    // The first record offers the page while the next one is not wanted, so the job parks. The
    // second offers the same page again after permission is given, and the third closes it and
    // ends the job.
    printer->queueAnswers(kJob, { answer(200, scanning_testing::tovaScanJobRecord("ReadyToUpload", kPage, "", 0)),
                                    answer(200, scanning_testing::tovaScanJobRecord("ReadyToUpload", kPage, "", 0)),
                                    answer(200, scanning_testing::tovaScanJobRecord("", "", "UploadCompleted", 8)) });
    auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
    auto info = MPScanInfo::defaultScanInfo();
    info->setInputSourceType("Platen");
    scanner->addDelegate(recorder);
    job = std::dynamic_pointer_cast<MPTOVAScanJob>(scanner->startJobWithScanInfo(info));
    ASSERT_TRUE(job);
    // Set before the run loop turns again, so the permission is already off when the first job
    // record is read.
    job->setShouldScanNextPage(false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return job->isWaitingToScanNextPage(); }));
    // One request and no page: a waiting job neither polls nor announces the page.
    EXPECT_EQ(printer->requestCount(kJob), 1u);
    EXPECT_TRUE(recorder->pages.empty());
    job->setShouldScanNextPage(true);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->completed; }));
    // The page was offered in two records but must be taken once.
    EXPECT_EQ(recorder->pages.size(), 1u);
}

} // namespace tova_scan_job_test
