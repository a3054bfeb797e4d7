// The WS-Scan scan job against the WS-Scan simulator: the requests it
// sends (byte for byte where the ticket is concerned), glass and feeder
// scans, every error code, cancels at each phase, and broken replies.

#include "scanning/wsscan/MPSOAPScanJob.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/wsscan/WSScanTestKit.h"

namespace soap_scan_job_test {

using testsupport::WSScanSimulator;
using Answer = WSScanSimulator::Answer;
using wsscan_testing::ScannerSpec;

// A page of bytes the job passes on without looking at them.
std::string pageBytes(std::size_t size, char fill)
{
    // Bytes 0, 97, 194 and so on are overwritten with their running number, cut to one byte. A
    // page of 40000 bytes thus has markers 0 to 412, the later ones wrapping round after 255.
    // Lost, doubled or swapped stretches then change the content, and the zero byte at the very
    // start would show up code that treats the page as a C string.
    std::string page(size, fill);
    for (std::size_t i = 0; i < size; i += 97)
        page[i] = static_cast<char>(i / 97);
    return page;
}

// Area and start are in pixels at the 300 dpi set below, while the ticket counts in thousandths of
// an inch. The default 2550 by 3300 pixels becomes 2550 / 300 * 1000 = 8500 by 11000.
std::shared_ptr<MPScanInfo> settings(const char* source, platform::Size area = { 2550, 3300 }, platform::Point start = { 0, 0 },
    const char* color = kMPScanColorSpaceColor)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setInputSourceType(source);
    info->setScanResolution({ 300, 300 });
    info->setColorSpace(color);
    info->setStartPoint(start);
    info->setScannedAreaSize(area);
    return info;
}

// A service resolved against the simulator, ready to run one job.
struct Rig {
    // Declared first and so destroyed last: the service that talks to the simulator goes before
    // it.
    WSScanSimulator scanner;
    std::shared_ptr<MPSOAPScanService> service;
    std::shared_ptr<wsscan_testing::JobRecorder> recorder { std::make_shared<wsscan_testing::JobRecorder>() };
    // Weak on purpose. Several tests wait for this pointer to expire to prove that nothing holds
    // the job any longer, which a strong pointer here would prevent.
    std::weak_ptr<MPScanJob> job;

    explicit Rig(const ScannerSpec& spec = {})
    {
        // This reply must be queued before resolve(), whose request takes it. Replies queued by a
        // test afterwards then line up with the job's own requests.
        scanner.enqueue(Answer::reply(wsscan_testing::elementsReply(spec)));
        service = wsscan_testing::serviceOn(scanner.address());
        service->resolve();
        // Resolving goes on while the run loop spins, so the constructor has to wait here before a
        // job can use the configuration.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return !service->isResolving(); }, 60));
        EXPECT_TRUE(service->scannerConfiguration());
    }
    // An ASSERT in this helper leaves only the helper, not the test that called it. If no job was
    // started, the test goes on and fails later, for instance in runToEnd().
    void start(const std::shared_ptr<MPScanInfo>& info)
    {
        auto started = service->startJobWithScanInfo(info);
        ASSERT_TRUE(started);
        // The recorder joins after the service has handed back the job, yet the tests expect
        // "start" as their first event. They rely on that event still reaching a delegate added
        // right after the start.
        started->addDelegate(recorder);
        job = started;
    }
    // The order of the vector is the order of the answers, so a test has to list its replies in
    // the sequence in which the job sends its requests.
    void enqueue(std::vector<std::string> replies)
    {
        for (auto& reply : replies)
            scanner.enqueue(Answer::reply(std::move(reply)));
    }
    bool runToEnd() { return platform::testing::spinUntil([&] { return recorder->ended(); }, 120); }
    // The job's requests (the resolution's one left out).
    std::vector<std::string> names() const
    {
        // Skipping the first entry needs at least one recorded request, which the resolution in
        // the constructor provides. On an empty list, begin() + 1 would be undefined.
        auto all = wsscan_testing::requestNames(scanner);
        return std::vector<std::string>(all.begin() + 1, all.end());
    }
    // Index 0 is the job's own elements check, 1 normally the creation, and so on; the added 1
    // steps over the resolution. at() throws when the request has not arrived yet, so wait for it
    // first.
    std::string body(std::size_t jobRequest) const { return scanner.requests().at(jobRequest + 1).body; }
    bool waitForJobRequests(std::size_t count) const
    {
        // Counts the job's requests as names() does: waiting for 2 needs 3 on the simulator, the
        // resolution's included. It returns once they have arrived, whether or not they have been
        // answered.
        return platform::testing::spinUntil([&] { return scanner.requests().size() >= count + 1; }, 120);
    }
};

