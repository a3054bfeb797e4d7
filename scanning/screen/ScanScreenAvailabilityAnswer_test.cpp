// The scan screen's availability paths: the printer's answer whether
// scanning from here is allowed (read over TOVA from the printer
// simulator), a change of the current device, a change of the device's
// state, and the application becoming active or entering the background.

#include <algorithm>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevice.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "devices/MPInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace scan_screen_availability_answer_test {

using platform::testing::spinUntil;
using scan_screens_testing::RecordingScanDelegate;
using scan_screens_testing::TestScanViewController;
using testsupport::PrinterSimulator;

// The simulator listens here and makeDevice gives the same address to reachable devices, so their
// requests arrive at the simulator.
constexpr const char* kPrinterAddress = "127.0.0.3";
constexpr const char* kESCLConfigPath = "/eSCL/eSCLConfig";

// The scan interface of a device, its availability set by the test.
class ToggledScanInterface : public MPInterface {
    PLATFORM_CLASS(ToggledScanInterface, MPInterface)
public:
    ToggledScanInterface() = default;
    explicit ToggledScanInterface(bool available, std::string identifier = "scan")
        : available(available), m_identifier(std::move(identifier)) { }
    std::string identifier() const override { return m_identifier; }
    unsigned order() const override { return 20; }
    // Reads the flag afresh on each call. Flipping it tells nobody, so a test that changes it must
    // also post the device's state change before the screen reacts.
    bool isAvailable() const override { return available; }

    bool available { false };
    std::string m_identifier;
};

PLATFORM_DEFINE_CLASS(ToggledScanInterface);

// A test screen that records which devices it was asked to make an
// availability manager for, and how often it heard of a device's state.
class AnsweredScanViewController : public TestScanViewController {
    PLATFORM_CLASS(AnsweredScanViewController, TestScanViewController)
public:
    [[nodiscard]] static std::shared_ptr<AnsweredScanViewController> make(std::shared_ptr<MPScanner> scanner, std::shared_ptr<MPDevice> device)
    {
        auto screen = std::make_shared<AnsweredScanViewController>();
        // Scanner and device are set before initWithNibName, so that initialisation already finds
        // them in place.
        screen->scanner = std::move(scanner);
        screen->currentDeviceForTest = std::move(device);
        screen->initWithNibName();
        return screen;
    }
    void deviceStateDidChange(MPDevice& device) override
    {
        // Counts and then runs the real handling, so watching the screen does not alter what it
        // does.
        ++stateChanges;
        TestScanViewController::deviceStateDidChange(device);
    }

    std::vector<std::shared_ptr<MPDevice>> managersAskedFor;
    int stateChanges { 0 };

protected:
    std::shared_ptr<MPFeaturesAvailabilityManager> makeAvailabilityManager(const std::shared_ptr<MPDevice>& device) override
    {
        // Recorded before the base is asked, so a request is listed even when no manager comes of
        // it.
        managersAskedFor.push_back(device);
        return TestScanViewController::makeAvailabilityManager(device);
    }
};

PLATFORM_DEFINE_CLASS(AnsweredScanViewController);

// A device with a scan interface; with `reachable` it has the printer
// simulator's address, so an availability manager can be made for it.
std::shared_ptr<MPDevice> makeDevice(const char* serial, bool reachable, const std::shared_ptr<ToggledScanInterface>& scan)
{
    auto device = MPDevice::initWithModelName("Example Laser 5", "Office", serial);
    if (reachable)
        device->setIPAddresses({ devices_testing::address(kPrinterAddress) });
    if (scan)
        device->addInterface(scan);
    return device;
}

void post(const char* notification)
{
    // Tests check the outcome right after this returns, so they rely on observers being run within
    // the call.
    platform::NotificationCenter::defaultCenter().post(platform::Notification { notification, nullptr, nullptr, {} });
}

