// The phone and tablet scan screens end to end against the eSCL printer
// fixture: a preview on the glass reaches the canvas, settings changed
// through the settings sheet or popover go out in the job's settings
// document, and the pages of a glass scan and of three feeder sheets reach
// the task with their preview images while the progress panel counts them.
// The same on the TOVA scan printer, the refusals of both printers in the
// progress panel, a scanner that disappears mid-scan (the general problem,
// the finished pages kept) and a printer that stays unreachable (the
// unavailable alert).

#include <algorithm>

#include <gtest/gtest.h>

#include "app/shell/MPBackgroundTaskManager.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"
#include "tova/MPTOVARequestScheduler.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationController.h"
#include "scanning/MPScanConstants.h"
#include "scanning/escl/MPTOVAUScanJob.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "scanning/progress/MPiPadScanProgressController.h"
#include "scanning/progress/MPiPhoneScanProgressController.h"
#include "scanning/screen/MPiPadScanViewController.h"
#include "scanning/screen/MPiPhoneScanViewController.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/settings/MPScannerConfigurationController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/TOVAScanPrinterFixture.h"
#include "scanning/MPScanInterface.h"
#include "scanning/wsscan/WSScanTestKit.h"
#include "devices/MPDeviceTraits.h"
#include "scanning/tova/MPTOVAScanService.h"
#include "scanning/toolbar/MPiPadScanToolbarController.h"
#include "tova/MPTOVARequestProcessor.h"
#include "ui/testing/UITestStage.h"

namespace scan_screen_end_to_end_test {

using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using testsupport::PrinterSimulator;
using Answer = PrinterSimulator::ScriptedAnswer;

// The created job's Location header and the status document name this path, and the pages are
// queued under its NextDocument. The paths have to agree, or the job would ask where no page is
// waiting.
const char* const kJobPath = "/eSCL/ScanJobs/1";
const char* const kNextPath = "/eSCL/ScanJobs/1/NextDocument";

// A variant whose current scanner is the test's.
template <class Variant>
class BoundScreen : public Variant {
public:
    // The scanner is stored before initWithNibName() runs, so that currentScanner() already has an
    // answer if initialisation asks for it.
    static std::shared_ptr<BoundScreen> make(std::shared_ptr<MPScanner> scanner)
    {
        auto screen = std::make_shared<BoundScreen>();
        screen->scanner = std::move(scanner);
        screen->initWithNibName();
        return screen;
    }
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<MPDevice> device; // none: the devices manager's
    // The pages the screen holds for the task.
    std::vector<std::shared_ptr<MPScanPage>> keptPages() { return this->scanPages(); }

protected:
    std::shared_ptr<MPScanner> currentScanner() const override { return scanner; }
    // With no device of its own the screen falls back to the variant's current device. Only the
    // test of the unreachable printer passes one.
    std::shared_ptr<MPDevice> currentDevice() const override { return device ? device : Variant::currentDevice(); }
};

// Builds one answer for the simulator's queue. The documents in `then` are put in place along with
// the answer, so the printer's status can move on in step with the job: the answer that creates
// the job also brings the "Processing" status.
Answer scripted(int status, std::string body, std::string type, std::map<std::string, std::string> then = {})
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(type);
    answer.thenDocuments = std::move(then);
    return answer;
}

class ScanScreenEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator();
        ASSERT_TRUE(printer->start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
        // Shortens the waits of the scan jobs for the whole suite. The value is static, so
        // TearDownTestSuite() sets it back to 1 for the tests that run after this suite.
        MPTOVAUScanJob::setTimeScaleForTesting(0.05);
    }
    static void TearDownTestSuite()
    {
        MPTOVAUScanJob::setTimeScaleForTesting(1);
        delete printer;
        printer = nullptr;
    }
    // Run by the framework once and by the tests again at the start of each pass. Waiting for the
    // printer to be idle comes before the reset, so that a late request of the previous pass is
    // not recorded against the next one.
    void SetUp() override
    {
        printer->waitUntilIdle(10);
        printer->reset();
        scanning_testing::installESCLPrinter(*printer);
    }
    // Releases the job the service still holds. When an assertion leaves a test in the middle of a
    // pass, the framework's own call still does this.
    void TearDown() override
    {
        if (service)
            service->setScanJob(nullptr);
    }

    // Resolves the service against the simulator and wraps it in a scanner, or returns null when
    // no capabilities arrive. The service is kept in the fixture so that TearDown() can reach it.
    std::shared_ptr<MPScanner> resolvedScanner()
    {
        auto raw = devices_testing::FakeRawService::make("SN-E2E-ESCL", "escl-printer", { printer->address() });
        service = MPServiceBase::initWithRawService<MPTOVAUScanService>(raw);
        service->resolve();
        if (!spinUntil([&] { return service->scanCapabilities() != nullptr || !service->isResolving(); }))
            return nullptr;
        return service->scanCapabilities() ? MPScanner::initWithScanService(service) : nullptr;
    }

    // The printer takes one job of `sheets` pages, then ends it.
    static void scriptJob(const std::string& adfState, int sheets)
    {
        // Clears the printer again, although SetUp() has done so, because one pass scripts several
        // jobs. Without it the preview's POST would still come first and postedSettings() would
        // return the preview's settings for the glass scan.
        printer->reset();
        scanning_testing::installESCLPrinter(*printer);
        if (!adfState.empty())
            printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", adfState));
        // Answers the job's POST with 201. From then on the job's own path has a document and the
        // status shows the job as "Processing".
        Answer created = scripted(201, "", "text/plain",
            { { kJobPath, "<job/>" },
                { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Processing", adfState, kJobPath, "Processing") } });
        created.headers = { { "Location", kJobPath } };
        printer->queueAnswers(scanning_testing::kESCLJobsPath, { created });
        // Each sheet is one 200 with a picture, followed by a single 404. Three sheets make four
        // answers. The "Completed" status comes only with the 404, so the job cannot look finished
        // before its last page has been fetched.
        std::vector<Answer> answers;
        for (int sheet = 1; sheet <= sheets; ++sheet)
            answers.push_back(scripted(200, scanning_testing::jpegPage(40 + sheet, 60), "image/jpeg"));
        answers.push_back(scripted(404, "<html><body>No more pages</body></html>", "text/html",
            { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", kJobPath, "Completed") } }));
        printer->queueAnswers(kNextPath, answers);
    }

    // Finds the first POST since the last reset. With no POST it returns an empty string, and the
    // checks on the body then fail with nothing to print.
    static std::string postedSettings()
    {
        auto posted = printer->requests();
        auto post = std::find_if(posted.begin(), posted.end(), [](const auto& r) { return r.method == "POST"; });
        return post == posted.end() ? std::string() : post->body;
    }

    static PrinterSimulator* printer;
    std::shared_ptr<MPTOVAUScanService> service;
};

PrinterSimulator* ScanScreenEndToEnd::printer = nullptr;

// The screen of one idiom inside a navigation stack on the stage.
struct Stand {
    // Exactly one of `pad` and `phone` is filled, and `screen` points to the same object through
    // the common base. The scanner and the device are set before the view goes on the stage, so
    // laying it out already finds them.
    Stand(UserInterfaceIdiom idiom, std::shared_ptr<MPScanner> scanner, std::shared_ptr<MPDevice> device = nullptr)
        : tablet(idiom == UserInterfaceIdiom::Pad)
        , stage(tablet ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
    {
        if (tablet) {
            pad = BoundScreen<MPiPadScanViewController>::make(std::move(scanner));
            pad->device = std::move(device);
            screen = pad;
        } else {
            phone = BoundScreen<MPiPhoneScanViewController>::make(std::move(scanner));
            phone->device = std::move(device);
            screen = phone;
        }
        screen->setDelegate(delegate);
        // The screen is the root of the navigation stack, which becomes a child of the stage's
        // root controller. Its view is sized to the root's bounds before it is added, and the
        // layout pass follows, so the screen has its real size before a test uses it.
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        screen->makeRightBarButtonItems();
    }
    // Takes the view off the stage while the navigation controller, the screen and the stage all
    // still exist.
    ~Stand() { navigation->view()->removeFromSuperview(); }

    // Grey at 300 dpi through the sheet (then Done) or the popover.
    void chooseSettings()
    {
        // Opens the sheet or the popover first; the scan info is then edited directly instead of
        // through the controls. Only the way of closing the change differs: the phone finishes the
        // configuration, while the tablet has to be told that a setting changed.
        screen->configureScanning();
        auto info = screen->scanInfo();
        info->setScanResolution({ 300, 300 });
        info->setShouldUsePreferredResolutionForScan(false);
        info->setColorSpace(std::string(kMPScanColorSpaceGray));
        if (tablet) {
            auto popover = std::dynamic_pointer_cast<MPIPadScannerConfigurationController>(pad->settingsPopover()->contentViewController());
            // The popover's controller is the listener for setting changes, so the test sends it
            // the notice a control would send, with the old value Color and the new value Gray.
            // The scan info already holds Gray at this point.
            popover->settingsChangeNotifierDidChangeSetting(*popover->rootController(), "colorSpace",
                platform::Value(std::string(kMPScanColorSpaceColor)), platform::Value(std::string(kMPScanColorSpaceGray)));
        } else {
            phone->configurationController().finishConfiguration();
        }
    }

    // The tablet counts pages in the progress controller of its toolbar, the phone in a progress
    // controller of the screen itself. A toolbar of another class gives 0, so a comparison with
    // the sheet count fails instead of crashing.
    unsigned countedPages()
    {
        if (tablet) {
            auto* toolbar = dynamic_cast<MPiPadScanToolbarController*>(&screen->toolbarController());
            return toolbar ? toolbar->progressController()->pageNumber() : 0;
        }
        return phone->scanProgressController().pageNumber();
    }

    // Goes through the typed pointers because keptPages() belongs to BoundScreen and the common
    // base pointer does not offer it.
    std::vector<std::shared_ptr<MPScanPage>> keptPages() { return tablet ? pad->keptPages() : phone->keptPages(); }

    // Takes the same two routes as countedPages(). The tests poll it inside spinUntil(), so it
    // looks the controller up anew on each call.
    std::string statusMessage()
    {
        if (tablet) {
            auto* toolbar = dynamic_cast<MPiPadScanToolbarController*>(&screen->toolbarController());
            return toolbar ? toolbar->progressController()->statusMessage() : std::string();
        }
        return phone->scanProgressController().statusMessage();
    }

    // Has to stay declared before `stage`: members are initialised in the order of declaration,
    // and the stage's size is chosen from this flag.
    bool tablet;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<scan_screens_testing::RecordingScanDelegate> delegate = std::make_shared<scan_screens_testing::RecordingScanDelegate>();
    std::shared_ptr<BoundScreen<MPiPhoneScanViewController>> phone;
    std::shared_ptr<BoundScreen<MPiPadScanViewController>> pad;
    std::shared_ptr<MPScanViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

// One screen goes through the whole sequence on each idiom: preview, settings, glass scan, feeder
// scan. This also shows that a finished preview or scan leaves the screen ready for the next one.
TEST_F(ScanScreenEndToEnd, PreviewSettingsGlassAndFeederScansOnBothIdioms)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner);
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        auto& screen = *stand.screen;

        // Preview on the glass: the picture lands on the canvas.
        screen.scanInfo()->setInputSourceType(std::string(kMPScanInputSourcePlaten));
        // A preview fetches its picture through a job like any other, so it needs one scripted
        // page. The empty feeder state keeps the status that installing the printer set up.
        scriptJob("", 1);
        screen.startPreviewScanning();
        // A preview makes no delivery to wait for, so its end is seen by the screen no longer
        // being busy.
        ASSERT_TRUE(spinUntil([&] { return !screen.isBusy(); })) << name;
        EXPECT_TRUE(screen.scanLayoutController().image()) << name;
        EXPECT_TRUE(stand.delegate->deliveries.empty()) << "a preview is not handed to the task";

        stand.chooseSettings();
        EXPECT_FALSE(screen.isBusy()) << name;

        // The same table as in a plain scan, but run on one screen. The glass page has index 0 and
        // the feeder sheets count from 1.
        struct Step {
            const char* source;
            const char* adfState;
            int sheets;
            std::vector<unsigned> indexes;
            const char* esclSource;
        };
        const Step steps[] = {
            { kMPScanInputSourcePlaten, "", 1, { 0 }, "Platen" },
            { kMPScanInputSourceAdf, "ScannerAdfLoaded", 3, { 1, 2, 3 }, "Feeder" },
        };
        for (const auto& step : steps) {
            // Without this the wait below would be satisfied at once by the delivery of the
            // previous step.
            stand.delegate->deliveries.clear();
            screen.scanInfo()->setInputSourceType(std::string(step.source));
            // The resolution is set again after the source changes, but the colour is not. The
            // "Grayscale8" check below therefore also shows that the grey chosen in the sheet or
            // popover lasts through the change of source.
            screen.scanInfo()->setScanResolution({ 300, 300 });
            screen.updateScanLayoutControllerWithScanInfo();
            // A 5×7 in area, 1 in from the left and 2 in from the top.
            screen.scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });
            // Scripted last, just before the scan starts, because it resets the printer and with
            // it the recorded requests that postedSettings() searches.
            scriptJob(step.adfState, step.sheets);
            screen.startScanning();
            ASSERT_TRUE(spinUntil([&] { return !stand.delegate->deliveries.empty(); })) << name << " " << step.source;
            std::vector<unsigned> indexes;
            for (const auto& page : stand.delegate->deliveries[0]) {
                indexes.push_back(page->index());
                EXPECT_TRUE(page->previewImage()) << name;
            }
            EXPECT_EQ(indexes, step.indexes) << name;
            // The panel counts pages and does not show their index: the glass scan counts 1
            // although its page has index 0, and the feeder scan counts 3.
            EXPECT_EQ(stand.countedPages(), static_cast<unsigned>(step.sheets)) << name << " " << step.source;
            const auto body = postedSettings();
            EXPECT_NE(body.find(std::string("<pwg:InputSource>") + step.esclSource + "</pwg:InputSource>"), std::string::npos) << body;
            EXPECT_NE(body.find("<escl:XResolution>300</escl:XResolution>"), std::string::npos) << body;
            EXPECT_NE(body.find("<pwg:Width>1500</pwg:Width>"), std::string::npos) << body;
            EXPECT_NE(body.find("<pwg:Height>2100</pwg:Height>"), std::string::npos) << body;
            EXPECT_NE(body.find("<pwg:XOffset>300</pwg:XOffset>"), std::string::npos) << body;
            EXPECT_NE(body.find("<pwg:YOffset>600</pwg:YOffset>"), std::string::npos) << body;
            EXPECT_NE(body.find("Grayscale8"), std::string::npos) << body;
            // The delivery can come before the screen is idle, so the next step, or the end of the
            // pass, waits for both.
            ASSERT_TRUE(spinUntil([&] { return !screen.isBusy(); })) << name;
        }
        TearDown();
    }
}

// Used by the refusal tests of both printers. The two states are in the words of the protocol
// under test, while messageKey is the key of the localized text the panel has to show.
struct ErrorCase {
    const char* name;
    const char* source;
    bool preview;
    const char* scannerState;
    const char* adfState;
    const char* messageKey;
};

// The printer's status answers each refusal; the progress panel shows its
// message, closes, and the screen is idle again with nothing handed over.
TEST_F(ScanScreenEndToEnd, EachRefusalShowsItsMessageInTheProgressPanel)
{
    // An open hatch has no message of its own and ends in the general problem. The last case has
    // an idle scanner and a loaded feeder, so the refusal comes from asking for a preview with the
    // feeder as source and not from the printer's state.
    const ErrorCase cases[] = {
        { "busy", kMPScanInputSourcePlaten, false, "Processing", "", "cScannerIsBusy" },
        { "feeder empty", kMPScanInputSourceAdf, false, "Idle", "ScannerAdfEmpty", "cADFIsEmpty" },
        { "feeder jammed", kMPScanInputSourceAdf, false, "Idle", "ScannerAdfJam", "cADFJam" },
        { "general problem", kMPScanInputSourceAdf, false, "Idle", "ScannerAdfHatchOpen", "cThereWasAProblemDuring_Message" },
        { "preview from the feeder", kMPScanInputSourceAdf, true, "Idle", "ScannerAdfLoaded", "cPreviewIsSupportedOnlyWhen_Message" },
    };
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        for (const auto& c : cases) {
            // Five cases on two idioms make ten passes, each with a fresh printer state, scanner
            // and screen, so a message left by one case cannot satisfy the next.
            SetUp();
            platform::testing::TemporaryContainer container;
            auto scanner = resolvedScanner();
            ASSERT_TRUE(scanner) << c.name;
            Stand stand(idiom, scanner);
            const std::string name = std::string(stand.tablet ? "tablet " : "phone ") + c.name;
            // Replaced only after the scanner has been resolved against the normal status, so the
            // refusal meets the scan and not the resolving. No job answer is queued, as the scan
            // must end before it asks for one.
            printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus(c.scannerState, c.adfState));
            stand.screen->scanInfo()->setInputSourceType(std::string(c.source));
            if (c.preview)
                stand.screen->startPreviewScanning();
            else
                stand.screen->startScanning();
            // Compared with the localized text, so the test does not depend on the wording or the
            // language.
            const auto expected = platform::localized(c.messageKey);
            EXPECT_TRUE(spinUntil([&] { return stand.statusMessage() == expected; })) << name << ": " << stand.statusMessage();
            ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
            EXPECT_TRUE(stand.delegate->deliveries.empty()) << name;
            EXPECT_EQ(printer->requestCount(scanning_testing::kESCLJobsPath), 0u) << name << ": no job was created";
            TearDown();
        }
    }
}