// The scale is set through a static function and so outlives a test. Resetting it in the
// destructor also covers a test that an ASSERT leaves early; otherwise later tests would run with
// the shortened times.
struct TimeScale {
    explicit TimeScale(double scale) { MPScanJob::setTimeScaleForTesting(scale); }
    ~TimeScale() { MPScanJob::setTimeScaleForTesting(1); }
};

TEST(SOAPScanJob, AGlassScanSendsItsTicketAndEndsCompleted)
{
    Rig rig;
    std::string page = pageBytes(40000, 'g');
    // One reply for each of the four expected requests: elements check, creation, image, job
    // state.
    rig.enqueue({ wsscan_testing::elementsReply({}), wsscan_testing::createdReply(7), wsscan_testing::imageReply(page),
        wsscan_testing::jobInfoReply("Completed", "JobCompletedSuccessfully") });
    rig.start(settings("Platen"));
    ASSERT_TRUE(rig.runToEnd());
    EXPECT_EQ(rig.recorder->events, (std::vector<std::string> { "start", "ready", "data", "uploaded", "complete" }));
    ASSERT_EQ(rig.recorder->pages.size(), 1u);
    EXPECT_EQ(rig.recorder->pages[0], page);
    EXPECT_EQ(rig.names(), (std::vector<std::string> { "GetScannerElements", "CreateScanJobRequest", "RetrieveImageRequest", "GetJobInfo" }));

    // The counter is shared by the whole process, so the number depends on the jobs that ran
    // before this test. Read after the job has ended and before another is submitted, it is still
    // this job's number.
    int number = MPSOAPScanJob::submittedJobCount();
    std::string n = std::to_string(number);
    // The ticket is compared as one string, so the order of the elements counts as well as their
    // values. The input size, 8500 by 11690, is the scanner's; the scan region, 8500 by 11000,
    // comes from the settings.
    EXPECT_NE(rig.body(1).find("<wscn:CreateScanJobRequest><ScanIdentifier>SOAP Scan Identifier " + n
                  + "</ScanIdentifier><DestinationToken>SOAP Dest token " + n + "</DestinationToken>"
                    "<ScanTicket><JobDescription><JobName>SOAPJob</JobName><JobOriginatingUserName>SOAPJob user</JobOriginatingUserName>"
                    "<JobInformation>SOAPJob info</JobInformation></JobDescription>"
                    "<DocumentParameters><Format>jfif</Format><CompressionQualityFactor>100</CompressionQualityFactor>"
                    "<ImagesToTransfer>0</ImagesToTransfer><InputSource>Platen</InputSource><ContentType>Auto</ContentType>"
                    "<InputSize><InputMediaSize><Width>8500</Width><Height>11690</Height></InputMediaSize>"
                    "<DocumentSizeAutoDetect>false</DocumentSizeAutoDetect></InputSize>"
                    "<Exposure><AutoExposure>true</AutoExposure><ExposureSettings></ExposureSettings></Exposure>"
                    "<MediaSides><MediaFront><ScanRegion><ScanRegionXOffset>0</ScanRegionXOffset><ScanRegionYOffset>0</ScanRegionYOffset>"
                    "<ScanRegionWidth>8500</ScanRegionWidth><ScanRegionHeight>11000</ScanRegionHeight></ScanRegion>"
                    "<ColorProcessing>RGB24</ColorProcessing><Resolution><Width>300</Width><Height>300</Height></Resolution>"
                    "</MediaFront></MediaSides></DocumentParameters><RetrieveImageTimeout>0</RetrieveImageTimeout>"
                    "<ScanManufacturingParameters><DisableImageProcessing>false</DisableImageProcessing></ScanManufacturingParameters>"
                    "</ScanTicket></wscn:CreateScanJobRequest>"),
        std::string::npos)
        << rig.body(1);
    // Both the id and the token have to come from the creation's answer, built here for job 7.
    EXPECT_NE(rig.body(2).find("<wscn:RetrieveImageRequest><JobId>7</JobId><JobToken>token-7</JobToken></wscn:RetrieveImageRequest>"),
        std::string::npos)
        << rig.body(2);
    // The element is spelled jobId here but JobId in the image and cancel requests; the comparison
    // is case-sensitive, so the difference must be kept.
    EXPECT_NE(rig.body(3).find("<wscn:GetJobInfo><jobId>7</jobId></wscn:GetJobInfo>"), std::string::npos) << rig.body(3);
}

