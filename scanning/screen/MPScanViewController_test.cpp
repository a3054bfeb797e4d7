// The scan screen driven as its variants and the scan task drive it, with
// a scan service whose job reports exactly what the test tells it to.

#include "scanning/screen/MPScanViewController.h"

#include <gtest/gtest.h>

#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanJobState.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scan_view_controller_test {

using platform::testing::spinUntil;
using scan_screens_testing::RecordingScanDelegate;
using scan_screens_testing::TestScanViewController;
using scanning_testing::FakeScanJob;
using scanning_testing::FakeScanService;

platform::Value pageState(const char* key, const char* state)
{
    return platform::Value::dictionary({ { key, platform::Value(std::string(state)) } });
}

// Copies by the string's length, so zero bytes inside a JPEG survive, and an empty string becomes
// empty data rather than no call at all.
platform::Data bytesOf(const std::string& text)
{
    return platform::Data(text.begin(), text.end());
}

// A screen on a scanner with a letter-wide glass and feeder, and the task
// as its delegate.
struct ScreenKit {
    // The order matters. The service gets its capabilities before the scanner is made from it, and
    // the input source is set before the layout is updated, because a scan takes its area from the
    // layout. Loading the view comes last.
    explicit ScreenKit(const char* source = kMPScanInputSourcePlaten)
    {
        service = FakeScanService::make("Scanner", "SN-SCREEN");
        // At 300 units to the inch the glass is 8.5 × 11.69 inches and the feeder 8.5 × 14. A
        // letter page of 2550 × 3300 fits both, so its size is not clipped in these tests.
        service->maxScanSize = { 2550, 3508 };
        service->adfMaxSize = { 2550, 4200 };
        service->minimumResolution = { 75, 75 };
        service->resolutions = FakeScanService::resolutionsOf({ 75, 150, 300, 600 });
        service->sources = MPScanService::StringList { kMPScanInputSourcePlaten, kMPScanInputSourceAdf };
        scanner = MPScanner::initWithScanService(service);
        screen = TestScanViewController::make(scanner);
        screen->setDelegate(delegate);
        screen->scanInfo()->setInputSourceType(std::string(source));
        screen->updateScanLayoutControllerWithScanInfo();
        (void)screen->view();
    }

    // Starts a final scan and waits for the job to start.
    std::shared_ptr<FakeScanJob> startScan()
    {
        // Remembering the count keeps a job from an earlier preview from being taken for the new
        // one. The start is reported later through the run loop, hence the wait; null comes back
        // if no job starts in time or if it is not a FakeScanJob, and callers assert on it.
        const auto before = screen->startedJobs.size();
        screen->startScanning();
        if (!spinUntil([&] { return screen->startedJobs.size() > before; }))
            return nullptr;
        return std::dynamic_pointer_cast<FakeScanJob>(screen->startedJobs.back());
    }

    // Plays one upload in the order the screen expects: the page is announced, its bytes come in a
    // single piece, and it is closed. With empty bytes the data call is still made, which is how
    // an upload without content is produced.
    static void sendPage(MPScanJob& job, const std::string& bytes)
    {
        job.notifyJobDidChangeState(pageState(kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload));
        job.notifyJobDidReceiveData(bytesOf(bytes));
        job.notifyJobDidChangeState(pageState(kMPScanJobPostPageStateKey, kMPScanPageStateUploadCompleted));
    }

    // The default state is an empty dictionary, so it carries neither an error nor a cancel and
    // stands for a normal end.
    static void complete(MPScanJob& job, platform::Value state = platform::Value::dictionary({}))
    {
        job.notifyJobDidCompleteWithState(state);
    }

    ~ScreenKit()
    {
        // The service's job holds its settings, which hold the scanner.
        service->setScanJob(nullptr);
    }