// The eSCL scanner disappears after the first feeder sheet: the printer
// gives the first page, then answers "busy" (503) until the test, once the
// screen holds the first page, cuts every later request (the next page and
// the status). The failed job keeps the first page and the progress panel
// shows the general problem.
TEST_F(ScanScreenEndToEnd, AScannerThatDisappearsAfterTheFirstSheetEndsInTheGeneralProblemKeepingThePage)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner);
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        stand.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourceAdf));
        std::vector<Answer> answers { scripted(200, scanning_testing::jpegPage(41, 60), "image/jpeg") };
        // Twenty "busy" answers keep the job asking for its second page while the test notices the
        // first one and sets the faults. With too few, the queue could run out before that and the
        // job would fail in another way.
        for (int wait = 0; wait < 20; ++wait)
            answers.push_back(scripted(503, "<html><body>Busy</body></html>", "text/html"));
        // The printer is scripted here step by step because scriptJob() would end the job normally
        // with a 404 and the "Completed" status, and this job must never get that far.
        printer->reset();
        scanning_testing::installESCLPrinter(*printer);
        printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "ScannerAdfLoaded"));
        Answer created = scripted(201, "", "text/plain",
            { { kJobPath, "<job/>" },
                { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Processing", "ScannerAdfLoaded", kJobPath, "Processing") } });
        created.headers = { { "Location", kJobPath } };
        printer->queueAnswers(scanning_testing::kESCLJobsPath, { created });
        printer->queueAnswers(kNextPath, answers);
        stand.screen->startScanning();
        // The faults may only be set once the screen holds the first page. Set earlier, they could
        // cut off that page too, and there would be nothing to keep.
        ASSERT_TRUE(spinUntil([&] { return stand.keptPages().size() == 1; })) << name;
        PrinterSimulator::Fault gone;
        gone.body = PrinterSimulator::BodyFault::DropConnection;
        printer->setFault(kNextPath, gone);
        printer->setFault(kJobPath, gone);
        printer->setFault(scanning_testing::kESCLStatusPath, gone);
        const auto expected = platform::localized("cThereWasAProblemDuring_Message");
        EXPECT_TRUE(spinUntil([&] { return stand.statusMessage() == expected; })) << name << ": " << stand.statusMessage();
        ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
        std::vector<unsigned> kept;
        // The kept page is read from the delivery if there has been one, otherwise from the
        // screen. The test asks only that the page survives, not which of the two holds it.
        for (const auto& page : stand.delegate->deliveries.empty() ? stand.keptPages() : stand.delegate->deliveries[0])
            kept.push_back(page->index());
        EXPECT_EQ(kept, (std::vector<unsigned> { 1 })) << name;
        // The simulator is shared by the suite, so the dropped connections are lifted before the
        // next pass uses it.
        printer->clearFaults();
        TearDown();
    }
}

// A feeder job that ends while the application is in the background: the
// panel keeps the state, shows it on the return and only then closes and
// hands the three pages over.
TEST_F(ScanScreenEndToEnd, AJobStateThatArrivesInTheBackgroundShowsOnReturn)
{
    // The move to the background and back is made through the shared task manager, not by calling
    // the screen, so the panel learns of it the way it would in the application.
    auto& tasks = *MPBackgroundTaskManager::sharedManager();
    auto& application = *platform::Application::sharedApplication();
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner);
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        stand.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourceAdf));
        scriptJob("ScannerAdfLoaded", 3);
        stand.screen->startScanning();
        // Waits for the job to exist, so that the application goes to the background with a scan
        // under way and not before one has begun.
        ASSERT_TRUE(spinUntil([&] { return stand.screen->scanJob() != nullptr; })) << name;
        tasks.applicationDidEnterBackground(application);
        // The scanner finishes its work in the background. From here on the job is over and only
        // the panel is holding back, which the next three checks pin down: no finished message,
        // still busy, nothing delivered.
        ASSERT_TRUE(spinUntil([&] { return !scanner->isScanning(); })) << name;
        EXPECT_NE(stand.statusMessage(), platform::localized("cScanningIsFinished")) << name << ": not while in the background";
        EXPECT_TRUE(stand.screen->isBusy()) << name;
        EXPECT_TRUE(stand.delegate->deliveries.empty()) << name;
        tasks.applicationWillEnterForeground(application);
        // Checked without spinning, so the held state has to be shown within the call that brings
        // the application back. The delivery may follow later and is waited for.
        EXPECT_EQ(stand.statusMessage(), platform::localized("cScanningIsFinished")) << name;
        ASSERT_TRUE(spinUntil([&] { return !stand.delegate->deliveries.empty(); })) << name;
        EXPECT_EQ(stand.delegate->deliveries[0].size(), 3u) << name;
        EXPECT_FALSE(stand.screen->isBusy()) << name;
        TearDown();
    }
}