TEST(SOAPScanJob, TheTicketKeepsTheRegionInsideTheScannerAndPicksAListedColour)
{
    // RGB24 is missing from this list, so the fallback colour cannot pass for a proper choice:
    // "Color" has to find RGB48, "Gray" and "K" BlackandWhite1.
    Rig rig(ScannerSpec::withColors({ "RGB48", "BlackandWhite1" }));
    struct Case {
        platform::Size area;
        platform::Point start;
        const char* color;
        // Expected values in thousandths of an inch. In the third case 1200 by 1500 pixels give
        // 4000 by 5000, and the start 2100, 3000 gives 7000, 10000. That would reach past the 8500
        // by 11690 glass, so the offsets are pulled back to 8500 - 4000 = 4500 and 11690 - 5000 =
        // 6690. In the last case 30 pixels give 100, which is raised to the minimum of 300.
        double x, y, width, height;
        const char* processing;
    } cases[] = {
        { { 2550, 3300 }, { 0, 0 }, "Color", 0, 0, 8500, 11000, "RGB48" },
        // Wider than the glass: cut to its width, the offset pulled back.
        { { 3000, 3300 }, { 300, 0 }, "Gray", 0, 0, 8500, 11000, "BlackandWhite1" },
        { { 1200, 1500 }, { 2100, 3000 }, "K", 4500, 6690, 4000, 5000, "BlackandWhite1" },
        // A negative offset becomes 0; an area below the minimum grows to it.
        { { 30, 30 }, { -90, -3 }, "Color", 0, 0, 300, 300, "RGB48" },
    };
    for (const auto& c : cases) {
        auto info = settings("Platen", c.area, c.start, c.color);
        // The request is built directly, without running a job. The number is passed in, so the
        // identifiers checked below do not depend on the process-wide counter.
        auto request = MPSOAPScanJob::createScanJobRequest(1, info.get(), rig.service.get(), rig.service->scannerConfiguration().get());
        ASSERT_TRUE(request && request->scanTicket && request->scanTicket->documentParameters);
        EXPECT_EQ(request->scanIdentifier, "SOAP Scan Identifier 1");
        EXPECT_EQ(request->destinationToken, "SOAP Dest token 1");
        const auto& front = request->scanTicket->documentParameters->mediaSides->mediaFront;
        EXPECT_EQ(front->scanRegion->scanRegionXOffset, c.x) << c.area.width;
        EXPECT_EQ(front->scanRegion->scanRegionYOffset, c.y) << c.area.width;
        EXPECT_EQ(front->scanRegion->scanRegionWidth, c.width) << c.area.width;
        EXPECT_EQ(front->scanRegion->scanRegionHeight, c.height) << c.area.width;
        EXPECT_EQ(front->colorProcessing, c.processing) << c.color;
    }
    // No colour list at all: RGB24 whatever the setting.
    for (const char* color : { "Color", "Gray" }) {
        auto info = settings("Adf", { 2550, 3300 }, { 0, 0 }, color);
        // The service still knows its two colours, but the choice is made from the configuration
        // argument. With nullptr there, even "Gray" ends up as RGB24.
        auto request = MPSOAPScanJob::createScanJobRequest(2, info.get(), rig.service.get(), nullptr);
        EXPECT_EQ(request->scanTicket->documentParameters->mediaSides->mediaFront->colorProcessing, "RGB24");
        // The setting is spelled "Adf", the ticket's value "ADF"; the builder has to translate it,
        // not copy it.
        EXPECT_EQ(request->scanTicket->documentParameters->scanInputSource, "ADF");
    }
}

