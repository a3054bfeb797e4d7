// The phone and tablet scan screens driven as a user drives them: scans,
// feeder previews, the settings sheet and popover, the scanner coming and
// going, and the events they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanJobState.h"
#include "scanning/progress/MPiPadScanProgressController.h"
#include "scanning/progress/MPiPhoneScanProgressController.h"
#include "scanning/screen/MPiPadScanViewController.h"
#include "scanning/screen/MPiPhoneScanViewController.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/settings/MPScannerConfigurationController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/toolbar/MPiPadScanToolbarController.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/testing/UITestStage.h"

namespace scan_screen_variants_test {

using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using scan_screens_testing::RecordingScanDelegate;
using scanning_testing::FakeScanJob;
using scanning_testing::FakeScanService;

// A variant whose current scanner is the test's.
template <class Variant>
class ScannerBound : public Variant {
public:
    // The scanner is stored before initWithNibName() runs, so if initialization asks
    // currentScanner() it already gets the test's scanner and not null.
    static std::shared_ptr<ScannerBound> make(std::shared_ptr<MPScanner> scanner)
    {
        auto screen = std::make_shared<ScannerBound>();
        screen->scanner = std::move(scanner);
        screen->initWithNibName();
        return screen;
    }
    // Read afresh at each call of currentScanner(), so assigning another scanner here takes effect
    // at the next call without rebuilding the screen.
    std::shared_ptr<MPScanner> scanner;

protected:
    // Replaces the variant's own choice of scanner, which keeps these tests independent of
    // whatever scanner the application would have selected.
    std::shared_ptr<MPScanner> currentScanner() const override { return scanner; }
};

using PhoneScreen = ScannerBound<MPiPhoneScanViewController>;
using PadScreen = ScannerBound<MPiPadScanViewController>;

// The key says which side of a page the report belongs to, before or after its data. The state
// must not be null, because a std::string is built from it.
platform::Value stateOf(const char* key, const char* state)
{
    return platform::Value::dictionary({ { key, platform::Value(std::string(state)) } });
}

// The state that ends a job: a test passes it to notifyJobDidCompleteWithState() once the pages it
// wants have been sent.
platform::Value completedState()
{
    return platform::Value::dictionary({ { kMPScanJobStateIsCompletedKey, platform::Value(true) } });
}

// The stage, a scanner with glass and feeder, and the screen of one idiom
// inside a navigation stack.
struct VariantKit {
    // The stage takes its size from the tablet flag, so the flag has to be set first: Pad gives
    // 1024 × 768, Phone 320 × 568. The source defaults to the glass; a test for the feeder passes
    // its own.
    explicit VariantKit(UserInterfaceIdiom idiom, const char* source = kMPScanInputSourcePlaten)
        : tablet(idiom == UserInterfaceIdiom::Pad)
        , stage(tablet ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
    {
        service = FakeScanService::make("Scanner", "SN-VARIANT");
        // At 300 units to the inch the glass is 8.5 in wide and about 11.7 in long (3508 / 300),
        // and the feeder takes the same width up to 14 in (4200 / 300).
        service->maxScanSize = { 2550, 3508 };
        service->adfMaxSize = { 2550, 4200 };
        service->minimumResolution = { 75, 75 };
        service->resolutions = FakeScanService::resolutionsOf({ 75, 150, 300, 600 });
        service->sources = MPScanService::StringList { kMPScanInputSourcePlaten, kMPScanInputSourceAdf };
        // The fake service is fully described before the scanner wraps it, so the scanner cannot
        // pick up half-set capabilities.
        scanner = MPScanner::initWithScanService(service);
        // Just one of pad and phone is filled and the other stays null, so a test must check the
        // idiom before using either. The shared screen pointer refers to the same object and
        // serves the common steps.
        if (tablet) {
            pad = PadScreen::make(scanner);
            screen = pad;
        } else {
            phone = PhoneScreen::make(scanner);
            screen = phone;
        }
        screen->setDelegate(delegate);
        // The source is set before updateScanLayoutControllerWithScanInfo() below, so the layout
        // is brought up to date with the source the test asked for.
        screen->scanInfo()->setInputSourceType(std::string(source));
        // The screen sits in a real navigation stack inside the stage's window, because the
        // phone's progress sheet is attached to the navigation view and the settings tests wait
        // for a view to enter or leave a window.
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        screen->updateScanLayoutControllerWithScanInfo();
        // Builds the bar buttons without waiting for the screen to appear;
        // firstRightButtonEnabled() takes the front item and needs the list not to be empty.
        screen->makeRightBarButtonItems();
    }
    // Runs while the members are still alive: the navigation view leaves the stage before the
    // stage is destroyed, and the service lets go of its job so that a scan still under way does
    // not outlive the test through it.
    ~VariantKit()
    {
        navigation->view()->removeFromSuperview();
        service->setScanJob(nullptr);
    }

    // The job does not have to exist when startScanning() returns, so the run loop is spun until
    // it does. The result is null when the wait runs out or the job is not a FakeScanJob; callers
    // assert on it before going on.
    std::shared_ptr<FakeScanJob> startScan()
    {
        screen->startScanning();
        if (!spinUntil([&] { return screen->scanJob() != nullptr; }))
            return nullptr;
        return std::dynamic_pointer_cast<FakeScanJob>(screen->scanJob());
    }

    // Plays one whole page as the scanner would report it: ready to upload, the bytes, then upload
    // completed. The order matters, since the data belongs to the page announced before it. The
    // job stays open, so a test can send more pages or complete it.
    static void sendPage(MPScanJob& job, const std::string& bytes)
    {
        job.notifyJobDidChangeState(stateOf(kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload));
        job.notifyJobDidReceiveData(platform::Data(bytes.begin(), bytes.end()));
        job.notifyJobDidChangeState(stateOf(kMPScanJobPostPageStateKey, kMPScanPageStateUploadCompleted));
    }

    bool firstRightButtonEnabled()
    {
        return screen->navigationItem().rightBarButtonItems().front()->isEnabled();
    }

    // The colour the scanner would restore on the next visit.
    std::optional<std::string> lastUsedColour()
    {
        // A fresh scan info is merged with what the scanner remembers. The screen's own info is
        // left out on purpose: it may hold edits not yet applied, and the settings tests depend on
        // telling the two apart.
        auto info = MPScanInfo::defaultScanInfo();
        info->setScanner(scanner);
        scanner->mergeScanInfoWithLastUsed(*info);
        return info->colorSpace();
    }

    // Declaration order counts here. The flag comes before the stage that is sized from it, and
    // the container before the stage and the screens, so it is created ahead of them and removed
    // after them.
    bool tablet;
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<RecordingScanDelegate> delegate = std::make_shared<RecordingScanDelegate>();
    std::shared_ptr<FakeScanService> service;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<PhoneScreen> phone;
    std::shared_ptr<PadScreen> pad;
    // The same object as phone or pad, seen through the base class.
    std::shared_ptr<MPScanViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

const UserInterfaceIdiom kIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };

TEST(ScanScreenVariants, TheTabletGetsTheTabletScreenEveryOtherIdiomThePhones)
{
    platform::testing::TemporaryContainer container;
    for (auto idiom : kIdioms) {
        // The idiom is set before the factory is called, because scanViewController() chooses the
        // class from the current device.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        auto screen = MPScanViewController::scanViewController();
        const bool tablet = idiom == UserInterfaceIdiom::Pad;
        // Both casts are checked for both idioms, so a screen that is neither class, or the wrong
        // one, fails.
        EXPECT_EQ(dynamic_cast<MPiPadScanViewController*>(screen.get()) != nullptr, tablet);
        EXPECT_EQ(dynamic_cast<MPiPhoneScanViewController*>(screen.get()) != nullptr, !tablet);
        // Portrait only on the phone (mask 2), landscape only on the tablet (mask 24).
        EXPECT_EQ(screen->supportedInterfaceOrientations(), tablet ? 24u : 2u);
    }
    // The current device is shared by the whole process; clearing the idiom keeps the tablet
    // setting of the last round out of the tests that follow.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(ScanScreenVariants, TheTabletLaysTheToolbarAtTheBottomAndTheScanAreaAbove)
{
    VariantKit kit(UserInterfaceIdiom::Pad);
    // With a view of height B and a toolbar of height H, the scan area must run from 0 to B − H
    // and the toolbar from B − H to B: no gap and no overlap.
    const auto bounds = kit.screen->view()->bounds();
    const double height = MPiPadScanToolbarController::kToolbarHeight;
    const auto toolbar = kit.screen->toolbarController().view()->frame();
    EXPECT_EQ(toolbar.origin.y, bounds.size.height - height);
    EXPECT_EQ(toolbar.size.width, bounds.size.width);
    EXPECT_EQ(toolbar.size.height, height);
    const auto area = kit.screen->scanLayoutController().view()->frame();
    EXPECT_EQ(area.origin.y, 0);
    EXPECT_EQ(area.size.height, bounds.size.height - height);
    // The toolbar has to be a child controller of the screen as well as a subview in the right
    // place.
    EXPECT_EQ(kit.screen->toolbarController().parentViewController(), kit.screen.get());
}

// A glass scan: the phone covers the stack with the progress sheet and
// disables its first right button; the tablet shows the progress in the
// toolbar and dims the window. Both return to idle when the sheet closes.
TEST(ScanScreenVariants, AScanShowsItsProgressAndReturnsToIdleWithThePagesDelivered)
{
    for (auto idiom : kIdioms) {
        VariantKit kit(idiom);
        // When this returns, the job exists and the progress display is expected to be up already,
        // so the checks below do not wait.
        auto job = kit.startScan();
        ASSERT_TRUE(job);
        EXPECT_TRUE(kit.screen->isBusy());
        if (kit.tablet) {
            // The assertion stops the test before the next line would follow a null pointer.
            ASSERT_TRUE(kit.pad->translucentView());
            EXPECT_TRUE(kit.pad->translucentView()->superview());
            // The screen hands out its toolbar as a base reference; casting the address gives null
            // for the wrong type, where casting the reference would throw.
            auto* toolbar = dynamic_cast<MPiPadScanToolbarController*>(&kit.screen->toolbarController());
            ASSERT_TRUE(toolbar);
            EXPECT_TRUE(toolbar->isProgressActive());
        } else {
            EXPECT_FALSE(kit.firstRightButtonEnabled());
            // The sheet's parent view is the navigation view and not the screen's, which is how it
            // can cover the navigation bar too.
            EXPECT_EQ(kit.phone->scanProgressController().view()->superview(), kit.navigation->view().get());
            EXPECT_EQ(kit.screen->toolbarController().view()->superview(), nullptr) << "the sheet replaces the toolbar";
        }
        // The page goes out before the completion, so there is one page to deliver when the job
        // ends.
        VariantKit::sendPage(*job, scanning_testing::jpegPage(40, 60));
        job->notifyJobDidCompleteWithState(completedState());
        // Becoming idle and delivering the pages are awaited separately, so the test does not
        // depend on which happens first.
        ASSERT_TRUE(spinUntil([&] { return !kit.screen->isBusy(); })) << kit.tablet;
        ASSERT_TRUE(spinUntil([&] { return !kit.delegate->deliveries.empty(); }));
        // One page was sent, so the first delivery must hold exactly one.
        EXPECT_EQ(kit.delegate->deliveries[0].size(), 1u);
        // The toolbar must be back in the screen's view; on the phone it had been taken out while
        // the sheet was up.
        EXPECT_EQ(kit.screen->toolbarController().view()->superview(), kit.screen->view().get());
        if (kit.tablet) {
            EXPECT_FALSE(kit.pad->translucentView());
        } else {
            EXPECT_TRUE(kit.firstRightButtonEnabled());
        }
    }
}

TEST(ScanScreenVariants, AFeederPreviewStartsNoJobAndShowsWhyForTwoSeconds)
{
    for (auto idiom : kIdioms) {
        VariantKit kit(idiom, kMPScanInputSourceAdf);
        kit.screen->startPreviewScanning();
        EXPECT_TRUE(kit.screen->isBusy());
        // Checked on the service and not on the screen, to show that nothing reached the scanner
        // even though the screen is busy.
        EXPECT_FALSE(kit.service->scanJob()) << "no job on the scanner";
        // The expected text is looked up by its key, so a change of wording or language does not
        // break the test.
        const auto message = platform::localized("cPreviewIsSupportedOnlyWhen_Message");
        if (kit.tablet) {
            auto* toolbar = dynamic_cast<MPiPadScanToolbarController*>(&kit.screen->toolbarController());
            ASSERT_TRUE(toolbar);
            EXPECT_TRUE(toolbar->isProgressActive());
            EXPECT_EQ(toolbar->progressController()->statusMessage(), message);
        } else {
            EXPECT_EQ(kit.phone->scanProgressController().statusMessage(), message);
            EXPECT_EQ(kit.phone->scanProgressController().view()->superview(), kit.navigation->view().get());
        }
        // The clock starts after the preview was requested and the checks above have run, so the
        // measured wait is a little short of the full time. A message shown for 2 s and first
        // timed 0.04 s in measures 1.96 s, which the limit of 1.9 allows.
        const auto asked = platform::Date::now();
        ASSERT_TRUE(spinUntil([&] { return !kit.screen->isBusy(); })) << kit.tablet;
        EXPECT_GE(platform::Date::now().timeIntervalSince(asked), 1.9);
        EXPECT_EQ(kit.screen->toolbarController().view()->superview(), kit.screen->view().get());
    }
}

TEST(ScanScreenVariants, PhoneSettingsApplyOnlyOnDone)
{
    VariantKit kit(UserInterfaceIdiom::Phone);
    kit.screen->configureScanning();
    auto& sheet = kit.phone->configurationController();
    // The sheet arrives through the run loop. isViewLoaded() is asked first, so view() is not
    // touched until there is a view to ask about.
    ASSERT_TRUE(spinUntil([&] { return sheet.isViewLoaded() && sheet.view()->window(); }));
    EXPECT_TRUE(kit.screen->isBusy());
    EXPECT_FALSE(kit.screen->scanLayoutController().isUserInteractionEnabled());
    // Taken before the edit, so the comparison holds whatever colour the scanner starts with.
    const auto before = kit.lastUsedColour();
    // Stands in for the user's choice in the sheet: it changes the screen's scan info, not what
    // the scanner remembers.
    kit.screen->scanInfo()->setColorSpace(std::string(kMPScanColorSpaceGray));
    EXPECT_EQ(kit.lastUsedColour(), before) << "nothing applies before Done";
    // The Done action. The colour is stored and the screen is free again by the time it returns;
    // only the sheet's departure from the window has to be awaited.
    sheet.finishConfiguration();
    EXPECT_EQ(kit.lastUsedColour(), std::optional<std::string>(kMPScanColorSpaceGray));
    EXPECT_FALSE(kit.screen->isBusy());
    EXPECT_TRUE(kit.screen->scanLayoutController().isUserInteractionEnabled());
    ASSERT_TRUE(spinUntil([&] { return !sheet.view()->window(); }));
}

TEST(ScanScreenVariants, TabletSettingsApplyAtEachChange)
{
    VariantKit kit(UserInterfaceIdiom::Pad);
    kit.screen->configureScanning();
    ASSERT_TRUE(kit.pad->settingsPopover());
    ASSERT_TRUE(kit.pad->settingsPopover()->isPopoverVisible());
    // The phone's sheet makes the screen busy while it is open, so the two idioms differ here by
    // design of the test.
    EXPECT_FALSE(kit.screen->isBusy()) << "the popover does not block the screen";
    auto popover = std::dynamic_pointer_cast<MPIPadScannerConfigurationController>(kit.pad->settingsPopover()->contentViewController());
    ASSERT_TRUE(popover);
    // The info is changed first and the notification follows, as the notification reports a change
    // already made. The stored colour must then be gray with the popover still open and no closing
    // step.
    kit.screen->scanInfo()->setColorSpace(std::string(kMPScanColorSpaceGray));
    popover->settingsChangeNotifierDidChangeSetting(*popover->rootController(), "colorSpace",
        platform::Value(std::string(kMPScanColorSpaceColor)), platform::Value(std::string(kMPScanColorSpaceGray)));
    EXPECT_EQ(kit.lastUsedColour(), std::optional<std::string>(kMPScanColorSpaceGray));
}

TEST(ScanScreenVariants, TheCurrentScannerGoingAwayClosesTheSettings)
{
    // Passed along as the sender of the reports; the tests call the screen's callback directly, so
    // no scanner has to be found or lost for real.
    auto& manager = *MPScannersManager::defaultManager();
    {
        // The phone kit lives in its own block, so its stage is gone before the tablet's is built.
        VariantKit kit(UserInterfaceIdiom::Phone);
        kit.screen->configureScanning();
        auto& sheet = kit.phone->configurationController();
        ASSERT_TRUE(spinUntil([&] { return sheet.isViewLoaded() && sheet.view()->window(); }));
        // The last argument is the availability. The screen must be idle as soon as the call
        // returns, while the sheet may take some turns of the run loop to leave the window.
        kit.phone->scannersManagerScannerIsAvailable(manager, kit.scanner, false);
        EXPECT_FALSE(kit.screen->isBusy());
        EXPECT_TRUE(kit.screen->scanLayoutController().isUserInteractionEnabled());
        ASSERT_TRUE(spinUntil([&] { return !sheet.view()->window(); }));
    }
    {
        VariantKit kit(UserInterfaceIdiom::Pad);
        // A second scanner with its own serial number, so the screen can tell the report about it
        // from one about the current scanner.
        auto other = MPScanner::initWithScanService(FakeScanService::make("Other", "SN-OTHER"));
        kit.screen->configureScanning();
        ASSERT_TRUE(kit.pad->settingsPopover());
        // A report about another scanner changes nothing.
        kit.pad->scannersManagerScannerIsAvailable(manager, other, false);
        EXPECT_TRUE(kit.pad->settingsPopover()->isPopoverVisible());
        EXPECT_TRUE(kit.screen->configurationButton().isEnabled());
        kit.pad->scannersManagerScannerIsAvailable(manager, kit.scanner, false);
        // The popover must be released, not merely hidden, and its button disabled so it cannot be
        // opened for a scanner that is away.
        EXPECT_FALSE(kit.pad->settingsPopover());
        EXPECT_FALSE(kit.screen->configurationButton().isEnabled());
        // The scanner's return gives the button back.
        kit.pad->scannersManagerScannerIsAvailable(manager, kit.scanner, true);
        EXPECT_TRUE(kit.screen->configurationButton().isEnabled());
    }
}

// Every event hit that leaves the shared analytics client, as
// "category|action|label".
struct VariantHitRecorder {
    // The transport captures this recorder by address, so the recorder must not be copied or moved
    // and has to detach itself before it dies. The lock covers hits that may come from another
    // thread.
    VariantHitRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
    }
    // Detaching the transport first means that turning tracking off cannot send anything into a
    // recorder being destroyed.
    ~VariantHitRecorder()
    {
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        hits.clear();
    }
    // Hits of other types, or with no type, are skipped. The strings are copies made under the
    // lock, so the caller can read them while more hits come in.
    std::vector<std::string> events()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const auto& hit : hits) {
            auto type = hit.find("&t");
            if (type == hit.end() || type->second != "event")
                continue;
            // An absent field becomes "-", so that it cannot be confused with one that is present
            // but empty.
            auto field = [&](const char* key) {
                auto it = hit.find(key);
                return it == hit.end() ? std::string("-") : it->second;
            };
            // The value is the fourth and last part. A preview start with neither action nor label
            // reads "Perform scan preview|-|-|0".
            found.push_back(field("&ec") + "|" + field("&ea") + "|" + field("&el") + "|" + field("&ev"));
        }
        return found;
    }
    std::mutex mutex;
    std::vector<MPGANHit> hits;
};