// The demo printer's virtual scanner, made the current device: a glass scan
// of the chosen area at the chosen resolution, on each idiom, arrives drawn
// at that size.
TEST(ScanScreenEndToEndDemo, AGlassScanOnTheDemoPrinterArrivesAtTheChosenAreaAndResolution)
{
    platform::testing::TemporaryFolder folder;
    // The container root is moved into the temporary folder before the resources manager is reset
    // and the virtual device starts, so that their files go there. The folder is declared first
    // and outlives everything else in the test.
    platform::Container::setRoot(folder.path());
    // Loopback, so nothing could leave the machine even if a request escaped.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.77"));
    MPVirtualResourcesManager::defaultManager().reset();
    MPScanJob::setTimeScaleForTesting(0.05);
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    std::shared_ptr<MPScanner> scanner;
    // The demo printer starts in the background, so the whole chain is looked up again on each
    // turn: current device, its "scan" interface, the scanner behind it. The last lookup stays in
    // `scanner` when the wait ends.
    ASSERT_TRUE(spinUntil(
        [&] {
            auto device = manager->currentDevice();
            auto interface = device ? device->interfaceForIdentifier("scan") : nullptr;
            scanner = interface ? std::dynamic_pointer_cast<MPScanner>(interface->object()) : nullptr;
            return scanner && scanner->isAvailable();
        },
        60));
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        auto info = stand.screen->scanInfo();
        info->setInputSourceType(std::string(kMPScanInputSourcePlaten));
        // The resolution changes the size of the picture but not the units of the area, which stay
        // 300ths of an inch. 1500 × 150 / 300 gives 750 pixels across and 2100 × 150 / 300 gives
        // 1050 down.
        info->setScanResolution({ 150, 150 });
        info->setShouldUsePreferredResolutionForScan(false);
        stand.screen->updateScanLayoutControllerWithScanInfo();
        // 5×7 in, 1 in from the left and 2 in from the top.
        stand.screen->scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });
        stand.screen->startScanning();
        ASSERT_TRUE(spinUntil([&] { return !stand.delegate->deliveries.empty(); }, 60)) << name;
        ASSERT_EQ(stand.delegate->deliveries[0].size(), 1u) << name;
        const auto& page = stand.delegate->deliveries[0][0];
        EXPECT_EQ(page->index(), 0u) << name;
        EXPECT_TRUE(page->previewImage()) << name;
        // The size is taken from the picture file the page points to, so the check covers what was
        // really written and not only what the page was asked for.
        auto picture = platform::Image::fromFile(page->pathToScannedData());
        ASSERT_TRUE(picture) << name;
        // 5×7 in at 150 dpi.
        EXPECT_EQ(picture->pixelWidth(), 750) << name;
        EXPECT_EQ(picture->pixelHeight(), 1050) << name;
        ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
    }
    manager->stop();
    // The thread is fetched before the reset, since afterwards the default scheduler can no longer
    // be asked for it. Waiting for it to finish comes before the virtual host is restored, so that
    // no late request sees the restored host.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    MPScanJob::setTimeScaleForTesting(1);
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
}