TEST(SOAPScanJob, AFeederScanFetchesPagesUntilARequestFailsAndThenAsksForTheJob)
{
    Rig rig(ScannerSpec::withPaper(true));
    // Pages of different length and fill, so that swapped, merged or repeated pages cannot compare
    // equal.
    std::vector<std::string> pages { pageBytes(30000, '1'), pageBytes(20000, '2'), pageBytes(10000, '3') };
    rig.enqueue({ wsscan_testing::elementsReply(ScannerSpec::withPaper(true)), wsscan_testing::createdReply(7) });
    for (const auto& page : pages)
        rig.enqueue({ wsscan_testing::imageReply(page) });
    // The fault after three good pages is how the job learns that the feeder has run out. It then
    // asks for the job's state and ends normally, whereas a fault on the very first page, tested
    // further down, ends in an error.
    rig.enqueue({ wsscan_testing::faultReply(), wsscan_testing::jobInfoReply("Completed") });
    rig.start(settings("Adf"));
    ASSERT_TRUE(rig.runToEnd());
    EXPECT_EQ(rig.recorder->pages, pages);
    EXPECT_EQ(rig.recorder->count("uploaded"), 3u);
    EXPECT_EQ(rig.recorder->events.back(), "complete");
    // Four image requests for three pages: the last one is the one that fails.
    EXPECT_EQ(rig.names(),
        (std::vector<std::string> { "GetScannerElements", "CreateScanJobRequest", "RetrieveImageRequest", "RetrieveImageRequest",
            "RetrieveImageRequest", "RetrieveImageRequest", "GetJobInfo" }));
    EXPECT_NE(rig.body(1).find("<InputSource>ADF</InputSource>"), std::string::npos);
}