TEST(ScanScreenVariants, ScanAndPreviewStartsAreReportedOnlyWhileAnalyticsIsOn)
{
    for (auto idiom : kIdioms) {
        for (bool enabled : { true, false }) {
            VariantKit kit(idiom);
            // Declared after the kit and so destroyed before it: hits sent while the screen is
            // torn down no longer reach the recorder.
            VariantHitRecorder recorder;
            // Tracking is switched on in both rounds; the second then turns off just the stored
            // setting, so it is that setting which must hold the events back.
            MPGANEnvironment::environment().enableGATracking(true);
            if (!enabled)
                platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
            // Drops whatever was sent while the kit was built and tracking switched on, leaving
            // the hits of the scan and the preview.
            recorder.clear();
            kit.screen->scanInfo()->setContentType(std::string(kMPScanContentTypePhoto));
            auto job = kit.startScan();
            ASSERT_TRUE(job);
            VariantKit::sendPage(*job, scanning_testing::jpegPage(40, 60));
            job->notifyJobDidCompleteWithState(completedState());
            // The screen has to be idle again before the preview is asked for.
            ASSERT_TRUE(spinUntil([&] { return !kit.screen->isBusy(); }));
            kit.screen->startPreviewScanning();
            // Read straight after the preview starts, with no wait, so its event must have reached
            // the transport by then.
            const auto events = recorder.events();
            auto has = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) != events.end(); };
            // Comparing with the flag makes one line serve both rounds: the event must be there
            // when analytics is on and missing when it is off.
            EXPECT_EQ(has("Perform scan with input type|Photo|-|0"), enabled) << kit.tablet;
            EXPECT_EQ(has("Perform scan with input source|Platen|-|0"), enabled) << kit.tablet;
            EXPECT_EQ(has("Perform scan preview|-|-|0"), enabled) << kit.tablet;
            if (!enabled) {
                // Stronger than the three checks above: with analytics off, no event of any other
                // kind may get out either.
                EXPECT_TRUE(events.empty());
            }
        }
    }
}