// The TOVA scan printer: a glass scan with settings chosen through the
// sheet or popover goes out as the job's settings and comes back as a page.
class ScanScreenEndToEndTOVA : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, "127.0.0.6", 0, false });
        ASSERT_TRUE(printer->start());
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
        // Set for each pass rather than once per suite. The port is a static setting that the eSCL
        // suites also point at their own printer, and this suite's SetUpTestSuite() leaves it
        // alone.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
        printer->waitUntilIdle(10);
        printer->reset();
        scanning_testing::installTOVAScanPrinter(*printer);
        // Queued after the reset, which would otherwise clear it. The 1500 by 2100 is the size of
        // the area the tests choose, and each pass gets one such answer for its one scan.
        printer->queueAnswers(scanning_testing::kTOVABufferInfoPath, { scripted(200, scanning_testing::tovaBufferInfo(1500, 2100), "text/xml") });
    }
    void TearDown() override
    {
        if (service)
            service->setScanJob(nullptr);
    }
    std::shared_ptr<MPScanner> resolvedScanner()
    {
        auto raw = devices_testing::FakeRawService::make("SN-E2E-TOVA", "tova-printer", { printer->address() });
        service = MPServiceBase::initWithRawService<MPTOVAScanService>(raw);
        service->resolve();
        // Unlike the eSCL fixture, this waits until resolving is over and only then looks at the
        // capabilities. A timeout and a service without capabilities both give null.
        if (!spinUntil([&] { return !service->isResolving(); }) || !service->scanCapabilities())
            return nullptr;
        return MPScanner::initWithScanService(service);
    }

    static PrinterSimulator* printer;
    std::shared_ptr<MPTOVAScanService> service;
};

PrinterSimulator* ScanScreenEndToEndTOVA::printer = nullptr;

TEST_F(ScanScreenEndToEndTOVA, AGlassScanCarriesTheChosenSettingsAndReachesTheTask)
{
    const char* const job = "/Scan/Jobs/1";
    const char* const pagePath = "/Scan/Jobs/1/Pages/1";
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner);
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        stand.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourcePlaten));
        stand.chooseSettings();
        // Passes the chosen settings on to the layout before the area is set, so the area is the
        // last word on what gets scanned.
        stand.screen->updateScanLayoutControllerWithScanInfo();
        stand.screen->scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });
        printer->setDocument(pagePath, scanning_testing::jpegPage(50, 70));
        // The job polls its record twice. The first record offers the page at pagePath, the second
        // offers nothing more and reports the upload as completed, which ends the job with one
        // page.
        printer->queueAnswers(job, { scripted(200, scanning_testing::tovaScanJobRecord("ReadyToUpload", pagePath, "", 0), "text/xml"),
                                       scripted(200, scanning_testing::tovaScanJobRecord("", "", "UploadCompleted", 70), "text/xml") });
        stand.screen->startScanning();
        ASSERT_TRUE(spinUntil([&] { return !stand.delegate->deliveries.empty(); })) << name;
        ASSERT_EQ(stand.delegate->deliveries[0].size(), 1u) << name;
        EXPECT_EQ(stand.delegate->deliveries[0][0]->index(), 0u) << name;
        EXPECT_TRUE(stand.delegate->deliveries[0][0]->previewImage()) << name;
        auto requests = printer->requests();
        // Takes the first request that sends a body, whether by PUT or POST, as the job's
        // settings. The assertion after it guards the use of the iterator.
        auto put = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "PUT" || r.method == "POST"; });
        ASSERT_NE(put, requests.end()) << name;
        // The job copies the settings' colour name as it stands.
        for (const char* expected : { "<XResolution>300</XResolution>", "<XStart>300</XStart>", "<YStart>600</YStart>", "<Width>1500</Width>",
                 "<Height>2100</Height>", "<ColorSpace>Gray</ColorSpace>", "<InputSource>Platen</InputSource>" })
            EXPECT_NE(put->body.find(expected), std::string::npos) << name << ": " << expected << "\n" << put->body;
        ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
        TearDown();
    }
}