TEST(SOAPScanJob, EveryErrorCodeAndEnd)
{
    struct Case {
        const char* name;
        // Used twice, for the resolution and for the job's own elements check, so the service and
        // the job see the same scanner.
        ScannerSpec status;
        const char* source;
        bool preview;
        // Empty for the first three cases: the job has to end on the elements check alone, before
        // it creates anything on the scanner.
        std::vector<std::string> after; // replies after the job's elements check
        std::string last;                // the last event
        // The state expected in the error's user info; nullopt means that the key must be absent,
        // as it is for errors that arise after the check.
        std::optional<std::string> scannerState;
        bool underlying;
    } cases[] = {
        { "a busy scanner", ScannerSpec::withState("Processing"), "Platen", false, {}, "error:1", "Processing", false },
        { "a feeder preview", ScannerSpec::withPaper(true), "Adf", true, {}, "error:2", "Idle", false },
        { "an empty feeder", ScannerSpec::withPaper(false), "Adf", false, {}, "error:3", "Idle", false },
        { "a jam", {}, "Platen", false, { wsscan_testing::createdReply(7), wsscan_testing::imageReply("x"), wsscan_testing::jobInfoReply("Aborted", "MediaJam") },
            "error:4", std::nullopt, false },
        { "full storage", {}, "Platen", false,
            { wsscan_testing::createdReply(7), wsscan_testing::imageReply("x"), wsscan_testing::jobInfoReply("Aborted", "InternalStorageFull") },
            "error:4", std::nullopt, false },
        { "another abort", {}, "Platen", false,
            { wsscan_testing::createdReply(7), wsscan_testing::imageReply("x"), wsscan_testing::jobInfoReply("Aborted", "Other") }, "error:0",
            std::nullopt, false },
        { "cancelled at the device", {}, "Platen", false,
            { wsscan_testing::createdReply(7), wsscan_testing::imageReply("x"), wsscan_testing::jobInfoReply("Canceled", "JobCanceledAtDevice") },
            "canceled-by-device", std::nullopt, false },
        { "cancelled otherwise", {}, "Platen", false,
            { wsscan_testing::createdReply(7), wsscan_testing::imageReply("x"), wsscan_testing::jobInfoReply("Canceled", "Other") }, "complete",
            std::nullopt, false },
        { "a refused creation", {}, "Platen", false, { wsscan_testing::faultReply() }, "error:0", std::nullopt, true },
        { "a refused glass image", {}, "Platen", false, { wsscan_testing::createdReply(7), wsscan_testing::faultReply() }, "error:0",
            std::nullopt, true },
        { "a refused feeder image with a jam", ScannerSpec::withPaper(true), "Adf", false,
            { wsscan_testing::createdReply(7), wsscan_testing::faultReply(),
                wsscan_testing::elementsReply(ScannerSpec::withState("Stopped", "MediaJam")) },
            "error:4", std::nullopt, false },
        { "a refused feeder image without a jam", ScannerSpec::withPaper(true), "Adf", false,
            { wsscan_testing::createdReply(7), wsscan_testing::faultReply(), wsscan_testing::elementsReply(ScannerSpec::withState("Idle")) },
            "error:0", std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.status);
        rig.enqueue({ wsscan_testing::elementsReply(c.status) });
        rig.enqueue(c.after);
        auto info = settings(c.source);
        info->setPreview(c.preview);
        rig.start(info);
        ASSERT_TRUE(rig.runToEnd());
        EXPECT_EQ(rig.recorder->events.back(), c.last);
        // The cases that end in "complete" or "canceled-by-device" have no error to inspect. An
        // error that is wrongly missing is already caught by the comparison of the last event
        // above.
        if (!rig.recorder->errors.empty()) {
            ASSERT_EQ(rig.recorder->errors.size(), 1u);
            const auto& error = rig.recorder->errors.front();
            EXPECT_EQ(error.domain(), kMPScanJobErrorDomain);
            // Hides the scan settings of the same name within this block. It may be null when the
            // error carries no dictionary, hence the test before the lookup, and count() comes
            // before at() because at() throws on a missing key.
            const auto* info = error.userInfo().asDictionary();
            auto state = info && info->count(kMPScanJobErrorScannerStateKey) ? std::optional<std::string>(info->at(kMPScanJobErrorScannerStateKey).stringValue())
                                                                             : std::nullopt;
            EXPECT_EQ(state, c.scannerState);
            // The refused creation and the refused glass image carry the failed request's error
            // inside. A refused feeder page whose status check is answered does not, with or
            // without a jam.
            EXPECT_EQ(error.underlyingError() != nullptr, c.underlying);
        }
    }
}