// A page scanned at A4 300 dpi (2480 × 3508) gets a preview of the phone
// screen's width, 320 × 452: 3508 × 320 / 2480 = 452.6. A full decode
// scaled by the exact ratio as a float lands on 319.
TEST(ScanScreenVariants, APagePreviewIsMadeFromTheReducedReadAtTheWholeScreenWidth)
{
    VariantKit kit(UserInterfaceIdiom::Phone);
    // The expected preview width comes from the main screen, so the numbers below mean nothing
    // unless the stage has made it 320 wide.
    ASSERT_EQ(platform::Screen::main().bounds().size.width, 320);
    auto job = kit.startScan();
    ASSERT_TRUE(job);
    VariantKit::sendPage(*job, scanning_testing::jpegPage(2480, 3508));
    job->notifyJobDidCompleteWithState(completedState());
    ASSERT_TRUE(spinUntil([&] { return !kit.delegate->deliveries.empty(); }));
    auto preview = kit.delegate->deliveries[0].at(0)->previewImage();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size().width, 320);
    // The fraction of 452.6 is dropped, not rounded up to 453.
    EXPECT_EQ(preview->size().height, 452);
}

// A letter page at a tenth of 300 dpi: a heading, lines of text and a
// picture, so the canvas shows where the page lies.
platform::ImageRef drawnPage()
{
    // 255 × 330 is 8.5 × 11 in at 30 dots to the inch, drawn at scale 1 so a point is a pixel.
    platform::ImageRenderer renderer({ 255, 330 }, 1.0, true);
    auto& context = renderer.context();
    context.setFillColor(platform::Color(1, 1, 1, 1));
    context.fillRect({ 0, 0, 255, 330 });
    context.setFillColor(platform::Color(0.15, 0.15, 0.15, 1));
    context.fillRect({ 25, 25, 140, 14 });
    for (int line = 0; line < 8; ++line)
        context.fillRect({ 25, 60.0 + line * 12, line % 3 == 2 ? 150.0 : 205.0, 5 });
    context.setFillColor(platform::Color(0.2, 0.5, 0.75, 1));
    context.fillRect({ 25, 170, 205, 120 });
    return renderer.image();
}