    // Declared first so that it is set up before the other members and destroyed after them; the
    // screen and the scanner thus live entirely within the temporary container.
    platform::testing::TemporaryContainer container;
    std::shared_ptr<RecordingScanDelegate> delegate = std::make_shared<RecordingScanDelegate>();
    std::shared_ptr<FakeScanService> service;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<TestScanViewController> screen;
};

struct IndexCase {
    const char* source;
    int pages;
    std::vector<unsigned> indexes;
};

// The glass gives a page without index (0); the feeder numbers from 1.
TEST(MPScanViewController, PagesOfAFinalScanReachTheTaskOnceWithTheirIndexesAndPreviews)
{
    const IndexCase cases[] = {
        { kMPScanInputSourcePlaten, 1, { 0 } },
        { kMPScanInputSourceAdf, 3, { 1, 2, 3 } },
    };
    for (const auto& c : cases) {
        // A fresh kit for each case, so page numbering and deliveries start from zero again.
        ScreenKit kit(c.source);
        auto job = kit.startScan();
        ASSERT_TRUE(job) << c.source;
        EXPECT_EQ(kit.delegate->startedScans, 1);
        for (int sheet = 0; sheet < c.pages; ++sheet)
            ScreenKit::sendPage(*job, scanning_testing::jpegPage(40 + sheet, 60));
        ScreenKit::complete(*job);
        // Completion alone does not deliver. The scaled images come through the run loop, so the
        // test has to let it turn before it looks at the deliveries.
        ASSERT_TRUE(spinUntil([&] { return !kit.delegate->deliveries.empty(); })) << c.source;
        ASSERT_EQ(kit.delegate->deliveries.size(), 1u) << c.source;
        std::vector<unsigned> indexes;
        for (const auto& page : kit.delegate->deliveries[0]) {
            indexes.push_back(page->index());
            EXPECT_TRUE(page->previewImage()) << "handed over only once every preview is made";
        }
        EXPECT_EQ(indexes, c.indexes) << c.source;
        EXPECT_EQ(kit.screen->pagesAwaitingPreview(), 0u);
        EXPECT_FALSE(kit.screen->isBusy());
    }
}

// Scaling answers come back on the main run loop, so right after the page
// its preview is still being made.
TEST(MPScanViewController, PagesWaitForTheLastPreviewImageAndAreHandedOverOnce)
{
    ScreenKit kit;
    // The test calls finishScanning itself, which lets it finish at the one moment that matters
    // here: after the job has ended but with a preview image still pending.
    kit.screen->finishesWhenJobEnds = false;
    auto job = kit.startScan();
    ASSERT_TRUE(job);
    ScreenKit::sendPage(*job, scanning_testing::jpegPage(64, 48));
    // Holds because the run loop has not turned since the page was sent. A wait placed between the
    // two lines would let the answer in and bring the count to 0.
    ASSERT_EQ(kit.screen->pagesAwaitingPreview(), 1u);
    ScreenKit::complete(*job);
    kit.screen->finishScanning();
    EXPECT_TRUE(kit.delegate->deliveries.empty());
    ASSERT_TRUE(spinUntil([&] { return kit.screen->pagesAwaitingPreview() == 0; }));
    // No second wait follows, so the hand-over must be done by the time the queue is seen empty.
    ASSERT_EQ(kit.delegate->deliveries.size(), 1u);
    EXPECT_TRUE(kit.delegate->deliveries[0][0]->previewImage());
}

TEST(MPScanViewController, TheScanTakesTheLayoutsAreaAndTheFeederIsCentred)
{
    ScreenKit kit(kMPScanInputSourceAdf);
    auto job = kit.startScan();
    ASSERT_TRUE(job);
    // Letter (2550 wide) on a 2550-wide feeder: x 0; the full letter height.
    EXPECT_EQ(job->scanInfo()->startPoint(), (platform::Point { 0, 0 }));
    // The feeder could take a length of 4200, but the scan asks for 3300: the area comes from the
    // paper in the layout, not from the feeder's limit. The start is (2550 - 2550) / 2 = 0.
    EXPECT_EQ(job->scanInfo()->scannedAreaSize(), (platform::Size { 2550, 3300 }));
    EXPECT_EQ(job->scanInfo()->inputSourceType(), std::string(kMPScanInputSourceAdf));
}