TEST(SOAPScanJob, AFeederScannerWithoutAStateIsAskedToScan)
{
    Rig rig;
    // Without paper and with a state this would end as error 3, like the empty feeder above. With
    // the state removed, the job must not trust the empty feeder and has to try the scan.
    ScannerSpec stateless = ScannerSpec::withPaper(false);
    stateless.state.reset();
    // The fault and the second elements reply only bring the job to an end; what matters is that a
    // creation request was sent at all.
    rig.enqueue({ wsscan_testing::elementsReply(stateless), wsscan_testing::createdReply(7), wsscan_testing::faultReply(),
        wsscan_testing::elementsReply({}) });
    rig.start(settings("Adf"));
    ASSERT_TRUE(rig.runToEnd());
    ASSERT_GE(rig.names().size(), 2u);
    EXPECT_EQ(rig.names()[1], "CreateScanJobRequest");
}

TEST(SOAPScanJob, AFailingStatusCheckAfterAFeederFailureEndsTheJobOnce)
{
    Rig rig(ScannerSpec::withPaper(true));
    rig.enqueue({ wsscan_testing::elementsReply(ScannerSpec::withPaper(true)), wsscan_testing::createdReply(7), wsscan_testing::faultReply() });
    // The status check fails; so would every later request.
    rig.scanner.enqueue(Answer::close());
    rig.start(settings("Adf"));
    ASSERT_TRUE(rig.runToEnd());
    // The second GetScannerElements is the status check. Its own failure must not start another
    // check or any further request, so the list stops here.
    EXPECT_EQ(rig.names(),
        (std::vector<std::string> { "GetScannerElements", "CreateScanJobRequest", "RetrieveImageRequest", "GetScannerElements" }));
    EXPECT_EQ(rig.recorder->events, (std::vector<std::string> { "start", "error:0" }));
    ASSERT_EQ(rig.recorder->errors.size(), 1u);
    EXPECT_TRUE(rig.recorder->errors[0].underlyingError()) << "the image request's failure is reported";
}

TEST(SOAPScanJob, AStatusCheckThatStaysUnansweredLetsTheErrorOutAfterItsDelay)
{
    // Made before the rig, so the shortened times hold until the rig is gone. The job's 5 second
    // wait for the status check shrinks to a fraction of a second.
    TimeScale fast(0.01);
    Rig rig(ScannerSpec::withPaper(true));
    rig.enqueue({ wsscan_testing::elementsReply(ScannerSpec::withPaper(true)), wsscan_testing::createdReply(7), wsscan_testing::faultReply() });
    // The simulator takes the status request and does not answer it, so only the job's own delay
    // can let the pending error out.
    rig.scanner.enqueue(Answer::silence());
    rig.start(settings("Adf"));
    ASSERT_TRUE(rig.runToEnd());
    EXPECT_EQ(rig.recorder->events, (std::vector<std::string> { "start", "error:0" }));
    ASSERT_EQ(rig.recorder->errors.size(), 1u);
    // With no status to go by, the error kept back is reported as it was, still carrying the image
    // request's failure.
    EXPECT_TRUE(rig.recorder->errors[0].underlyingError());
}