// A TOVA job record that reports the previous page as uploaded (unless it
// is the first) and offers `next` (none after the last).
std::string tovaFeederRecord(int next, int sheets)
{
    // With three sheets, next = 1 offers page 1 and reports no upload, next = 2 offers page 2 and
    // reports page 1 uploaded, and next = 4 offers nothing and reports page 3. A job of three
    // sheets therefore needs four records.
    const bool offers = next <= sheets;
    const std::string pagePath = "/Scan/Jobs/1/Pages/" + std::to_string(next);
    return scanning_testing::tovaScanJobRecord(offers ? "ReadyToUpload" : "", offers ? pagePath : "", next > 1 ? "UploadCompleted" : "", 70);
}

// Three sheets from the feeder: pages 1, 2, 3 with their preview images,
// the progress panel counting them, the chosen area, resolution, grey and
// the feeder in the settings sent.
TEST_F(ScanScreenEndToEndTOVA, ThreeFeederSheetsReachTheTaskAndAreCounted)
{
    const int sheets = 3;
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        // Set after SetUp(), whose reset would drop it, and before resolving, so the scanner finds
        // a loaded feeder from the start.
        printer->setDocument(scanning_testing::kTOVAScanStatusPath, scanning_testing::tovaScanStatus("Idle", "Loaded"));
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner);
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        stand.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourceAdf));
        stand.chooseSettings();
        stand.screen->scanInfo()->setScanResolution({ 300, 300 });
        stand.screen->updateScanLayoutControllerWithScanInfo();
        stand.screen->scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });
        std::vector<Answer> records;
        // Runs one turn past the last sheet for the closing record. Page documents are set only
        // for 1 to 3, as the fourth record offers no page.
        for (int next = 1; next <= sheets + 1; ++next) {
            if (next <= sheets)
                printer->setDocument("/Scan/Jobs/1/Pages/" + std::to_string(next), scanning_testing::jpegPage(50, 70 + next));
            records.push_back(scripted(200, tovaFeederRecord(next, sheets), "text/xml"));
        }
        printer->queueAnswers("/Scan/Jobs/1", records);
        stand.screen->startScanning();
        ASSERT_TRUE(spinUntil([&] { return !stand.delegate->deliveries.empty(); })) << name;
        std::vector<unsigned> indexes;
        for (const auto& page : stand.delegate->deliveries[0]) {
            indexes.push_back(page->index());
            EXPECT_TRUE(page->previewImage()) << name;
        }
        EXPECT_EQ(indexes, (std::vector<unsigned> { 1, 2, 3 })) << name;
        EXPECT_EQ(stand.countedPages(), static_cast<unsigned>(sheets)) << name;
        // A page fetched twice would still give the right indexes, so the printer's own count is
        // checked as well: one request for each page.
        for (int page = 1; page <= sheets; ++page)
            EXPECT_EQ(printer->requestCount("/Scan/Jobs/1/Pages/" + std::to_string(page)), 1u) << name << " page " << page;
        auto requests = printer->requests();
        auto post = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "POST"; });
        ASSERT_NE(post, requests.end()) << name;
        for (const char* expected : { "<XResolution>300</XResolution>", "<YResolution>300</YResolution>", "<XStart>300</XStart>",
                 "<YStart>600</YStart>", "<Width>1500</Width>", "<Height>2100</Height>", "<ColorSpace>Gray</ColorSpace>",
                 "<InputSource>Adf</InputSource>" })
            EXPECT_NE(post->body.find(expected), std::string::npos) << name << ": " << expected << "\n" << post->body;
        ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
        TearDown();
    }
}

// The scanner's status answers each refusal; the progress panel shows its
// message, closes, and the screen is idle again with nothing handed over
// and no job created on the printer.
TEST_F(ScanScreenEndToEndTOVA, EachRefusalShowsItsMessageInTheProgressPanel)
{
    // The same five refusals as on the eSCL printer, in this printer's words: for example
    // "BusyWithScanJob" for a busy scanner and "Jammed" for a jammed feeder. The messages expected
    // in the panel are the same.
    const ErrorCase cases[] = {
        { "busy", kMPScanInputSourcePlaten, false, "BusyWithScanJob", "", "cScannerIsBusy" },
        { "feeder empty", kMPScanInputSourceAdf, false, "Idle", "Empty", "cADFIsEmpty" },
        { "feeder jammed", kMPScanInputSourceAdf, false, "Idle", "Jammed", "cADFJam" },
        { "general problem", kMPScanInputSourceAdf, false, "Idle", "HatchOpen", "cThereWasAProblemDuring_Message" },
        { "preview from the feeder", kMPScanInputSourceAdf, true, "Idle", "Loaded", "cPreviewIsSupportedOnlyWhen_Message" },
    };
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        for (const auto& c : cases) {
            SetUp();
            platform::testing::TemporaryContainer container;
            auto scanner = resolvedScanner();
            ASSERT_TRUE(scanner) << c.name;
            Stand stand(idiom, scanner);
            const std::string name = std::string(stand.tablet ? "tablet " : "phone ") + c.name;
            // Replaces the normal status once the scanner is resolved, so that the scan is the
            // first to meet the refusal.
            printer->setDocument(scanning_testing::kTOVAScanStatusPath, scanning_testing::tovaScanStatus(c.scannerState, c.adfState));
            stand.screen->scanInfo()->setInputSourceType(std::string(c.source));
            if (c.preview)
                stand.screen->startPreviewScanning();
            else
                stand.screen->startScanning();
            const auto expected = platform::localized(c.messageKey);
            EXPECT_TRUE(spinUntil([&] { return stand.statusMessage() == expected; })) << name << ": " << stand.statusMessage();
            ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
            EXPECT_TRUE(stand.delegate->deliveries.empty()) << name;
            EXPECT_EQ(printer->requestCount(scanning_testing::kTOVAScanJobsPath), 0u) << name << ": no job was created";
            TearDown();
        }
    }
}