struct StrayCase {
    const char* name;
    bool pageFinishedFirst;
};

// Bytes that no announced page can take are a broken exchange.
TEST(MPScanViewController, BytesWithoutAPageCancelTheScan)
{
    const StrayCase cases[] = { { "before ReadyToUpload", false }, { "after the page was finished", true } };
    for (const auto& c : cases) {
        ScreenKit kit;
        auto job = kit.startScan();
        ASSERT_TRUE(job) << c.name;
        if (c.pageFinishedFirst)
            ScreenKit::sendPage(*job, scanning_testing::jpegPage(20, 20));
        // 0 in the first case and 1 in the second, where a whole page went before the stray bytes.
        const auto pagesBefore = kit.screen->genericScanPages().size();
        job->notifyJobDidReceiveData(bytesOf("stray bytes"));
        // Two outcomes are accepted: the job was asked to cancel exactly once, or the screen has
        // already gone idle and dropped its pages. The check that follows on the finished page
        // therefore runs just for the first outcome, where the list still exists.
        EXPECT_TRUE(job->cancels == 1 || (!kit.screen->isBusy() && kit.screen->genericScanPages().empty())) << c.name;
        if (c.pageFinishedFirst && job->cancels == 1) {
            ASSERT_EQ(kit.screen->genericScanPages().size(), pagesBefore) << c.name;
            EXPECT_EQ(kit.screen->genericScanPages()[0]->scannedDataLength(), scanning_testing::jpegPage(20, 20).size())
                << "the finished page is left as it was";
        }
    }
}

struct BadFileCase {
    const char* name;
    std::string bytes;
    bool kept;
};

// A page whose file is no image keeps no preview but stays a page; an
// upload with no bytes at all is no page.
TEST(MPScanViewController, APageThatDoesNotDecodeStaysAmongThePagesWithoutPreview)
{
    // A good JPEG goes first in each case, so the test also shows that a bad second page does no
    // harm to the one before it. A third of the same file serves as the truncated page.
    const auto jpeg = scanning_testing::jpegPage(64, 64);
    const BadFileCase cases[] = {
        { "truncated JPEG", jpeg.substr(0, jpeg.size() / 3), true },
        { "HTML error body", "<html><body>500 Internal Server Error</body></html>", true },
        { "zero bytes", "", false },
    };
    for (const auto& c : cases) {
        ScreenKit kit(kMPScanInputSourceAdf);
        auto job = kit.startScan();
        ASSERT_TRUE(job) << c.name;
        ScreenKit::sendPage(*job, jpeg);
        ScreenKit::sendPage(*job, c.bytes);
        ScreenKit::complete(*job);
        ASSERT_TRUE(spinUntil([&] { return !kit.delegate->deliveries.empty(); })) << c.name;
        const auto& pages = kit.delegate->deliveries[0];
        // The undecodable files give two pages and the empty upload leaves one. The delivery must
        // come in each case, so a page that cannot be decoded may not keep the others waiting for
        // its preview.
        ASSERT_EQ(pages.size(), c.kept ? 2u : 1u) << c.name;
        EXPECT_TRUE(pages[0]->previewImage()) << c.name;
        if (c.kept) {
            EXPECT_FALSE(pages[1]->previewImage()) << c.name;
            // The bad page keeps its place in the feeder's numbering.
            EXPECT_EQ(pages[1]->index(), 2u) << c.name;
        }
    }
}

struct ErrorCase {
    const char* name;
    platform::Value state;
    bool pagesKept;
};