TEST(SOAPScanJob, APageCutShortIsNeverComplete)
{
    std::string page = pageBytes(60000, 'c');
    std::string whole = wsscan_testing::imageReply(page);
    // Dropping the last 30000 bytes cuts into the 60000 byte image: the page begins and delivers
    // data, but its end is missing.
    std::string cut = whole.substr(0, whole.size() - 30000);
    struct Case {
        // The feeder case sends a whole page first, because a failure after a good page normally
        // counts as the end of the paper. A page that breaks off must still end in an error.
        const char* source;
        std::vector<std::string> before; // whole pages first
    } cases[] = { { "Platen", {} }, { "Adf", { page } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Rig rig(ScannerSpec::withPaper(true));
        rig.enqueue({ wsscan_testing::elementsReply(ScannerSpec::withPaper(true)), wsscan_testing::createdReply(7) });
        for (const auto& before : c.before)
            rig.enqueue({ wsscan_testing::imageReply(before) });
        // The two replies after the cut page are bait: a job that wrongly carried on would be told
        // "Completed" and end with "complete" instead of "error:0".
        rig.enqueue({ cut, wsscan_testing::elementsReply({}), wsscan_testing::jobInfoReply("Completed") });
        rig.start(settings(c.source));
        ASSERT_TRUE(rig.runToEnd());
        // "ready" counts the cut page too, since it had begun; "uploaded" counts just the whole
        // ones.
        EXPECT_EQ(rig.recorder->count("ready"), c.before.size() + 1);
        EXPECT_EQ(rig.recorder->count("uploaded"), c.before.size()) << "the cut page is not completed";
        EXPECT_EQ(rig.recorder->events.back(), "error:0");
        EXPECT_LT(rig.recorder->pages.back().size(), page.size());
    }
}

TEST(SOAPScanJob, ACancelWhileCheckingTheScannerReportsAtOnceAndCreatesNothing)
{
    Rig rig;
    // The gate holds back the complete answer, so the cancel surely falls into the elements check.
    rig.scanner.enqueue(Answer::held("elements", "", wsscan_testing::elementsReply({})));
    rig.start(settings("Platen"));
    auto job = rig.job.lock();
    ASSERT_TRUE(rig.waitForJobRequests(1));
    job->cancel();
    // Checked without spinning the run loop in between, so cancel() itself has to report before it
    // returns.
    EXPECT_EQ(rig.recorder->events, (std::vector<std::string> { "start", "canceled-by-client" }));
    rig.scanner.openGate("elements");
    // The late answer only repeats the cancel.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.recorder->count("canceled-by-client") == 2; }, 60));
    EXPECT_EQ(rig.names(), (std::vector<std::string> { "GetScannerElements" }));
}

TEST(SOAPScanJob, ACancelDuringAPageRefusesTheRestAndCancelsTheJobOnTheScanner)
{
    Rig rig;
    // Large enough that plenty of the page is still to come when the cancel is made.
    std::string page = pageBytes(400000, 'p');
    std::string whole = wsscan_testing::imageReply(page);
    std::size_t half = whole.size() / 2;
    rig.enqueue({ wsscan_testing::elementsReply({}), wsscan_testing::createdReply(7) });
    rig.scanner.enqueue(Answer::held("page", whole.substr(0, half), whole.substr(half)));
    rig.enqueue({ wsscan_testing::cancelReply(7) });
    rig.start(settings("Platen"));
    // Waits until part of the page has reached the recorder; a cancel before that would test an
    // earlier phase.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.recorder->count("data") > 0; }, 60));
    // Through the service, which lets go of the job at once.
    rig.service->cancelJob();
    // Opened only after the cancel, so the receiver finds the flag set when the second half
    // arrives and can refuse it.
    rig.scanner.openGate("page");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.recorder->count("canceled-by-client") > 0; }, 120));
    // The cancel is reported as it is sent; the scanner has it a moment later.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !rig.names().empty() && rig.names().back() == "CancelJobRequest"; }, 60));
    // names() leaves out the resolution and body() adds it back, so size() - 1 is the last request
    // in both.
    EXPECT_NE(rig.body(rig.names().size() - 1).find("<wscn:CancelJobRequest><JobId>7</JobId></wscn:CancelJobRequest>"), std::string::npos);
    EXPECT_EQ(rig.recorder->count("uploaded"), 0u);
    EXPECT_LT(rig.recorder->pages.back().size(), page.size());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.job.expired(); }, 60)) << "the job goes once the scanner answered";
}