// One simulator serves the whole suite, while scanner, delegate and screen are renewed per test.
// Several tests also call TearDown and SetUp themselves between the cases of a loop, so both must
// work repeatedly on the same fixture object, with or without a window.
class ScanScreenAvailabilityAnswer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, kPrinterAddress, 0, false });
        ASSERT_TRUE(printer->start());
        // The port is read after start, and requests made over TOVA then go to the simulator's
        // port.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    void SetUp() override
    {
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        // Waiting comes before the reset: a request still in progress from an earlier test would
        // otherwise be counted in the new one.
        printer->waitUntilIdle(10);
        printer->reset();
        {
            std::lock_guard lock(mutex);
            screens.clear();
        }
        delegate = std::make_shared<RecordingScanDelegate>();
        scanning_testing::installESCLPrinter(*printer);
        // A short interval lets the unavailable alert appear quickly in the test that waits for
        // it. TearDown sets the value back to 0.
        MPScanViewController::setScannerUnavailableIntervalForTesting(0.05);
        // Hits are caught here instead of being sent. Only screen views with a name are kept: a
        // hit with "&t" of "screenview" and "&cd" of "/scan/scan-disabled" stores that path, and
        // one without "&cd" is dropped. The lambda holds the fixture's address, so TearDown has to
        // remove it.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            auto type = hit.find("&t");
            auto name = hit.find("&cd");
            if (type != hit.end() && type->second == "screenview" && name != hit.end())
                screens.push_back(name->second);
        });
        MPGANEnvironment::environment().enableGATracking(true);

        auto service = scanning_testing::FakeScanService::make("Scanner", "SN-ANSWER");
        service->maxScanSize = { 2550, 3508 };
        // Deliberately taller than the flatbed's 3508: a layout that reports 4200 can only have
        // taken the feeder's size.
        service->adfMaxSize = { 2550, 4200 };
        service->minimumResolution = { 75, 75 };
        service->resolutions = scanning_testing::FakeScanService::resolutionsOf({ 75, 150, 300, 600 });
        service->sources = MPScanService::StringList { kMPScanInputSourcePlaten, kMPScanInputSourceAdf };
        scanner = MPScanner::initWithScanService(service);
    }
    void TearDown() override
    {
        // Null when the screen was made without a window. Otherwise the window is hidden and
        // released before the screen it shows.
        if (window)
            window->setHidden(true);
        window.reset();
        screen.reset();
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPScanViewController::setScannerUnavailableIntervalForTesting(0);
        // The thread is fetched before the scheduler is reset, because afterwards the default
        // scheduler no longer leads to it. Waiting for it to finish keeps late requests out of the
        // next test.
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    // The screen on `device`, in a key window unless told otherwise.
    void makeScreen(const std::shared_ptr<MPDevice>& device, bool inWindow = true)
    {
        screen = AnsweredScanViewController::make(scanner, device);
        screen->setDelegate(delegate);
        // Each screen begins on the flatbed, whatever was used last, so a later switch to the
        // feeder is visible as a change.
        screen->scanInfo()->setInputSourceType(std::string(kMPScanInputSourcePlaten));
        screen->updateScanLayoutControllerWithScanInfo();
        (void)screen->view();
        // The view is already loaded at this point; such a screen differs from the others only in
        // not being in a window.
        if (!inWindow)
            return;
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    void setESCLState(const char* state)
    {
        // Replaces the simulator's configuration document with a minimal one whose State element
        // holds the given word. It must be set before the screen asks the printer.
        printer->setDocument(kESCLConfigPath,
            std::string("<?xml version=\"1.0\"?><escl:eSCLConfig xmlns:escl=\"urn:x\"><escl:State>") + state + "</escl:State></escl:eSCLConfig>");
    }
    bool screenViewSent(const std::string& name)
    {
        // Takes the same lock as the analytics callback, which may add a name from another thread.
        std::lock_guard lock(mutex);
        return std::find(screens.begin(), screens.end(), name) != screens.end();
    }
    std::shared_ptr<platform::AlertView> featureDisabledAlert() const
    {
        // Null can mean that no manager was made or that the manager raised no alert; callers
        // compare against null before asking for visibility.
        auto manager = screen->availabilityManager();
        return manager ? manager->featureDisabledAlert() : nullptr;
    }

    static PrinterSimulator* printer;
    platform::testing::TemporaryContainer container;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<RecordingScanDelegate> delegate = std::make_shared<RecordingScanDelegate>();
    std::shared_ptr<AnsweredScanViewController> screen;
    std::shared_ptr<platform::Window> window;
    std::mutex mutex;
    std::vector<std::string> screens;
};

PrinterSimulator* ScanScreenAvailabilityAnswer::printer = nullptr;

// The printer's eSCL configuration decides; the answer arrives while the
// waiting overlay is up (the scanner came back after the screen appeared).
TEST_F(ScanScreenAvailabilityAnswer, ThePrintersAnswerUnblocksTheToolbarOrShowsTheDisabledAlert)
{
    struct Case {
        const char* eSCLState;
        bool allowed;
    };
    for (const Case& c : { Case { "enabled", true }, Case { "disabled", false } }) {
        SCOPED_TRACE(c.eSCLState);
        setESCLState(c.eSCLState);
        // Starting without the scanner puts the waiting overlay up and leaves the manager unmade,
        // so the steps that follow can be told apart.
        auto scan = std::make_shared<ToggledScanInterface>(false);
        auto device = makeDevice("SN-ANSWER-1", true, scan);
        makeScreen(device);
        screen->viewWillAppear(false);
        ASSERT_TRUE(screen->isWaitingOverlayShown());
        EXPECT_TRUE(screen->toolbarController().buttonsBlocked()) << "blocked until an answer";
        EXPECT_FALSE(screen->availabilityManager());

        // The flag and the post go together: the change makes the screen create its manager, but
        // the overlay stays because the printer has not replied yet.
        scan->available = true;
        device->postDeviceStateDidChange();
        ASSERT_TRUE(screen->availabilityManager());
        EXPECT_TRUE(screen->isWaitingOverlayShown()) << "the question is only asked";
        // Runs the main loop until the reply is in, for up to 30 seconds; the checks below depend
        // on that reply.
        ASSERT_TRUE(spinUntil([&] { return !screen->isWaitingOverlayShown(); }, 30)) << "the answer dismisses the overlay";
        EXPECT_GE(printer->requestCount(kESCLConfigPath), 1u);

        // All three signs follow the same answer. For "enabled" the buttons are free, no alert is
        // visible and no hit was sent; for "disabled" the buttons stay blocked, the alert shows
        // and "/scan/scan-disabled" was reported.
        EXPECT_EQ(screen->toolbarController().buttonsBlocked(), !c.allowed);
        auto alert = featureDisabledAlert();
        EXPECT_EQ(alert != nullptr && alert->isVisible(), !c.allowed);
        EXPECT_EQ(screenViewSent("/scan/scan-disabled"), !c.allowed);
        if (!c.allowed) {
            auto* presented = dynamic_cast<platform::AlertController*>(screen->presentedViewController());
            ASSERT_NE(presented, nullptr);
            // Equal titles tie the controller on screen to the manager's own alert, so another
            // alert with a different title would not pass.
            EXPECT_EQ(presented->title(), alert->title());
            // Going to the background takes the alert down.
            post(platform::kApplicationDidEnterBackgroundNotification);
            EXPECT_FALSE(alert->isVisible());
            EXPECT_EQ(screen->presentedViewController(), nullptr);
        }
        // Gives the next case a new screen, scanner and hit list. The SetUp after the last case is
        // matched by the TearDown the framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(ScanScreenAvailabilityAnswer, AnAnswerArrivingAfterTheScreenIsGoneDoesNothing)
{
    // The refusing answer is used because it would leave traces, an alert and an analytics hit, if
    // anything still acted on it.
    setESCLState("disabled");
    auto device = makeDevice("SN-ANSWER-2", true, std::make_shared<ToggledScanInterface>(true));
    makeScreen(device);
    screen->viewWillAppear(false);
    auto manager = screen->availabilityManager();
    ASSERT_TRUE(manager);
    // A weak reference shows that the screen is really destroyed. If the manager, the window or an
    // observer still owned it, the expired check below would fail.
    std::weak_ptr<AnsweredScanViewController> gone = screen;
    window->setHidden(true);
    window->setRootViewController(nullptr);
    window.reset();
    screen.reset();
    ASSERT_TRUE(gone.expired());

    // The manager outlives the screen here; its answer finds nobody.
    manager->notifyAvailabilityFlag(false, std::nullopt);
    EXPECT_FALSE(manager->featureDisabledAlert());
    EXPECT_FALSE(screenViewSent("/scan/scan-disabled"));
}

TEST_F(ScanScreenAvailabilityAnswer, ANewCurrentDeviceIsWatchedTimedAndChecked)
{
    // The old device has no scanner at all.
    auto oldDevice = makeDevice("SN-ANSWER-OLD", false, nullptr);
    makeScreen(oldDevice);
    screen->viewWillAppear(false);
    ASSERT_TRUE(screen->isDisabledWorkflowViewShown());
    EXPECT_TRUE(screen->managersAskedFor.empty());
    screen->interruptModalActivity(); // the timer of appearing
    ASSERT_FALSE(screen->isScannerUnavailableTimerRunning());

    // The new one is reachable through another interface, its scanner not
    // yet: the check itself starts no timer, so a running one is the
    // change's own.
    auto scan = std::make_shared<ToggledScanInterface>(false);
    auto newDevice = makeDevice("SN-ANSWER-NEW", false, scan);
    // This makes the device as a whole available while its scanner is not, which separates an
    // unreachable printer from one whose scanner is missing.
    newDevice->addInterface(std::make_shared<ToggledScanInterface>(true, "print"));
    ASSERT_TRUE(newDevice->isAvailable());
    // The test screen takes its current device from this member, so it is changed before the
    // manager's notice is delivered by hand.
    screen->currentDeviceForTest = newDevice;
    screen->devicesManagerDidChangeCurrentDevice(*MPDevicesManager::defaultManager());
    EXPECT_EQ(screen->device(), newDevice);
    EXPECT_TRUE(screen->isScannerUnavailableTimerRunning());
    EXPECT_FALSE(screen->isDisabledWorkflowViewShown());
    EXPECT_TRUE(screen->isWaitingOverlayShown());
    EXPECT_TRUE(screen->configurationButton().isHidden());

    // Watched: the new device's changes reach the screen, the old one's not.
    const int before = screen->stateChanges;
    oldDevice->postDeviceStateDidChange();
    EXPECT_EQ(screen->stateChanges, before);
    newDevice->postDeviceStateDidChange();
    EXPECT_EQ(screen->stateChanges, before + 1);

    // A reachable printer whose scanner answers: the check stops the timer
    // and asks the new device.
    auto reachable = makeDevice("SN-ANSWER-REACH", true, std::make_shared<ToggledScanInterface>(true));
    screen->currentDeviceForTest = reachable;
    screen->devicesManagerDidChangeCurrentDevice(*MPDevicesManager::defaultManager());
    EXPECT_EQ(screen->device(), reachable);
    EXPECT_FALSE(screen->isScannerUnavailableTimerRunning());
    ASSERT_FALSE(screen->managersAskedFor.empty());
    // Only the last entry matters, since the earlier switch may have asked for a manager as well.
    EXPECT_EQ(screen->managersAskedFor.back(), reachable);
    ASSERT_TRUE(spinUntil([&] { return !screen->isWaitingOverlayShown() && !screen->toolbarController().buttonsBlocked(); }, 30));
}

TEST_F(ScanScreenAvailabilityAnswer, ADeviceStateChangeMergesTheLastUsedSettingsAndUpdatesTheLayout)
{
    auto scan = std::make_shared<ToggledScanInterface>(false);
    auto device = makeDevice("SN-ANSWER-3", true, scan);
    makeScreen(device);
    screen->viewWillAppear(false);
    ASSERT_TRUE(screen->isWaitingOverlayShown());
    // Confirms the flatbed layout first; otherwise the check for a centred area after the change
    // would prove nothing.
    ASSERT_FALSE(screen->scanLayoutController().centersSelectedArea());

    // The feeder was used last on this scanner.
    auto lastUsed = MPScanInfo::defaultScanInfo();
    lastUsed->setInputSourceType(std::string(kMPScanInputSourceAdf));
    // This goes to the scanner's stored settings, not to the screen's own scan info, which still
    // says flatbed until the state change merges the two.
    scanner->saveScanInfoAsLastUsed(*lastUsed);
    scan->available = true;
    device->postDeviceStateDidChange();

    EXPECT_EQ(screen->scanInfo()->inputSourceType(), std::optional<std::string>(kMPScanInputSourceAdf));
    EXPECT_TRUE(screen->scanLayoutController().centersSelectedArea()) << "the layout has the feeder's settings";
    EXPECT_EQ(screen->scanLayoutController().maxSize().height, 4200);
    // Exactly one request shows that appearing without a scanner asked for no manager and that the
    // state change asked once.
    ASSERT_EQ(screen->managersAskedFor.size(), 1u);
    EXPECT_EQ(screen->managersAskedFor.front(), device);
    ASSERT_TRUE(spinUntil([&] { return !screen->isWaitingOverlayShown(); }, 30));
    EXPECT_FALSE(screen->configurationButton().isHidden());
}

TEST_F(ScanScreenAvailabilityAnswer, BecomingActiveRestartsTheTimerOnlyForAShownScreenOnARealPrinterWithoutTheAlert)
{
    struct Case {
        const char* name;
        bool scanAvailable;
        bool inWindow;
        bool demoPrinter;
        bool restarts;
    };
    // The first case meets every condition for a restart, and each of the others breaks one of
    // them, so a failure points to the condition that was missed.
    const Case cases[] = {
        { "shown, real printer", true, true, false, true },
        { "not in a window", true, false, false, false },
        { "demo printer", true, true, true, false },
        { "unavailable alert up", false, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No address: the device's availability is its scan interface's.
        auto device = makeDevice("SN-ANSWER-4", false, std::make_shared<ToggledScanInterface>(c.scanAvailable));
        device->setIsVirtual(c.demoPrinter);
        makeScreen(device, c.inWindow);
        screen->viewWillAppear(false);
        if (c.scanAvailable) {
            ASSERT_FALSE(screen->isScannerUnavailableTimerRunning());
        } else {
            // Waits until the timer has fired and raised the alert. Checking earlier would find
            // the timer still running and hide whether becoming active restarted it.
            ASSERT_TRUE(spinUntil([&] { return screen->deviceIsUnavailableAlert() && screen->deviceIsUnavailableAlert()->isVisible(); }));
            ASSERT_FALSE(screen->isScannerUnavailableTimerRunning());
        }
        post(platform::kApplicationDidBecomeActiveNotification);
        EXPECT_EQ(screen->isScannerUnavailableTimerRunning(), c.restarts);
        // Becoming active must not make the screen ask its delegate to be dismissed, in any of the
        // cases.
        EXPECT_EQ(delegate->dismissRequests, 0);
        screen->interruptModalActivity(); // takes the alert down
        TearDown();
        SetUp();
    }
}

TEST_F(ScanScreenAvailabilityAnswer, EnteringTheBackgroundCoversAnIdleScreenOnARealPrinter)
{
    struct Case {
        const char* name;
        bool busy;
        bool demoPrinter;
        bool overlay;
    };
    const Case cases[] = {
        { "idle, real printer", false, false, true },
        { "busy", true, false, false },
        { "demo printer", false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = makeDevice("SN-ANSWER-5", false, std::make_shared<ToggledScanInterface>(true));
        device->setIsVirtual(c.demoPrinter);
        makeScreen(device);
        screen->viewWillAppear(false);
        ASSERT_FALSE(screen->isWaitingOverlayShown());
        // Started by hand, since appearing with an available scanner need not leave a timer
        // running; the check that the background stops it would otherwise pass without cause.
        screen->scheduleScannerUnavailableTimer();
        screen->setBusy(c.busy);
        post(platform::kApplicationDidEnterBackgroundNotification);
        EXPECT_FALSE(screen->isScannerUnavailableTimerRunning());
        EXPECT_EQ(screen->isWaitingOverlayShown(), c.overlay);
        // Expected in all three cases, the busy one included: the settings are closed whether or
        // not the overlay is shown. The screen is new in each pass, so the count starts again from
        // zero.
        EXPECT_EQ(screen->count("finishConfiguration"), 1);
        TearDown();
        SetUp();
    }
}

} // namespace scan_screen_availability_answer_test