// The scanner disappears after the first feeder sheet: the job record
// that reports the first page uploaded offers the second, whose answer the
// printer holds until the test has cut every later request (the job record
// the job polls next and the status it asks for after that failure). The
// failed job (code 0) keeps the page whose upload completed; the second,
// never reported complete, is not a page; the progress panel shows the
// general problem.
TEST_F(ScanScreenEndToEndTOVA, AScannerThatDisappearsAfterTheFirstSheetEndsInTheGeneralProblemKeepingThePage)
{
    // The second page, whose request tells the test that the first sheet is done: the job can only
    // know this path from the record that also reports page 1 as uploaded.
    const char* const pagePath = "/Scan/Jobs/1/Pages/2";
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        printer->setDocument(scanning_testing::kTOVAScanStatusPath, scanning_testing::tovaScanStatus("Idle", "Loaded"));
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner);
        Stand stand(idiom, scanner);
        const char* name = stand.tablet ? "tablet" : "phone";
        stand.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourceAdf));
        printer->setDocument("/Scan/Jobs/1/Pages/1", scanning_testing::jpegPage(50, 70));
        printer->setDocument(pagePath, scanning_testing::jpegPage(50, 71));
        printer->queueAnswers("/Scan/Jobs/1", { scripted(200, tovaFeederRecord(1, 3), "text/xml"), scripted(200, tovaFeederRecord(2, 3), "text/xml") });
        // Holds back only the first answer for page 2, by 3 seconds. That is the time the test has
        // to set the two faults below before the job goes on.
        PrinterSimulator::Fault held;
        held.delaySeconds = 3;
        held.count = 1;
        printer->setFault(pagePath, held);
        stand.screen->startScanning();
        ASSERT_TRUE(spinUntil([&] { return printer->requestCount(pagePath) == 1; })) << name;
        PrinterSimulator::Fault gone;
        gone.body = PrinterSimulator::BodyFault::DropConnection;
        // Both faults are needed. The first makes the next poll of the job record fail, and the
        // second makes the status request that follows it fail, so the job cannot learn a more
        // exact reason than the general problem.
        printer->setFault("/Scan/Jobs/1", gone);
        printer->setFault(scanning_testing::kTOVAScanStatusPath, gone);
        const auto expected = platform::localized("cThereWasAProblemDuring_Message");
        EXPECT_TRUE(spinUntil([&] { return stand.statusMessage() == expected; })) << name << ": " << stand.statusMessage();
        ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
        std::vector<unsigned> kept;
        for (const auto& page : stand.delegate->deliveries.empty() ? stand.keptPages() : stand.delegate->deliveries[0])
            kept.push_back(page->index());
        EXPECT_EQ(kept, (std::vector<unsigned> { 1 })) << name;
        // Two polls took the queued records and at least one more met the dropped connection. This
        // shows that the job failed while asking for its record and not while fetching the second
        // page.
        EXPECT_GE(printer->requestCount("/Scan/Jobs/1"), 3u) << name << ": the job asked again after the second page";
        printer->clearFaults();
        TearDown();
    }
}

// A printer that stays unreachable after the failed scan (its scan service
// is gone, so the device has no available interface left): once the
// screen is idle again, the unavailable timer (shortened) raises the
// "printer is not available" alert on each idiom.
TEST_F(ScanScreenEndToEndTOVA, APrinterThatStaysUnreachableRaisesTheUnavailableAlert)
{
    // Set once for both idioms, before a screen can start its timer, and put back to 0 after the
    // loop because the setting is static.
    MPScanViewController::setScannerUnavailableIntervalForTesting(0.05);
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SetUp();
        platform::testing::TemporaryContainer container;
        // Only the success of the resolving matters here. The returned scanner is dropped, and the
        // screen gets the one that the interface makes from the same service.
        ASSERT_TRUE(resolvedScanner());
        auto device = MPDevice::initWithModelName("Model", "Printer", "SN-E2E-TOVA");
        auto interface = std::make_shared<MPScanInterface>();
        ASSERT_TRUE(interface->addService(service));
        device->addInterface(interface);
        ASSERT_TRUE(interface->scanner());
        // The device is passed along so that the screen watches this one and does not ask the
        // devices manager for the current device.
        Stand stand(idiom, interface->scanner(), device);
        const char* name = stand.tablet ? "tablet" : "phone";
        stand.screen->viewWillAppear(false); // takes the device to watch
        stand.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourcePlaten));
        PrinterSimulator::Fault gone;
        gone.body = PrinterSimulator::BodyFault::DropConnection;
        // Cutting the status is enough to make the scan fail at its start, while the service
        // itself stays with the interface and the device still counts as available.
        printer->setFault(scanning_testing::kTOVAScanStatusPath, gone);
        stand.screen->startScanning();
        const auto problem = platform::localized("cThereWasAProblemDuring_Message");
        EXPECT_TRUE(spinUntil([&] { return stand.statusMessage() == problem; })) << name << ": " << stand.statusMessage();
        ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
        EXPECT_FALSE(stand.screen->deviceIsUnavailableAlert()) << name << ": not while the printer is known";
        // Removing the service takes the scanner from the device's only interface, and the notice
        // then tells those who watch it. The device has to be unavailable right after these two
        // calls, before the run loop turns.
        interface->removeService(service);
        interface->notifyAvailabilityChanged();
        ASSERT_FALSE(device->isAvailable()) << name;
        ASSERT_TRUE(spinUntil([&] { return stand.screen->deviceIsUnavailableAlert() != nullptr; })) << name;
        EXPECT_EQ(stand.screen->deviceIsUnavailableAlert()->title(), platform::localized("cPrinterIsNotAvailable")) << name;
        // Closes the alert while the screen and its window still exist, before the pass ends and
        // the stand is destroyed.
        stand.screen->deviceIsUnavailableAlert()->dismissWithClickedButtonIndex(0, false);
        printer->clearFaults();
        TearDown();
    }
    MPScanViewController::setScannerUnavailableIntervalForTesting(0);
}

