// The print screen's shared behaviour, seen through the photo screen on a
// printer of the manual test service: taps that hide the bars or open edit
// mode, the settings sheet and popover and the copies never stored as last
// used, the following of a new current printer, the loaded paper of a
// large-format printer, and content rotation on a phone.

#include <gtest/gtest.h>

#include <cfloat>

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintPreset.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "devices/MPDevicesManager.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "printui/settings/GBConfigurationViewController.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/testing/UITestStage.h"

namespace print_screen_base_test {

using platform::testing::spinUntil;

// Puts a photo screen inside a navigation controller in a test window, on a printer of its own.
// Each test must assert that `screen` is set before using the kit, because a constructor cannot
// report failure by itself.
struct ScreenKit {
    // The idiom picks the window as well as the behaviour: 1024 by 768 for the tablet, 320 by 568
    // for the phone, which is the default.
    explicit ScreenKit(platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone)
        : stage(idiom == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
    {
        // The factory answers the general print controller, so the cast gives null if it chose
        // some other kind of screen for the image.
        screen = std::dynamic_pointer_cast<GBImagzAdadeViewController>(
            GBPrintViewController::controllerWithImage(platform::Image::blank(1200, 1600), {}));
        // Leaves `navigation` null too, which is why the destructor tests it before touching its
        // view.
        if (!screen)
            return;
        // The name is later expected back as the job name, even after the print info has been
        // rebuilt for another printer.
        screen->setImageName("beach.jpg");
        // Set straight on the print info, without announcing a new current printer, so the
        // screen's handling of a printer change is not run here.
        screen->printInfo()->setPrinter(printer.printer);
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        // Sent by hand, and last, so that the screen appears with its navigation controller and
        // its laid-out views already in place.
        screen->viewWillAppear(false);
    }
    ~ScreenKit()
    {
        if (navigation)
            navigation->view()->removeFromSuperview();
    }

    // A touch at `at` that ends at `to`, as the `tapCount`-th tap.
    void tap(platform::Point at, platform::Point to, int tapCount)
    {
        // Both points are given in the coordinates of the screen's view and converted to the
        // window's, so tests need not know where the view sits.
        auto touch = std::make_shared<platform::Touch>(stage.window->convertPointFrom(at, screen->view().get()), 0.0);
        touch->setTapCount(tapCount);
        platform::TouchSet touches { touch };
        platform::Event event(platform::EventType::Touches, 0, touches);
        screen->touchesBegan(touches, event);
        // The set holds a pointer to this same touch, so moving it here is what the ending event
        // sees. The screen compares that place with the one it noted when the touch began.
        touch->update(stage.window->convertPointFrom(to, screen->view().get()), platform::TouchPhase::Ended, 0.1);
        screen->touchesEnded(touches, event);
    }

    // Members are destroyed in reverse order, so the navigation controller and the screen go
    // before the printer and the window they use. Keep the stage and the printer declared first.
    ui_testing::MainWindowStage stage;
    printui_toolbar_testing::ManualPrinterKit printer;
    std::shared_ptr<GBImagzAdadeViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

// Follows one tap through its timer, then a pair of taps. Nothing spins the run loop between the
// steps unless `spinUntil` is called, so the test decides when the timer may fire.
TEST(GBConcretzAdadeViewController, ASingleTapHidesTheBarsADoubleTapOpensEditMode)
{
    platform::testing::TemporaryContainer container;
    ScreenKit kit;
    ASSERT_TRUE(kit.screen);
    ASSERT_TRUE(kit.screen->allowFullScreenMode()) << "a phone with cut-sheet paper";
    // The finger moves 5 points across and 4 down, under the slop of 20, so this still counts as a
    // tap.
    kit.tap({ 100, 100 }, { 105, 104 }, 1);
    EXPECT_TRUE(kit.screen->hasPendingTap());
    EXPECT_FALSE(kit.screen->fullScreenMode()) << "not before the double-tap time is over";
    // The timer needs a running loop: the bars go only after the tap delay of 0.3 seconds, which
    // this wait lets pass.
    ASSERT_TRUE(spinUntil([&] { return kit.screen->fullScreenMode(); }));
    EXPECT_TRUE(kit.navigation->isNavigationBarHidden());
    EXPECT_TRUE(kit.screen->toolbarController()->view()->isHidden());
    // Leaving the screen shows the bars again.
    kit.screen->viewWillDisappear(false);
    EXPECT_FALSE(kit.screen->fullScreenMode());
    EXPECT_FALSE(kit.navigation->isNavigationBarHidden());

    // A second tap replaces the single-tap action with edit mode.
    kit.tap({ 100, 100 }, { 100, 100 }, 1);
    // Sent before the loop has run again, so the first tap's timer is still pending and can be
    // replaced. With a wait in between, the first tap would have hidden the bars.
    kit.tap({ 100, 100 }, { 100, 100 }, 2);
    ASSERT_TRUE(spinUntil([&] { return kit.screen->isEditing(); }));
    // Checked after edit mode has opened, to show that the first tap's action was dropped and not
    // merely delayed.
    EXPECT_FALSE(kit.screen->fullScreenMode());
}

// Covers the cases that must leave the bars alone: movement at the slop limit, a touch that
// belongs to the toolbar, roll paper, and the tablet.
TEST(GBConcretzAdadeViewController, DragsAndTheTabletNeverHideTheBars)
{
    platform::testing::TemporaryContainer container;
    {
        ScreenKit kit;
        ASSERT_TRUE(kit.screen);
        // The limit itself is already a drag: 120 - 100 = 20, and only a movement below 20 is a
        // tap.
        kit.tap({ 100, 100 }, { 120, 100 }, 1);
        EXPECT_FALSE(kit.screen->hasPendingTap()) << "a drag of 20 points";
        // Here the difference is 80 - 100 = -20. A comparison that forgot the sign would take it
        // for a tap.
        kit.tap({ 100, 100 }, { 100, 80 }, 1);
        EXPECT_FALSE(kit.screen->hasPendingTap()) << "a drag of 20 points upwards";
        // A tap on the print toolbar.
        auto touch = std::make_shared<platform::Touch>(platform::Point { 10, 500 }, 0.0);
        // The touch is tied to the toolbar's button explicitly, as no hit testing takes place when
        // the events are handed to the screen directly. It does not move, so only its view can
        // rule it out.
        touch->setView(kit.screen->toolbarController()->actionButton());
        platform::TouchSet touches { touch };
        platform::Event event(platform::EventType::Touches, 0, touches);
        kit.screen->touchesBegan(touches, event);
        kit.screen->touchesEnded(touches, event);
        EXPECT_FALSE(kit.screen->hasPendingTap()) << "a tap on the toolbar";
        // Each axis is measured on its own: 19 across and 19 up pass, although the straight
        // distance is about 26.9 points.
        kit.tap({ 100, 100 }, { 119, 81 }, 1);
        EXPECT_TRUE(kit.screen->hasPendingTap()) << "less than 20 points both ways is a tap";
        ASSERT_TRUE(spinUntil([&] { return kit.screen->fullScreenMode(); }));
        // A flexible (roll) paper: the bars come back and stay.
        auto roll = GBPaperDescriptionManager::defaultManager()->makePaperWithName("Auto", { 612, 792 }, {});
        ASSERT_TRUE(roll && roll->isFlexible());
        kit.screen->printInfo()->setPaperValidate(roll, false);
        // The paper was changed on the print info behind the screen's back; this call makes the
        // screen look again at whether full-screen mode is possible. It is in that mode at this
        // point, so it has to leave it.
        kit.screen->onChangzAdadeInfo();
        EXPECT_FALSE(kit.screen->isFullScreenModePossible());
        EXPECT_FALSE(kit.screen->fullScreenMode());
        EXPECT_FALSE(kit.navigation->isNavigationBarHidden());
        kit.tap({ 100, 100 }, { 100, 100 }, 1);
        // Waits out a timer that may be pending, since checking the mode earlier would prove
        // nothing about what the tap does when it fires.
        ASSERT_TRUE(spinUntil([&] { return !kit.screen->hasPendingTap(); }));
        EXPECT_FALSE(kit.screen->fullScreenMode());
    }
    // Made only after the block above has closed, so the phone's window and screen are gone before
    // the tablet's are set up.
    ScreenKit tablet(platform::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(tablet.screen);
    EXPECT_FALSE(tablet.screen->isFullScreenModePossible());
    // Skips the taps and asks for the mode directly: the setter itself has to refuse where the
    // mode is not possible.
    tablet.screen->setFullScreenMode(true);
    EXPECT_FALSE(tablet.screen->fullScreenMode());
}

TEST(GBConcretzAdadeViewController, TheSettingsOpenAsASheetOrAPopoverAndNeverStoreCopies)
{
    platform::testing::TemporaryContainer container;
    // The temporary container is shared by both passes, while the kit, and with it the printer and
    // the screen, is made anew for each.
    for (auto idiom : { platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad }) {
        const bool pad = idiom == platform::UserInterfaceIdiom::Pad;
        SCOPED_TRACE(pad ? "tablet" : "phone");
        ScreenKit kit(idiom);
        ASSERT_TRUE(kit.screen);
        kit.screen->showConfigurationController();
        ASSERT_TRUE(kit.screen->isConfiguring());
        EXPECT_TRUE(kit.screen->isBusy());
        if (pad) {
            ASSERT_TRUE(kit.screen->configurationPopover());
            EXPECT_TRUE(kit.screen->configurationPopover()->isPopoverVisible());
            EXPECT_TRUE(std::dynamic_pointer_cast<MPIPadConfigurationViewController>(kit.screen->configurationViewController()));
        } else {
            // The sheet may be presented a little later than the call returns, so the phone waits,
            // whereas the popover must be visible at once.
            EXPECT_TRUE(spinUntil([&] { return kit.screen->configurationViewController()->presentingViewController() != nullptr; }));
            EXPECT_TRUE(std::dynamic_pointer_cast<MPIPhoneConfigurationViewController>(kit.screen->configurationViewController()));
        }
        // Changed while the settings are open, so that closing them has a count other than 1 to
        // leave out of the stored settings.
        kit.screen->printInfo()->setNumberOfCopies(4);
        // Done on the phone; the settings button again on the tablet.
        if (pad)
            kit.screen->showConfigurationController();
        else
            kit.screen->onFinishPrintingConfiguration();
        EXPECT_FALSE(kit.screen->isConfiguring());
        EXPECT_EQ(kit.screen->printInfo()->numberOfCopies(), 4u) << "the screen keeps the chosen copies";
        // The stored settings are kept by category, so the lookup uses the category the screen's
        // own settings came from, with "Photo" if there is none.
        auto stored = kit.printer.printer->lastUsedPrintInfoForCategory(kit.screen->printInfo()->originatedPresetCategory().value_or("Photo"));
        ASSERT_TRUE(stored);
        // The two objects must differ after closing: 4 copies in the screen's print info, 1 in the
        // printer's stored one. Storing the screen's object itself would break one of the two
        // checks.
        EXPECT_EQ(stored->numberOfCopies(), 1u) << "a copy count is never stored";
    }
}

TEST(GBConcretzAdadeViewController, ANewCurrentPrinterBringsItsOwnPhotoSettings)
{
    platform::testing::TemporaryContainer container;
    ScreenKit kit;
    ASSERT_TRUE(kit.screen);
    // A count other than 1 marks the old settings, so that carrying them over to the new printer
    // would show.
    kit.screen->printInfo()->setNumberOfCopies(3);
    printui_toolbar_testing::ManualPrinterKit other;
    GBPrintersManager::defaultManager()->notifyCurrentPrinterChanged(other.printer, 0);
    EXPECT_EQ(kit.screen->printer(), other.printer);
    // Compares pointers: the preview must draw from the very object the screen now holds, or later
    // changes to the settings would not reach it.
    EXPECT_EQ(kit.screen->previewView()->printInfo(), kit.screen->printInfo());
    EXPECT_EQ(kit.screen->printInfo()->jobName(), std::optional<std::string>("beach.jpg"));
    EXPECT_EQ(kit.screen->printInfo()->numberOfCopies(), 1u) << "the copies of the old settings are not carried over";
    EXPECT_EQ(kit.screen->printInfo()->originatedPresetCategory(), std::optional<std::string>("Photo"));
    // The same printer again changes nothing.
    auto info = kit.screen->printInfo();
    GBPrintersManager::defaultManager()->notifyCurrentPrinterChanged(other.printer, 0);
    // Pointer equality again, so even a rebuilt print info with equal values would fail. A
    // repeated notice must not throw away what the user has chosen since.
    EXPECT_EQ(kit.screen->printInfo(), info);
}

// Feeds loaded-paper reports straight to the screen, with no reader and no printing involved, and
// looks at the paper and tray left in the print info.
TEST(GBConcretzAdadeViewController, TheLoadedPaperDecidesWhetherTheChosenPaperStays)
{
    platform::testing::TemporaryContainer container;
    ScreenKit kit;
    ASSERT_TRUE(kit.screen);
    auto info = kit.screen->printInfo();
    auto chosen = info->paper();
    ASSERT_TRUE(chosen);
    const unsigned tray = info->trayType();
    // The first report below says that no loaded size is available. It agrees with the job only if
    // the job does not ask for the loaded size either.
    ASSERT_FALSE(info->isDevicePaperSizeLoaded());
    // The same tray, the loaded width not reported: the user's paper stays.
    MPPaperSourceInfo sameTray;
    sameTray.trayType = tray;
    sameTray.loadedPaperSizeAvailable = false;
    sameTray.loadedPaperWidth = FLT_MAX;
    kit.screen->updatzAdadeInfoForPaperSourceInfo(sameTray);
    EXPECT_EQ(info->paper(), chosen);
    // Another tray without a loaded size: the preset's default for that tray.
    MPPaperSourceInfo otherTray;
    // Picks a tray sure to differ from the job's: the top feed if the job uses the plain tray,
    // otherwise the plain tray.
    otherTray.trayType = tray == MPPaperSourceTrayTypeTray ? MPPaperSourceTrayTypeTopFeedTray : MPPaperSourceTrayTypeTray;
    otherTray.loadedPaperSizeAvailable = false;
    auto preset = GBPrintPreset::defaultPresetForCategory(info->originatedPresetCategory().value_or("Photo"));
    ASSERT_TRUE(preset);
    // Computed from the same tray, size flag and width that the report carries, so the expected
    // paper follows the preset and need not be named here.
    auto expected = preset->defaultPaperForPresetWithTrayType(otherTray.trayType, false, otherTray.loadedPaperWidth);
    kit.screen->updatzAdadeInfoForPaperSourceInfo(otherTray);
    EXPECT_EQ(info->trayType(), otherTray.trayType);
    // A preset may have no default paper for that tray. Then only the change of tray is checked.
    if (expected) {
        ASSERT_TRUE(info->paper());
        EXPECT_EQ(info->paper()->name(), expected->name());
    }
}

// Checks the mapping from orientation to angle first, then that a live screen follows the device
// and returns exactly to its upright shape.
TEST(GBConcretzAdadeViewController, ThePhoneTurnsTheContentWithTheDevice)
{
    struct Case {
        platform::DeviceOrientation orientation;
        double angle;
    } cases[] = {
        { platform::DeviceOrientation::LandscapeRight, -M_PI_2 },
        { platform::DeviceOrientation::LandscapeLeft, M_PI_2 },
        { platform::DeviceOrientation::PortraitUpsideDown, M_PI },
        { platform::DeviceOrientation::Portrait, 0 },
        { platform::DeviceOrientation::FaceUp, 0 },
    };
    for (const auto& c : cases) {
        auto expected = platform::AffineTransform::rotation(c.angle);
        auto rotation = GBConcretzAdadeViewController::rotationForDeviceOrientation(c.orientation);
        // A rotation is fixed by `a`, the cosine, and `b`, the sine. For -90 degrees they are 0
        // and -1; the tolerance is there because the computed cosine is not exactly 0.
        EXPECT_NEAR(rotation.a, expected.a, 1e-9) << static_cast<int>(c.orientation);
        EXPECT_NEAR(rotation.b, expected.b, 1e-9) << static_cast<int>(c.orientation);
    }
    platform::testing::TemporaryContainer container;
    ScreenKit kit;
    ASSERT_TRUE(kit.screen);
    auto content = kit.screen->contentView();
    ASSERT_TRUE(content);
    // Taken before any turn, as the later sizes are derived from it and the last check compares
    // with it.
    const auto upright = content->bounds().size;
    platform::setDeviceOrientation(platform::DeviceOrientation::LandscapeRight);
    // Waits for `b` to reach -1, the sine of -90 degrees, which tells this turn from the opposite
    // one, where `b` is 1.
    ASSERT_TRUE(spinUntil([&] { return std::fabs(content->transform().b + 1) < 1e-9; }));
    // Bounds are measured before the transform, so the long side becomes the width. Content of 300
    // by 400 would get bounds of 400 by 300, and the quarter turn then covers an area 300 wide and
    // 400 high.
    EXPECT_DOUBLE_EQ(content->bounds().size.width, std::max(upright.width, upright.height));
    EXPECT_DOUBLE_EQ(content->bounds().size.height, std::min(upright.width, upright.height));
    // Besides testing the way back, this leaves the shared device orientation upright for the
    // tests that follow.
    platform::setDeviceOrientation(platform::DeviceOrientation::Portrait);
    ASSERT_TRUE(spinUntil([&] { return content->transform() == platform::AffineTransform {}; }));
    EXPECT_EQ(content->bounds().size, upright);
}

// A reader that the test answers in the reader's place.
class HeldPaperSourceReader final : public MPDevicePaperSourceInfo {
    PLATFORM_CLASS(HeldPaperSourceReader, MPDevicePaperSourceInfo)
public:
    HeldPaperSourceReader() = default;
    // Only counts the request. No answer comes until the test fills in the loaded paper and calls
    // the screen's delegate method, so the waiting state can be examined.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>&) override { ++requests; }
    void cancelRetrievingAllAttributes() override { }
    int requests { 0 };
};
PLATFORM_DEFINE_CLASS(HeldPaperSourceReader);

// A large-format printer of the manual test service; its jobs start at once.
struct LargeFormatPrinter {
    LargeFormatPrinter()
    {
        // The model name is what makes the screen treat this printer as large-format; the test
        // that relies on it asserts this first.
        service = printservice_testing::ManualPrintService::make("Draftmark T830", "SN-LARGE");
        printer = GBPrinter::initWithPrintService(service);
        // Keeps every job so that the test can finish it later. The function captures `this`, so
        // the struct must stay where it is for as long as the service may make jobs.
        service->makeJob = [this](const std::string& what) {
            auto job = std::make_shared<printservice_testing::ManualPrintJob>(what);
            jobs.push_back(job);
            return std::static_pointer_cast<GBPrintJob>(job);
        };
        // Starting a job does not finish it: the screen stays in its printing state until the test
        // calls `finish`.
        service->onStart = [](const std::shared_ptr<GBPrintJob>& job) {
            if (auto manual = std::dynamic_pointer_cast<printservice_testing::ManualPrintJob>(job))
                manual->start();
        };
    }
    std::shared_ptr<printservice_testing::ManualPrintService> service;
    std::shared_ptr<GBPrinter> printer;
    std::vector<std::shared_ptr<printservice_testing::ManualPrintJob>> jobs;
};

// Runs the question twice on one screen. The refused case comes first and must leave the screen
// able to print again; the second starts a real job, which is finished after the loop.
TEST(GBConcretzAdadeViewController, ALargeFormatPrinterIsAskedForItsLoadedPaperFirst)
{
    platform::testing::TemporaryContainer container;
    ScreenKit kit;
    ASSERT_TRUE(kit.screen);
    LargeFormatPrinter large;
    kit.screen->printInfo()->setPrinter(large.printer);
    ASSERT_TRUE(NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(large.printer->humanReadableName().value_or("")));
    auto reader = std::make_shared<HeldPaperSourceReader>();
    kit.screen->setDevicePaperSourceInfo(reader);
    // Left empty on purpose: the screen takes the loaded paper from the reader's own record, which
    // each case fills before the answer is delivered.
    const auto loadedPaper = platform::Value();
    struct Case {
        const char* name;
        bool sameTray;
        bool prints;
    } cases[] = { { "another tray loaded", false, false }, { "the job's tray loaded", true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kit.screen->onStartPrinting();
        EXPECT_TRUE(kit.screen->shouldStartPrinting());
        EXPECT_FALSE(kit.screen->isPrinting());
        EXPECT_EQ(kit.screen->paperInfoRetrievingProgressViewController()->message(), platform::localized("cRetrievingPaperSizeInfoEllipsis"));
        EXPECT_TRUE(kit.screen->paperInfoRetrievingProgressViewController()->isAnimating());
        auto loaded = reader->loadedPaperSourceInfo();
        const unsigned tray = kit.screen->printInfo()->trayType();
        // For a mismatch any other tray will do: the roll, unless the job itself uses the roll, in
        // which case the plain tray.
        loaded->trayType = c.sameTray ? tray : (tray == MPPaperSourceTrayTypeRoll ? MPPaperSourceTrayTypeTray : MPPaperSourceTrayTypeRoll);
        // Copied from the job so that the two agree on this point, leaving the tray as the only
        // difference between the cases.
        loaded->loadedPaperSizeAvailable = kit.screen->printInfo()->isDevicePaperSizeLoaded();
        // Stands for the reader's answer. It must come after the record is filled, because the
        // screen compares trays during this call and at once prints or shows the alert.
        kit.screen->infoDidRetrieveAttribute(*reader, loadedPaper, std::string(kMPLoadedPaperSourceInfoKey));
        EXPECT_FALSE(kit.screen->shouldStartPrinting());
        EXPECT_FALSE(kit.screen->paperInfoRetrievingProgressViewController()->isAnimating());
        EXPECT_EQ(kit.screen->isPrinting(), c.prints);
        EXPECT_EQ(kit.screen->cannotLoadSizeAlert() != nullptr, !c.prints);
        if (!c.prints) {
            auto alert = kit.screen->cannotLoadSizeAlert();
            EXPECT_EQ(alert->title(), platform::localized("cListOfAvailablePaper_Message"));
            // Closing the alert opens the settings.
            kit.screen->clickedButtonAtIndex(*alert, 0);
            EXPECT_FALSE(kit.screen->cannotLoadSizeAlert());
            EXPECT_TRUE(kit.screen->isConfiguring());
            // Closes the settings that the alert opened, so the next case does not start with a
            // screen that is still configuring.
            kit.screen->onFinishPrintingConfiguration();
            // The button press above was only reported to the screen by hand, so the alert itself
            // still has to be taken down.
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
    // One request for each start of printing; opening and closing the settings after the mismatch
    // adds none.
    EXPECT_EQ(reader->requests, 2);
    ASSERT_TRUE(spinUntil([&] { return !large.jobs.empty(); }));
    // The job comes from the second case, since the first never got as far as printing. Finishing
    // it lets the screen leave its printing state before the kit is destroyed.
    large.jobs.front()->finish(true);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->isPrinting(); }));
}

TEST(GBConcretzAdadeViewController, ALargeFormatPrinterWithNoDeviceToAskPrintsAtOnce)
{
    platform::testing::TemporaryContainer container;
    ScreenKit kit;
    ASSERT_TRUE(kit.screen);
    LargeFormatPrinter large;
    kit.screen->printInfo()->setPrinter(large.printer);
    // This is the premise: no current device means there is nobody to send the paper question to,
    // even though the printer is large-format.
    ASSERT_FALSE(MPDevicesManager::defaultManager()->currentDevice());
    kit.screen->onStartPrinting();
    EXPECT_FALSE(kit.screen->shouldStartPrinting()) << "no answer would ever come";
    // Printing must already be under way when the call returns, with no stop in the waiting state
    // that the test above passes through.
    EXPECT_TRUE(kit.screen->isPrinting());
    ASSERT_TRUE(spinUntil([&] { return !large.jobs.empty(); }));
    large.jobs.front()->finish(true);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->isPrinting(); }));
}

// A printer of the manual test service whose availability the test sets.
class SwitchablePrintService final : public printservice_testing::ManualPrintService {
    PLATFORM_CLASS(SwitchablePrintService, printservice_testing::ManualPrintService)
public:
    SwitchablePrintService() = default;
    // Read anew at each call, so a change of the flag takes effect without any notice. The screen
    // learns of it only when the manager announces it.
    bool isAvailable() const override { return available; }
    bool available { true };
};
PLATFORM_DEFINE_CLASS(SwitchablePrintService);

TEST(GBConcretzAdadeViewController, LosingThePrinterClosesTheTabletSettings)
{
    platform::testing::TemporaryContainer container;
    ScreenKit kit(platform::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(kit.screen);
    // Made with its own type, so the test keeps a pointer through which it can switch `available`
    // while the printer uses the same service.
    auto service = MPServiceBase::initWithRawService<SwitchablePrintService>(
        std::make_shared<printservice_testing::NamedRawService>("Studio", "SN-SWITCH"));
    auto printer = GBPrinter::initWithPrintService(service);
    kit.screen->printInfo()->setPrinter(printer);
    kit.screen->showConfigurationController();
    ASSERT_TRUE(kit.screen->isConfiguring());
    // Nothing is announced yet. The settings stay open until a notice arrives, which lets the two
    // kinds of notice be told apart.
    service->available = false;
    auto manager = GBPrintersManager::defaultManager();
    // Only the availability change kind the devices side sends counts.
    manager->notifyPrinterAvailabilityChanged(printer, 1);
    // The printer is already unavailable here, so the settings stay open purely because of the
    // notice's kind.
    EXPECT_TRUE(kit.screen->isConfiguring());
    manager->notifyPrinterAvailabilityChanged(printer, 2);
    EXPECT_FALSE(kit.screen->isConfiguring());
    EXPECT_FALSE(kit.screen->configurationPopover());
    // With the printer gone the button is disabled as well, so the popover that was just closed
    // cannot be opened again from it.
    EXPECT_FALSE(kit.screen->configurationButton()->isEnabled());
    service->available = true;
    manager->notifyPrinterAvailabilityChanged(printer, 2);
    EXPECT_TRUE(kit.screen->configurationButton()->isEnabled());
}

} // namespace print_screen_base_test