TEST(MPScanViewController, AJamOrAFailedJobKeepsThePagesAndACancelEmptiesThem)
{
    const ErrorCase cases[] = {
        { "feeder jammed", NSDictionary_MPScanJobExtension::stateWithError(NSDictionary_MPScanJobExtension::scanJobError(4)), true },
        { "job failed", NSDictionary_MPScanJobExtension::stateWithError(NSDictionary_MPScanJobExtension::scanJobError(0)), true },
        { "other error", NSDictionary_MPScanJobExtension::stateWithError(NSDictionary_MPScanJobExtension::scanJobError(2)), false },
        { "cancelled by the client", pageState(kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient), false },
    };
    for (const auto& c : cases) {
        ScreenKit kit(kMPScanInputSourceAdf);
        // The job is never completed here and the automatic finish is switched off, so the pages
        // and the busy flag reflect the state report alone.
        kit.screen->finishesWhenJobEnds = false;
        auto job = kit.startScan();
        ASSERT_TRUE(job) << c.name;
        ScreenKit::sendPage(*job, scanning_testing::jpegPage(30, 30));
        job->notifyJobDidChangeState(c.state);
        EXPECT_EQ(kit.screen->genericScanPages().size(), c.pagesKept ? 1u : 0u) << c.name;
        // Kept pages and the busy flag go together: after a jam the screen still owns an open
        // scan, while a dropped scan leaves it free for the next start.
        EXPECT_EQ(kit.screen->isBusy(), c.pagesKept) << c.name;
    }
}

TEST(MPScanViewController, AFeederPreviewStartsNoJobAndAcceptsNoPages)
{
    ScreenKit kit(kMPScanInputSourceAdf);
    kit.screen->startPreviewScanning();
    EXPECT_EQ(kit.screen->count("feederPreviewRefused"), 1);
    // Counts at the service, below the screen, so a job that was started but not reported would be
    // noticed too.
    EXPECT_EQ(kit.service->starts, 0);
    EXPECT_FALSE(kit.screen->isBusy());
    EXPECT_TRUE(kit.screen->previewScanPages().empty());
    EXPECT_TRUE(kit.delegate->deliveries.empty());
}

TEST(MPScanViewController, AGlassPreviewScansTheWholeBedAndKeepsItsPageForTheCanvas)
{
    ScreenKit kit;
    // The letter area of 2550 × 3300 differs from the bed's 2550 × 3508. That difference is what
    // lets the test tell the preview's own settings from those of the screen.
    const auto areaBefore = kit.screen->scanInfo()->scannedAreaSize();
    kit.screen->startPreviewScanning();
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->startedJobs.empty(); }));
    auto job = kit.screen->startedJobs.back();
    EXPECT_TRUE(job->scanInfo()->isPreview());
    EXPECT_EQ(job->scanInfo()->scannedAreaSize(), (platform::Size { 2550, 3508 }));
    EXPECT_EQ(job->scanInfo()->startPoint(), (platform::Point { 0, 0 }));
    EXPECT_EQ(job->scanInfo()->scanResolution(), kit.scanner->minResolution());
    ScreenKit::sendPage(*job, scanning_testing::jpegPage(85, 117));
    ScreenKit::complete(*job);
    // There is no wait after completion: the preview page and the image on the layout must be in
    // place when the completion call returns.
    ASSERT_EQ(kit.screen->previewScanPages().size(), 1u);
    EXPECT_TRUE(kit.screen->scanLayoutController().image());
    EXPECT_EQ(kit.screen->scanInfo()->scannedAreaSize(), areaBefore) << "a preview leaves the settings alone";
    // Preview pages never reach the task.
    kit.screen->startScanning();
    EXPECT_TRUE(kit.delegate->deliveries.empty());
}