TEST(SOAPScanJob, ACancelDuringCreationCancelsTheJobWhenTheAnswerComes)
{
    Rig rig;
    rig.enqueue({ wsscan_testing::elementsReply({}) });
    rig.scanner.enqueue(Answer::held("created", "", wsscan_testing::createdReply(9)));
    rig.enqueue({ wsscan_testing::cancelReply(9) });
    rig.start(settings("Platen"));
    // The second request is the creation. Once it has arrived, the scanner may already have made a
    // job whose id is not known here yet.
    ASSERT_TRUE(rig.waitForJobRequests(2));
    // The rig keeps the base type, but isScanJobStarted() and isCanceled() belong to the derived
    // class. This strong pointer also keeps the job alive to the end of the test, so its release
    // is left to the next test.
    auto job = std::dynamic_pointer_cast<MPSOAPScanJob>(rig.job.lock());
    job->cancel();
    EXPECT_EQ(rig.recorder->count("canceled-by-client"), 0u) << "the creation answer is awaited";
    rig.scanner.openGate("created");
    // Two reports are expected for a single cancel, so a delegate must put up with being told more
    // than once.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.recorder->count("canceled-by-client") == 2; }, 60));
    // The creation's answer is kept even though the job is cancelled, because the cancel request
    // needs the id in it.
    EXPECT_TRUE(job->isScanJobStarted());
    EXPECT_TRUE(job->isCanceled());
    EXPECT_EQ(rig.names(), (std::vector<std::string> { "GetScannerElements", "CreateScanJobRequest", "CancelJobRequest" }));
    EXPECT_NE(rig.body(2).find("<JobId>9</JobId>"), std::string::npos);
}

TEST(SOAPScanJob, ACancelDuringCreationUnansweredInTimeStillCancelsTheJobThatComesLater)
{
    TimeScale fast(0.01);
    Rig rig;
    rig.enqueue({ wsscan_testing::elementsReply({}) });
    rig.scanner.enqueue(Answer::held("created", "", wsscan_testing::createdReply(11)));
    rig.enqueue({ wsscan_testing::cancelReply(11) });
    rig.start(settings("Platen"));
    ASSERT_TRUE(rig.waitForJobRequests(2));
    // Through the service, which lets go of the job at once.
    rig.service->cancelJob();
    // The gate is still closed, so this report can only come from the notice delay, 10 seconds
    // before scaling, and not from an answer.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.recorder->count("canceled-by-client") == 1; }, 60));
    ASSERT_FALSE(rig.job.expired()) << "the job waits for the scanner's answer";
    rig.scanner.openGate("created");
    // Elements check, creation and cancel: the third request proves that the late answer was still
    // acted on after the user had been told.
    ASSERT_TRUE(rig.waitForJobRequests(3));
    EXPECT_EQ(rig.names().back(), "CancelJobRequest");
    EXPECT_NE(rig.body(2).find("<wscn:CancelJobRequest><JobId>11</JobId></wscn:CancelJobRequest>"), std::string::npos);
    // Once the scanner has answered the cancel, the job has to let go of itself; otherwise it
    // would stay in memory for good.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.job.expired(); }, 60));
    EXPECT_EQ(rig.recorder->count("data"), 0u);
}

TEST(SOAPScanJob, ACancelDuringACreationThatFailsEndsWithoutACancelRequest)
{
    Rig rig;
    rig.enqueue({ wsscan_testing::elementsReply({}) });
    // A fault in place of the creation's answer: no job came into being and there is no id to
    // cancel.
    rig.scanner.enqueue(Answer::held("created", "", wsscan_testing::faultReply()));
    rig.start(settings("Platen"));
    ASSERT_TRUE(rig.waitForJobRequests(2));
    rig.service->cancelJob();
    rig.scanner.openGate("created");
    // A failed creation has to release the job too, not just an answered cancel request.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rig.job.expired(); }, 60));
    // Reported exactly once, unlike the cancel whose creation succeeds.
    EXPECT_EQ(rig.recorder->count("canceled-by-client"), 1u);
    EXPECT_EQ(rig.names(), (std::vector<std::string> { "GetScannerElements", "CreateScanJobRequest" }));
}

} // namespace soap_scan_job_test