// The WS-Scan simulator (SOAP with DIME attachments): a glass page and
// three feeder sheets, the chosen area (in thousandths of an inch),
// resolution, grey and source in the CreateScanJob request.
TEST(ScanScreenEndToEndWSScan, GlassAndFeederScansCarryTheChosenSettings)
{
    using testsupport::WSScanSimulator;
    // The expected indexes follow the same rule as on the other printers: 0 for the glass, from 1
    // for the feeder. wsSource is the source's name in the request.
    struct Step {
        const char* source;
        int sheets;
        std::vector<unsigned> indexes;
        const char* wsSource;
    };
    const Step steps[] = {
        { kMPScanInputSourcePlaten, 1, { 0 }, "Platen" },
        { kMPScanInputSourceAdf, 3, { 1, 2, 3 }, "ADF" },
    };
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        for (const auto& step : steps) {
            // Each step gets its own folder, simulator and answer queue, so answers left over from
            // one step cannot be handed out in the next.
            platform::testing::TemporaryFolder folder;
            platform::Container::setRoot(folder.path());
            WSScanSimulator simulator;
            auto spec = wsscan_testing::ScannerSpec::withPaper(true);
            // Queued before the raw service is applied, because resolving starts from there and
            // its first request needs this answer.
            simulator.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(spec)));
            auto traits = std::make_shared<MPMutableDeviceTraits>();
            // The trait tells the interface to use the SOAP scan service, which the wait below
            // expects to find behind the scanner.
            traits->addDeviceTrait(kMPSOAPScanDeviceTrait);
            auto interface = std::make_shared<MPScanInterface>();
            interface->applyRawService(devices_testing::FakeRawService::make("SN-E2E-WS", "wsscan-printer", { simulator.address() }), traits);
            ASSERT_TRUE(spinUntil(
                [&] {
                    auto current = interface->scanner();
                    auto service = current ? std::dynamic_pointer_cast<MPSOAPScanService>(current->scanService()) : nullptr;
                    return service && service->scannerConfiguration() && !service->isResolving();
                },
                60));
            auto scanner = interface->scanner();
            Stand stand(idiom, scanner);
            const std::string name = std::string(stand.tablet ? "tablet " : "phone ") + step.source;
            stand.screen->scanInfo()->setInputSourceType(std::string(step.source));
            stand.chooseSettings();
            stand.screen->scanInfo()->setScanResolution({ 300, 300 });
            stand.screen->updateScanLayoutControllerWithScanInfo();
            stand.screen->scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });

            // The answers are given in the order they are queued: the scanner's elements again,
            // the created job, the pictures and the job's final state. The glass scan needs four
            // answers, the three feeder sheets seven.
            simulator.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(spec)));
            simulator.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::createdReply(3)));
            for (int sheet = 0; sheet < step.sheets; ++sheet)
                simulator.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::imageReply(scanning_testing::jpegPage(50, 70 + sheet))));
            // A feeder job goes on asking for sheets until it is refused, so a fault follows the
            // last picture. The glass gives a single page and gets no such answer; queued there,
            // it would be taken for the job's state.
            if (step.sheets > 1)
                simulator.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::faultReply()));
            simulator.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::jobInfoReply("Completed")));
            stand.screen->startScanning();
            ASSERT_TRUE(spinUntil([&] { return !stand.delegate->deliveries.empty(); }, 60)) << name;
            std::vector<unsigned> indexes;
            for (const auto& page : stand.delegate->deliveries[0]) {
                indexes.push_back(page->index());
                EXPECT_TRUE(page->previewImage()) << name;
            }
            EXPECT_EQ(indexes, step.indexes) << name;
            std::string create;
            // Resolving has sent requests too, so the one that creates the job is found by its
            // content. The assertion below stops the test if there was none.
            for (const auto& request : simulator.requests())
                if (request.body.find("CreateScanJobRequest") != std::string::npos)
                    create = request.body;
            ASSERT_FALSE(create.empty()) << name;
            // The area is converted from 300ths to thousandths of an inch: 300 becomes 1000, 600
            // becomes 2000, 1500 becomes 5000 and 2100 becomes 7000. "Width>300<" is the
            // resolution and cannot match the region's width of 5000. The texts leave out the
            // start of the tag, so a namespace prefix does not matter.
            for (const std::string& expected : { std::string("InputSource>") + step.wsSource + "<", std::string("ScanRegionXOffset>1000<"),
                     std::string("ScanRegionYOffset>2000<"), std::string("ScanRegionWidth>5000<"), std::string("ScanRegionHeight>7000<"),
                     std::string("Width>300<"), std::string("GrayScale8") })
                EXPECT_NE(create.find(expected), std::string::npos) << name << ": " << expected << "\n" << create;
            // Lets the screen finish with the job before the stand and the simulator of this step
            // are destroyed.
            ASSERT_TRUE(spinUntil([&] { return !stand.screen->isBusy(); })) << name;
        }
    }
}

} // namespace scan_screen_end_to_end_test