// A service that has not fetched its capabilities yet: the bed and the
// resolutions are unknown (zero) until it is asked to resolve and answers.
class LateCapabilitiesService : public FakeScanService {
    // The sources are known from the start, so the preview is accepted as one from the glass; just
    // the bed size and the resolutions are left open.
    PLATFORM_CLASS(LateCapabilitiesService, FakeScanService)
public:
    static std::shared_ptr<LateCapabilitiesService> make()
    {
        auto service = MPServiceBase::initWithRawService<LateCapabilitiesService>(
            std::make_shared<printservice_testing::NamedRawService>("late", std::optional<std::string>("SN-LATE")));
        service->sources = MPScanService::StringList { kMPScanInputSourcePlaten };
        return service;
    }
    // Counts the request and does not answer. The test decides with answer() when the reply comes
    // and which one it is, so it can look at the screen while it waits.
    void resolve() override { ++resolves; }
    void answer(bool resolved)
    {
        if (!resolved) {
            notifyDidNotResolve(std::nullopt);
            return;
        }
        // The values are filled in before the notification, because the screen starts its preview
        // on hearing it and reads the bed and the lowest resolution from the service.
        maxScanSize = { 2550, 3508 };
        minimumResolution = { 75, 75 };
        resolutions = FakeScanService::resolutionsOf({ 75, 150, 300 });
        notifyDidResolve();
    }
    int resolves { 0 };
};

PLATFORM_DEFINE_CLASS(LateCapabilitiesService);

// Preview tapped before the scanner knows its bed: the preview asks for the
// capabilities and waits, then scans the whole bed at the lowest
// resolution; when they never come the screen is idle again, without a
// job of no size.
TEST(MPScanViewController, APreviewBeforeTheCapabilitiesWaitsForThem)
{
    for (bool resolved : { true, false }) {
        SCOPED_TRACE(resolved);
        platform::testing::TemporaryContainer container;
        auto service = LateCapabilitiesService::make();
        auto scanner = MPScanner::initWithScanService(service);
        auto screen = TestScanViewController::make(scanner);
        screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourcePlaten));
        (void)screen->view();

        screen->startPreviewScanning();
        EXPECT_EQ(service->resolves, 1);
        // The screen is busy before there is a job, so a second tap during the wait would be
        // ignored.
        EXPECT_TRUE(screen->isBusy());
        EXPECT_TRUE(screen->isWaitingOverlayShown());
        EXPECT_EQ(service->starts, 0) << "no job before the bed is known";

        service->answer(resolved);
        // Either answer must take the overlay away at once, with no turn of the run loop in
        // between.
        EXPECT_FALSE(screen->isWaitingOverlayShown());
        if (resolved) {
            ASSERT_TRUE(spinUntil([&] { return !screen->startedJobs.empty(); }));
            auto job = screen->startedJobs.back();
            EXPECT_TRUE(job->scanInfo()->isPreview());
            EXPECT_EQ(job->scanInfo()->scannedAreaSize(), (platform::Size { 2550, 3508 }));
            EXPECT_EQ(job->scanInfo()->scanResolution(), scanner->minResolution());
            ScreenKit::complete(*job);
        } else {
            EXPECT_EQ(service->starts, 0);
            EXPECT_TRUE(screen->startedJobs.empty());
        }
        screen->finishScanning();
        EXPECT_FALSE(screen->isBusy());
        // This test builds its objects without ScreenKit, so it has to release the job itself, as
        // that kit's destructor does.
        service->setScanJob(nullptr);
    }
}

TEST(MPScanViewController, StartsAndCloseAreIgnoredWhileBusy)
{
    ScreenKit kit;
    auto job = kit.startScan();
    ASSERT_TRUE(job);
    kit.screen->startScanning();
    kit.screen->startPreviewScanning();
    kit.screen->close();
    EXPECT_EQ(kit.screen->startedJobs.size(), 1u);
    EXPECT_EQ(kit.delegate->dismissRequests, 0);
    // The refused preview must leave the flag alone. If it were set, the remaining pages of the
    // running final scan would be collected as preview pages and would not reach the task.
    EXPECT_FALSE(kit.screen->isPreviewScanning());
    // Once the job completes the screen is idle, and the same close() that was ignored before now
    // gives one dismiss request.
    ScreenKit::complete(*job);
    kit.screen->close();
    EXPECT_EQ(kit.delegate->dismissRequests, 1);
}