// One round of the picture test: the idiom and the names of the two reference images its snapshots
// are compared with.
struct PictureCase {
    UserInterfaceIdiom idiom;
    const char* canvasReference;
    const char* progressReference;
};

// The screen with a previewed page on the canvas and a selection on it,
// then the progress panel while the feeder's second sheet is scanned.
TEST(ScanScreenVariants, LookWithAPreviewAndSelectionAndDuringAFeederScan)
{
    const PictureCase cases[] = {
        { UserInterfaceIdiom::Phone, "scan-screen-preview-phone.png", "scan-screen-feeder-progress-phone.png" },
        { UserInterfaceIdiom::Pad, "scan-screen-preview-pad.png", "scan-screen-feeder-progress-pad.png" },
    };
    for (const auto& c : cases) {
        VariantKit kit(c.idiom);
        // The selection that follows ends at 1800 across and 2700 down, inside the glass of 2550 ×
        // 3508, so it fits without being cut.
        kit.screen->scanLayoutController().setImage(drawnPage());
        // A 5×7 in selection, 1 in from the left and 2 in from the top.
        kit.screen->scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });
        // Layout is settled before the snapshot; otherwise the picture could show frames from
        // before the image and selection were set.
        kit.stage.window->layoutIfNeeded();
        auto canvas = platform::snapshotView(*kit.stage.window, 1);
        ASSERT_TRUE(canvas.ok());
        platform::testing::expectMatchesReference(*canvas.value(), c.canvasReference);

        // Switched to the feeder only after the first picture, which therefore shows the screen
        // set up for the glass.
        kit.screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourceAdf));
        auto job = kit.startScan();
        ASSERT_TRUE(job);
        // The first sheet is sent whole and the second is only announced, which leaves the job in
        // the middle of sheet two while the picture is taken.
        VariantKit::sendPage(*job, scanning_testing::jpegPage(40, 60));
        job->notifyJobDidChangeState(stateOf(kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload));
        kit.stage.window->layoutIfNeeded();
        auto progress = platform::snapshotView(*kit.stage.window, 1);
        ASSERT_TRUE(progress.ok());
        platform::testing::expectMatchesReference(*progress.value(), c.progressReference);
        // Ends the job and waits for idle, so the kit is not torn down with a scan still running.
        job->notifyJobDidCompleteWithState(completedState());
        ASSERT_TRUE(spinUntil([&] { return !kit.screen->isBusy(); }));
    }
}

} // namespace scan_screen_variants_test