TEST(MPScanViewController, AnotherScannerDropsThePreviewAndTheSameOneKeepsIt)
{
    ScreenKit kit;
    kit.screen->startPreviewScanning();
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->startedJobs.empty(); }));
    ScreenKit::sendPage(*kit.screen->startedJobs.back(), scanning_testing::jpegPage(85, 117));
    ScreenKit::complete(*kit.screen->startedJobs.back());
    ASSERT_EQ(kit.screen->previewScanPages().size(), 1u);
    auto manager = MPScannersManager::defaultManager();
    // The manager is needed just as an argument: the callback is called directly, so the
    // process-wide current scanner stays as it is. Reporting the same scanner again keeps the
    // preview, yet the variant's hook still runs.
    kit.screen->scannersManagerCurrentScannerDidChange(*manager, kit.scanner, 0);
    EXPECT_EQ(kit.screen->previewScanPages().size(), 1u);
    EXPECT_EQ(kit.screen->count("onCurrentScannerDidChange"), 1);
    auto other = MPScanner::initWithScanService(FakeScanService::make("Other", "SN-OTHER"));
    kit.screen->scannersManagerCurrentScannerDidChange(*manager, other, 0);
    EXPECT_TRUE(kit.screen->previewScanPages().empty());
    EXPECT_EQ(kit.screen->scanInfo()->scanner(), other);
}

TEST(MPScanViewController, WithTheAutomaticSourceTheJobsResolutionIsWrittenBack)
{
    ScreenKit kit(kMPScanInputSourceAutomatic);
    auto job = kit.startScan();
    ASSERT_TRUE(job);
    // Changing the job's settings after the start plays the part of a scanner that settled on its
    // own resolution; the screen has to pick the value up on completion.
    job->scanInfo()->setScanResolution({ 150, 150 });
    ScreenKit::complete(*job);
    EXPECT_EQ(kit.screen->scanInfo()->scanResolution(), (platform::Size { 150, 150 }));
}

TEST(MPScanViewController, WithoutADeviceTheNoScannerViewIsShownAndTheToolbarBlocked)
{
    ScreenKit kit;
    kit.screen->viewWillAppear(false);
    EXPECT_TRUE(kit.screen->isDisabledWorkflowViewShown());
    EXPECT_TRUE(kit.screen->toolbarController().buttonsBlocked());
    EXPECT_TRUE(kit.screen->configurationButton().isHidden());
    kit.screen->viewWillDisappear(false);
    EXPECT_FALSE(kit.screen->isScannerUnavailableTimerRunning());
}

TEST(MPScanViewController, TheForwardArrowIsShownOnlyWhenTheTaskHasPages)
{
    ScreenKit kit;
    kit.screen->makeRightBarButtonItems();
    EXPECT_EQ(kit.screen->navigationItem().rightBarButtonItems().size(), 1u);
    kit.delegate->canNavigateForward = true;
    kit.screen->makeRightBarButtonItems();
    const auto items = kit.screen->navigationItem().rightBarButtonItems();
    ASSERT_EQ(items.size(), 3u);
    // Compares addresses: the bar must hold the very buttons that the accessors return, so that a
    // change such as hiding one shows in the bar.
    EXPECT_EQ(items[0]->customView().get(), &kit.screen->navigateForwardButton());
    EXPECT_EQ(items[2]->customView().get(), &kit.screen->configurationButton());
}

TEST(MPScanViewControllerDeathTest, TheBaseHasNoVariantHooks)
{
    // In this style the child process runs the test binary anew instead of going on from a bare
    // fork, which is the more reliable way when the process may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto screen = MPScanViewController::makeScreen<MPScanViewController>();
            screen->configureScanning();
        },
        "variants");
}

// Every hit that leaves the shared analytics client.
struct ScanHitRecorder {
    ScanHitRecorder()
    {
        // The callback captures this, so the recorder must outlive its use as transport. Hits are
        // stored under the mutex because they may be sent from a thread other than the test's.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
    }
    ~ScanHitRecorder()
    {
        // Removed before the members are destroyed, since a later hit would otherwise reach a dead
        // recorder. Tracking is switched off as well, so the setting does not carry over into the
        // next test.
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        hits.clear();
    }
    // Works on the hits recorded so far and returns its own list, so the result does not change
    // when further hits come in. Hits of other types, such as screen views, are left out.
    std::vector<std::string> events()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& hit : hits) {
            auto type = hit.find("&t");
            if (type == hit.end() || type->second != "event")
                continue;
            // A missing field becomes "-", which keeps the three-part form: an event with neither
            // action nor label reads "Scanning done|-|-", a full one "Scan|Number-of-pages|1".
            auto field = [&](const char* key) {
                auto it = hit.find(key);
                return it == hit.end() ? std::string("-") : it->second;
            };
            found.push_back(field("&ec") + "|" + field("&ea") + "|" + field("&el"));
        }
        return found;
    }
    std::mutex mutex;
    std::vector<MPGANHit> hits;
};

TEST(MPScanViewController, AFinalScanReportsItsSettingsOnlyWhileAnalyticsIsOn)
{
    {
        // The kit's container brings fresh user defaults: the opt-in follows it.
        ScreenKit kit;
        // Declared after the kit and so destroyed before it: the recorder resets the client while
        // the kit's container is still there.
        ScanHitRecorder recorder;
        MPGANEnvironment::environment().enableGATracking(true);
        // Set before the start, because the report describes the settings the scan was started
        // with; this value is what appears as GRAYSCALE below.
        kit.screen->scanInfo()->setColorSpace(std::string(kMPScanColorSpaceGray));
        auto job = kit.startScan();
        ASSERT_TRUE(job);
        ScreenKit::sendPage(*job, scanning_testing::jpegPage(20, 20));
        ScreenKit::complete(*job);
        ASSERT_TRUE(spinUntil([&] { return !kit.delegate->deliveries.empty(); }));
        const auto events = recorder.events();
        auto has = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) != events.end(); };
        // Letter: 2550 × 3300 units = 215.9 × 279.4 mm.
        EXPECT_TRUE(has("Perform scan|Paper size|na-letter"));
        EXPECT_TRUE(has("Perform scan|Repositioning|not used"));
        EXPECT_TRUE(has("Scan|Color|GRAYSCALE"));
        EXPECT_TRUE(has("Scan|Area|215.9x279.4mm"));
        EXPECT_TRUE(has("Scan|Glass|Both"));
        EXPECT_TRUE(has("Scanning started|Scanner|-"));
        EXPECT_TRUE(has("Scanning done|-|-"));
        EXPECT_TRUE(has("Scan|Number-of-pages|1"));
    }
    {
        ScreenKit kit;
        ScanHitRecorder recorder;
        MPGANEnvironment::environment().enableGATracking(true);
        // The opt-out as the settings screen stores it.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
        // Tracking was switched on before the opt-out was stored, so hits from that moment are
        // dropped and the final check covers the scan alone.
        recorder.clear();
        auto job = kit.startScan();
        ASSERT_TRUE(job);
        ScreenKit::sendPage(*job, scanning_testing::jpegPage(20, 20));
        ScreenKit::complete(*job);
        ASSERT_TRUE(spinUntil([&] { return !kit.delegate->deliveries.empty(); }));
        // Checked after the delivery, so the start, the end and the page count have had their
        // chance to be reported. The environment's switch is still on; the stored opt-out alone
        // has to keep the list empty.
        EXPECT_TRUE(recorder.events().empty());
    }
}

} // namespace scan_view_controller_test
