/*
 * Checks the installed screens as a user would meet them, with a demo printer on loopback and a
 * main window staged in phone or tablet size. The fixture installs the screens before each test
 * and clears the shell's hooks after it, while the seams keep their makers until the next
 * installation replaces them. Much of the behaviour arrives through the run loop, so tests spin
 * until a condition holds and read a result directly where it has to be there at once. Overrides
 * of the Wi-Fi name and of the demo printer's host are process-wide and have to be put back after
 * use.
 */
#include <gtest/gtest.h>

#include "devices/MPDeviceNetworkInfo.h"
#include "platform/net/NetworkFacts.h"

#include <filesystem>
#include <unistd.h>

#include "app/agreements/MPAgreementsViewController.h"
#include "app/home/MPHomeScreenSeams.h"
#include "app/home/MPSettingsListEntries.h"
#include "app/home/MPiPadHomeScreenViewController.h"
#include "app/home/MPiPhoneHomeScreenViewController.h"
#include "app/launch/MPCurrentDeviceSetupController.h"
#include "app/settings/MPSettingsSeams.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/tour/MPGuideViewController.h"
#include "app/tour/MPResourceHubTableViewController.h"
#include "app/wiring/MPApplicationScreens.h"
#include "app/wiring/MPHomeNotificationsController.h"
#include "setup/zizur/MPSetupDeviceDiagnosticAndUsageViewController.h"
#include "setup/zizur/MPSetupDeviceViewController.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"
#include "devices/MPDeviceNetworkInfo.h"
#include "devices/MPDeviceEnvironment.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPStatusObserver.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "devices/screens/MPDeviceInfoViewController.h"
#include "devices/screens/MPPrinterConnectionViewController.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "discovery/screens/MPUnsupportedPrinterViewController.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkFacts.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "tools/MPPrinterConnectionsViewController.h"
#include "tova/testing/EndRequestScheduler.h"
#include "ui/testing/UITestStage.h"

namespace application_screens_test {

// A fresh container and the application's screens installed, as at launch.
class ApplicationScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty tracker goes in before the installation, so that events raised by the screens
        // under test are swallowed.
        MPMainViewController::setEventTracker([](const std::string&) { });
        MPInstallApplicationScreens();
    }
    void TearDown() override
    {
        // Takes back what the shell would otherwise carry into the next test: its two factories
        // and the tracker, whose null puts an end to the one set above.
        MPMainViewController::setHomeScreenFactory(nullptr);
        MPMainViewController::setSetupDeviceFactory(nullptr);
        MPMainViewController::setEventTracker(nullptr);
    }
    // As a member it exists before SetUp and goes after TearDown, so installation and clean-up
    // both run inside the temporary container.
    platform::testing::TemporaryContainer m_container;
};

// Starts the built-in demo printer on loopback and waits until it is the current device.
struct DemoPrinterOnLoopback {
    DemoPrinterOnLoopback()
    {
        // The host has to be chosen and the resources reset before the device starts; otherwise it
        // could come up elsewhere or with what an earlier demo printer left behind.
        MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.79"));
        MPVirtualResourcesManager::defaultManager().reset();
        manager->startVirtualDevice();
        // The result is stored because a gtest ASSERT can't be used in a constructor. A test that
        // needs the printer has to assert `started` itself before going on.
        started = platform::testing::spinUntil([&] { return manager->currentDevice() && manager->currentDevice()->isAvailable(); }, 60);
    }
    ~DemoPrinterOnLoopback()
    {
        // The current device is let go before the manager stops, and the host override goes last,
        // when nothing is meant to use it any more.
        manager->setCurrentDevice(nullptr);
        manager->stop();
        tovatest::endDefaultRequestScheduler();
        MPVirtualResourcesManager::defaultManager().reset();
        MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
    }
    // The process-wide manager, not one of this struct's own, which is why the destructor has to
    // leave it without a current device.
    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::defaultManager();
    bool started { false };
};

template <typename T>
bool isA(const platform::ViewControllerRef& controller)
{
    // A null controller counts as no match, so a maker that returns nothing fails the expectation
    // instead of crashing the test.
    return controller && controller->isKindOfClass(T::staticClass());
}

TEST_F(ApplicationScreens, ALaterLaunchGoesStraightToTheHomeScreenWithTheDevicePanelOnTheDemoPrinter)
{
    // Set before the stage exists, since putting up the root is when the choice between set-up and
    // home screen is made.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    DemoPrinterOnLoopback demo;
    ASSERT_TRUE(demo.started);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);

    EXPECT_EQ(stage.root->setupDeviceViewController(), nullptr) << "no set-up on a later launch";
    auto navigation = stage.root->rootNavigation();
    // The parent of the root navigation shows which phase the shell is in: it is the root once the
    // home screen is up. The set-up tests below wait for this same sign.
    EXPECT_EQ(navigation->parentViewController(), stage.root.get());
    ASSERT_FALSE(navigation->viewControllers().empty());
    auto home = std::dynamic_pointer_cast<MPiPhoneHomeScreenViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(home) << "the real home screen, phone form";
    EXPECT_EQ(stage.root->homeScreenViewController(), home);
    // The home screen takes over the current printer through the run loop, so this is waited for
    // and not read at once.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return home->device() == demo.manager->currentDevice(); }, 30));
    EXPECT_TRUE(isA<MPDeviceInfoViewController>(home->deviceInfoViewController())) << "the device panel, not its placeholder";
    EXPECT_TRUE(home->toolbarViewController());
}

// Hears the bell's requests for the first-time hint.
struct HintRequests : IMPDeviceNotificationsControllerDelegate, MPStatusObserverDelegate {
    void deviceNotificationsControllerWantsToPresentController(IMPDeviceNotificationsController&, const platform::ViewControllerRef& content) override
    {
        // Counts requests that bring something to present; a call with null content is not a hint.
        if (content)
            ++hints;
    }
    void deviceNotificationsControllerIssuesResolved(IMPDeviceNotificationsController&) override { }
    int hints { 0 };
};

// The demo printer's alerts already known (the home screen comes after the
// first launch's agreements): the bell counts them and asks for the
// first-time hint as soon as it follows the printer, without waiting for
// the printer's next answer.
TEST_F(ApplicationScreens, TheBellUsesTheAlertsAlreadyKnownAtOnce)
{
    DemoPrinterOnLoopback demo;
    ASSERT_TRUE(demo.started);
    auto device = demo.manager->currentDevice();
    auto observer = demo.manager->statusObserverWithDevice(device);
    ASSERT_TRUE(observer);
    auto listener = std::make_shared<HintRequests>();
    // Following both resources makes the observer fetch them before there is any bell. Once
    // neither is empty, the state the test is about has been reached.
    observer->subscribeDelegate(listener, { "status", "alerts" });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !observer->status().empty() && !observer->alerts().empty(); }, 60));

    // A bell of its own rather than the shared one from the seam, so that nothing an earlier test
    // did can have used up its hint.
    auto bell = MPHomeNotificationsController::create();
    // The delegate has to be in place before the printer is, because the hint is asked for inside
    // updateWithDevice and would go unheard.
    bell->setDelegate(listener);
    bell->updateWithDevice(device);
    // There is no spinning between the update and this check, and that is the point: a hint that
    // waited for the printer's next answer would still leave the count at 0.
    EXPECT_EQ(listener->hints, 1) << "the hint is asked for at once";
    EXPECT_FALSE(bell->numberLabel() && bell->numberLabel()->isHidden());
    EXPECT_GT(bell->notifications().badgeCount(), 0);
    // A null device detaches the bell from the printer, and the listener is unsubscribed by hand,
    // so neither tie is left when the locals go.
    bell->updateWithDevice(nullptr);
    observer->unsubscribeDelegate(listener.get());
}

// The open notifications follow a printer's addresses: the list empties
// when the last address goes and fills again when one comes back.
void followTheAddresses(const std::shared_ptr<MPDevice>& device)
{
    auto bell = MPHomeNotificationsController::create();
    bell->updateWithDevice(device);
    // Two alerts are the starting point for the counts below. A failed ASSERT leaves just this
    // helper, so the calling test goes on with its next part.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return bell->notifications().status().size() == 2; }, 60)) << "two alerts";
    bell->showNotifications();
    auto screen = bell->notificationsScreen();
    ASSERT_TRUE(screen);
    (void)screen->view();
    // Asks the screen again at each call; a count stored once would not show the list emptying and
    // filling.
    const auto listed = [&] { return screen->notificationsListController()->statusInfo().size(); };
    EXPECT_EQ(listed(), 2u);

    // A copy, because the next step empties the device's own list and the same addresses are put
    // back afterwards.
    const auto addresses = device->IPAddresses();
    ASSERT_FALSE(addresses.empty());
    device->setIPAddresses({});
    // Read without spinning: the list must empty within the call that takes the addresses away.
    // Filling it again needs an answer from the printer, so that is waited for.
    EXPECT_EQ(listed(), 0u) << "no address: nothing listed";
    device->setIPAddresses(addresses);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return listed() == 2; }, 60)) << "the next answer refills the list";
    EXPECT_EQ(bell->notifications().status().size(), 2u) << "and the bell counts them again";

    // Called directly, in the way the screen would tell its delegate that the user wants to close
    // it.
    bell->notificationsControllerWantsToDismiss(*screen);
    // Closing may take a few turns of the run loop. It is over when the sheet is gone or when
    // nothing presents it any more.
    EXPECT_TRUE(platform::testing::spinUntil([&] {
        auto sheet = bell->listViewController();
        return !sheet || !sheet->presentingViewController();
    }));
    bell->updateWithDevice(nullptr);
}

TEST_F(ApplicationScreens, TheOpenNotificationsFollowThePrintersAddresses)
{
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    DemoPrinterOnLoopback demo;
    ASSERT_TRUE(demo.started);
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    {
        SCOPED_TRACE("the current printer");
        followTheAddresses(demo.manager->currentDevice());
    }
    {
        // Its status observer is made anew when an address comes back.
        SCOPED_TRACE("a printer that is not the current one");
        auto current = demo.manager->currentDevice();
        // A second device object with the model and addresses of the first. It reaches the same
        // loopback printer but is not the manager's current device, which is the case this part
        // needs.
        auto other = MPDevice::initWithModelName(current->modelName(), std::string("Another"), std::string("SIM0000002"));
        ASSERT_TRUE(other);
        other->setIPAddresses(current->IPAddresses());
        followTheAddresses(other);
    }
}

// Taps the middle of a view through the window, as a finger would.
void tapMiddleOf(platform::Window& window, const platform::View& view, double& time)
{
    const auto b = view.bounds();
    // A null target converts to window coordinates. A view with bounds of 100 by 40 at the origin
    // is tapped at its own point 50, 20. The caller's time moves on by 1 with each tap, so that a
    // later tap is not taken for part of an earlier one.
    window.tap(view.convertPointTo({ b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2 }, nullptr), time += 1);
    // Lays out what the tap has brought up before the caller looks at it.
    window.layoutIfNeeded();
}

TEST_F(ApplicationScreens, TappingTheCurrentPrinterOpensThePrinterList)
{
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    DemoPrinterOnLoopback demo;
    ASSERT_TRUE(demo.started);
    // Shared by both parts below, so the tablet's tap comes later than the phone's.
    double time = 0;
    {
        SCOPED_TRACE("phone: the device panel");
        ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
        auto home = std::dynamic_pointer_cast<MPHomeScreenViewController>(stage.root->homeScreenViewController());
        ASSERT_TRUE(home);
        auto panel = std::dynamic_pointer_cast<MPDeviceInfoViewController>(home->deviceInfoViewController());
        ASSERT_TRUE(panel);
        // The panel shows its local device child once it knows the printer. A tap before that
        // would aim at a view that is not the one on display.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return panel->infoController() == panel->localDeviceInfoController(); }, 30));
        stage.window->layoutIfNeeded();
        tapMiddleOf(*stage.window, *panel->localDeviceInfoController()->view(), time);
        // The list comes inside a navigation controller of its own, so the list itself is looked
        // for as that controller's first screen.
        auto* navigation = dynamic_cast<platform::NavigationController*>(stage.root->presentedViewController());
        ASSERT_TRUE(navigation) << "a modal printer list";
        EXPECT_TRUE(isA<MPPrinterConnectionViewController>(navigation->viewControllers().front()));
        // Closed without animation, so that nothing is still presented when this stage is torn
        // down and the tablet's is built.
        stage.root->dismissViewController(false);
    }
    {
        SCOPED_TRACE("tablet: the title header");
        ui_testing::MainWindowStage stage({ 1024, 768 }, platform::UserInterfaceIdiom::Pad);
        auto home = std::dynamic_pointer_cast<MPiPadHomeScreenViewController>(stage.root->homeScreenViewController());
        ASSERT_TRUE(home);
        auto header = std::dynamic_pointer_cast<MPBriefDeviceInfoViewController>(home->briefDeviceInfoViewController());
        ASSERT_TRUE(header);
        EXPECT_TRUE(platform::testing::spinUntil([&] { return header->deviceInfoView().titleLabel()->text() == "Demo Printer"; }, 30))
            << "the header names the current printer: " << header->deviceInfoView().titleLabel()->text();
        stage.window->layoutIfNeeded();
        tapMiddleOf(*stage.window, *header->view(), time);
        ASSERT_TRUE(home->devicesListPopover()) << "the printer list's popover";
        EXPECT_TRUE(home->devicesListPopover()->isPopoverVisible());
        // Closed before the stage goes, as on the phone, and without animation, so there is
        // nothing to wait for.
        home->devicesListPopover()->dismissPopoverAnimated(false, nullptr);
    }
}

// The first launch shows the out-of-box set-up, welcome first; a user
// whose printer is already set up goes through the diagnostics page and
// the set-up ends on the home screen.
TEST_F(ApplicationScreens, TheFirstLaunchShowsTheWelcomeAndEndsOnTheHomeScreen)
{
    struct Case {
        const char* name;
        platform::Size window;
        platform::UserInterfaceIdiom idiom;
    };
    const Case cases[] = {
        { "phone", { 320, 568 }, platform::UserInterfaceIdiom::Phone },
        { "tablet", { 1024, 768 }, platform::UserInterfaceIdiom::Pad },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the key, rather than setting it to true, gives the state of a fresh
        // installation. It is needed in both rounds, because finishing the set-up in the phone
        // round ends the first launch for the tablet round too.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPShouldPresentFirstLaunchScreensKey);
        ui_testing::MainWindowStage stage(c.window, c.idiom);

        auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
        ASSERT_TRUE(container) << "the first launch starts with the set-up";
        auto welcome = container->ZIZURController()->welcomeViewController();
        ASSERT_TRUE(welcome);
        // Being the welcome controller is not enough: its view has to have reached this stage's
        // window.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return welcome->view()->window() == stage.window.get(); }, 10)) << "the welcome is on screen";
        EXPECT_TRUE(MPFirstLaunchController::firstLaunchController()->isFirstLaunch());
        EXPECT_NE(stage.root->rootNavigation()->parentViewController(), stage.root.get()) << "no home screen yet";

        // Stands in for the user's tap by calling what the welcome screen calls on its delegate.
        container->ZIZURController()->welcomeControllerWantsConnect(*welcome);
        // Declared outside the polling lambda, so that the attempt that succeeds leaves the screen
        // behind for the next step.
        std::shared_ptr<MPSetupDeviceDiagnosticAndUsageViewController> diagnostics;
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            // The cast gives null while another screen is on top, and the window check then holds
            // the test back until the page is really shown.
            diagnostics = std::dynamic_pointer_cast<MPSetupDeviceDiagnosticAndUsageViewController>(container->controller()->viewControllers().back());
            return diagnostics && diagnostics->view()->window();
        }, 10));
        diagnostics->tableViewController()->doneButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10))
            << "the home screen follows";
        EXPECT_EQ(stage.root->presentedViewController(), nullptr) << "nothing left over the home screen";
        EXPECT_EQ(stage.root->homeScreenViewController()->view()->window(), stage.window.get());
        EXPECT_FALSE(MPFirstLaunchController::firstLaunchController()->isFirstLaunch()) << "a later launch goes straight home";
    }
}

// The home screen's request goes to the agreements, then to the wireless
// set-up, whose screens show in the container; its first stage goes back to
// the same agreements page, and leaving the wireless set-up ends the set-up.
TEST_F(ApplicationScreens, ANewPrinterSetUpGoesFromTheAgreementsToTheWirelessSetUpAndBack)
{
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    // Fixes the name of the Wi-Fi network, so that the wireless set-up does not depend on the
    // network of the machine running the test.
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("HomeNet"));
    ui_testing::MainWindowStage stage({ 320, 568 }, platform::UserInterfaceIdiom::Phone);
    stage.root->startDeviceSetup();
    auto container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage.root->setupDeviceViewController());
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->ZIZURController()->skipWelcome());
    // Looks at the top of the stack anew at each call, since the set-up changes its screens
    // underneath. The stack must not be empty, as back() needs an element.
    const auto top = [&] { return container->controller()->viewControllers().back(); };
    // Round 0 accepts the agreements, reaches the wireless set-up and goes back. Round 1 finds the
    // agreements again, continues and stays on the wireless screen, which is where the exit after
    // the loop starts.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first agreements" : "agreements again after back");
        std::shared_ptr<MPAgreementsViewController> agreements;
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            agreements = std::dynamic_pointer_cast<MPAgreementsViewController>(top());
            return agreements && agreements->view()->window();
        }, 10));
        // The page comes back as it was left, with the box already ticked, so round 1 goes
        // straight to the continue button.
        if (round == 0)
            agreements->onCheckboxTouchUpInside();
        agreements->onContinueButton();

        // The wireless set-up's first screen: join the printer's network.
        std::shared_ptr<MPWSOWConnectToPrinterViewController> screen;
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            screen = std::dynamic_pointer_cast<MPWSOWConnectToPrinterViewController>(top());
            return screen && screen->view()->window() == stage.window.get();
        }, 10)) << "the connect-to-printer screen";
        EXPECT_TRUE(container->ZIZURController()->WSOWController());
        if (round == 0)
            screen->back(); // the first stage offers back: the agreements again
    }
    // Exit from the wireless set-up leaves through the set-up's exit form:
    // the home screen.
    auto screen = std::dynamic_pointer_cast<MPWSOWConnectToPrinterViewController>(top());
    // This is the screen from round 1; the loop's own variables are gone, so it is fetched again
    // from the top of the stack.
    ASSERT_TRUE(screen);
    // The exit button is used from the screen's error state, so the error is shown first.
    screen->showError();
    screen->onExitSetupButton();
    EXPECT_TRUE(platform::testing::spinUntil([&] { return stage.root->rootNavigation()->parentViewController() == stage.root.get(); }, 10))
        << "the home screen follows";
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
}

TEST_F(ApplicationScreens, TheSettingsListAndPrinterListNeighboursAreInstalled)
{
    // The first pair of parentheses fetches the stored maker, the second calls it and builds the
    // screen.
    EXPECT_TRUE(isA<MPGuideViewController>(MPContentScreenMakers::guide()()));
    EXPECT_TRUE(isA<MPResourceHubTableViewController>(MPContentScreenMakers::resourceHub()()));
    EXPECT_TRUE(MPContentScreenMakers::applicationSettings());
    EXPECT_TRUE(MPContentScreenMakers::help());
    // Presence is asserted before the maker is called, because an empty std::function throws when
    // called and the test would end with an exception instead of a clear failure.
    ASSERT_TRUE(MPSettingsSeams::tourEntryMaker());
    EXPECT_EQ(MPSettingsSeams::tourEntryMaker()()->name(), "Guide");
    ASSERT_TRUE(MPSettingsSeams::resourceHubEntryMaker());
    EXPECT_EQ(MPSettingsSeams::resourceHubEntryMaker()()->name(), "ResourceHub");
    ASSERT_TRUE(MPSettingsSeams::aboutEntryMaker());
    EXPECT_TRUE(MPSettingsSeams::aboutEntryMaker()());
    ASSERT_TRUE(MPSettingsSeams::sharePrinterEntryMaker());
    EXPECT_EQ(MPSettingsSeams::sharePrinterEntryMaker()()->name(), "Share Printer");
    EXPECT_TRUE(isA<MPPrinterConnectionViewController>(MPHomeScreenSeams::printerConnectionViewControllerMaker()()));
    // The bell is the device environment's notifications controller.
    auto bell = std::dynamic_pointer_cast<MPDeviceEnvironmentNotificationsController>(MPHomeScreenSeams::notificationsController());
    ASSERT_TRUE(bell);
    // Compares the pointers, so it has to be the very same controller and not just one of the same
    // class; a second one would count the alerts separately.
    EXPECT_EQ(bell, MPDeviceEnvironment::environment()->notificationsController());
}

TEST_F(ApplicationScreens, AnUnsupportedPrinterGetsTheSelectionScreensPageWithItsNameAndDoneButton)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        // A reference, because the class object's address is what the check below compares.
        const platform::ClassObject& form;
    };
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Phone, MPiPhoneUnsupportedPrinterViewController::staticClass() },
             Case { platform::UserInterfaceIdiom::Pad, MPiPadUnsupportedPrinterViewController::staticClass() } }) {
        // Set before the page is asked for, since the factory reads the idiom at that moment.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto setup = std::make_shared<MPCurrentDeviceSetupController>();
        // The set-up wraps the factory's page in a navigation controller, so the page is taken
        // from its top.
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(setup->unsupportedViewControllerForDeviceName("Printer Example 100"));
        ASSERT_TRUE(navigation && navigation->topViewController());
        auto* screen = dynamic_cast<MPUnsupportedPrinterViewController*>(navigation->topViewController());
        ASSERT_TRUE(screen) << "not the plain stand-in";
        // Comparing addresses demands exactly this class. The cast above would accept the phone
        // form and the tablet form alike.
        EXPECT_EQ(&screen->objectClass(), &c.form);
        EXPECT_EQ(screen->deviceName(), "Printer Example 100");
        EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()) << "the done button";
    }
    // Nullopt takes the override away again, so that later tests don't inherit the tablet idiom of
    // the last round.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace application_screens_test

namespace application_screens_test {

TEST_F(ApplicationScreens, TheSetUpsSelectionFlowKeepsItsDelegateForItsWholeLife)
{
    // Goes through the installed factory, while `own` further down is built directly so that its
    // dismissals can be counted.
    auto setup = std::make_shared<MPCurrentDeviceSetupController>();
    auto screen = std::dynamic_pointer_cast<MPSetupConnectDeviceViewController>(setup->deviceSetupViewController());
    ASSERT_TRUE(screen) << "the selection flow, not the stand-in";
    EXPECT_FALSE(screen->isFirstLaunchSetupWorkflow());
    // Nothing else holds the delegate, yet the flow still has it.
    EXPECT_TRUE(screen->connectDelegate());

    int dismissed = 0;
    auto own = std::make_shared<MPSetupConnectDeviceViewController>([&] { ++dismissed; });
    ASSERT_TRUE(own->connectDelegate());
    // The first skip reaches the relay, which clears the delegate and raises the count from 0 to
    // 1. The second finds no delegate, so the count stays at 1.
    own->skipSetup();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(own->connectDelegate()) << "told once, then let go";
    own->skipSetup();
    EXPECT_EQ(dismissed, 1);
}

} // namespace application_screens_test

namespace application_screens_home_requests_test {

// The home screen's side of the printer list, counting what it hears.
class HomeSide final : public IMPHomePrinterListDelegate {
public:
    void printerConnectionControllerDidFinish() override { heard.push_back("finish"); }
    void printerConnectionControllerWantsToShowConnection() override { heard.push_back("connection"); }
    void printerConnectionControllerRequestsToConnectDevice() override { heard.push_back("connect"); }
    void printerConnectionControllerWantsNewPrinterSetup() override { heard.push_back("setup"); }
    // Kept in order of arrival, so that one comparison shows a missing, doubled or mixed-up
    // request.
    std::vector<std::string> heard;
};

using application_screens_test::ApplicationScreens;

TEST_F(ApplicationScreens, ThePrinterListsRequestsReachTheHomeScreenWhileItKeepsTheBinding)
{
    auto list = std::dynamic_pointer_cast<MPPrinterConnectionViewController>(MPHomeScreenSeams::printerConnectionViewControllerMaker()());
    ASSERT_TRUE(list);
    auto home = std::make_shared<HomeSide>();
    ASSERT_TRUE(MPHomeScreenSeams::printerListBinder());
    // The binder takes the home side weakly, so `home` has to stay alive in this test for the
    // requests to arrive.
    auto binding = MPHomeScreenSeams::printerListBinder()(list, home);
    ASSERT_TRUE(binding);
    auto delegate = list->delegate();
    ASSERT_TRUE(delegate);
    // Plays the list's part by calling the delegate directly; the relay has to turn each of the
    // four calls into its counterpart on the home side.
    delegate->printerConnectionControllerDidFinish(*list);
    delegate->printerConnectionControllerWantsToShowConnection(*list);
    delegate->printerConnectionControllerRequestsToConnectDevice(*list);
    delegate->printerConnectionControllerWantsNewPrinterSetup(*list);
    EXPECT_EQ(home->heard, (std::vector<std::string> { "finish", "connection", "connect", "setup" }));
    // This strong reference has to go first. While it exists the relay lives on, and the check
    // after the binding's release would fail.
    delegate.reset();
    binding.reset();
    EXPECT_FALSE(list->delegate()) << "the binding is the only holder";
}

TEST_F(ApplicationScreens, TheHomeScreenGetsThePrinterConnectionScreensOfEachForm)
{
    ASSERT_TRUE(MPHomeScreenSeams::connectionDetailedViewControllerMaker());
    ASSERT_TRUE(MPHomeScreenSeams::phoneConnectionsViewControllerMaker());
    EXPECT_TRUE(std::dynamic_pointer_cast<MPConnectionDetailedViewController>(MPHomeScreenSeams::connectionDetailedViewControllerMaker()()));
    EXPECT_TRUE(std::dynamic_pointer_cast<MPiPhonzAdadeerConnectionsViewController>(MPHomeScreenSeams::phoneConnectionsViewControllerMaker()()));
}

namespace application_screens_test {

// This namespace is nested in application_screens_home_requests_test, so it is not the outer one
// of the same name. From here to the end of the enclosing namespace the plain qualified name finds
// this inner one; the fixture is still reached through the using-declaration above.
class Records : public MPDeviceNetworkInfo {
public:
    NetworkInfoList networkInfoList() const override { return list; }
    // Open to the test, which swaps the records between two readings of the same object.
    NetworkInfoList list;
};

std::shared_ptr<MPNetworkInfo> adapter(std::uint32_t type, bool connected, const char* ssid)
{
    auto info = std::make_shared<MPNetworkInfo>();
    info->setNetworkType(type);
    info->setConnected(connected);
    // Power follows the connection, so an adapter made as not connected is switched off as well.
    info->setPowerOn(connected);
    info->setHumanReadableSSID(std::string(ssid));
    return info;
}

} // namespace application_screens_test

TEST_F(ApplicationScreens, TheHomeScreensNetworkEventReadsTheConnectionScheme)
{
    ASSERT_TRUE(MPHomeScreenSeams::networkSchemeProvider());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    application_screens_test::Records records;
    // First reading: the record of type 1 gives the connection, and the type 3 record's name,
    // "DIRECT-1", differs from the phone's network "Home", which gives availability 2.
    records.list = { application_screens_test::adapter(1, true, ""), application_screens_test::adapter(3, true, "DIRECT-1") };
    MPNetworkScheme wired = MPHomeScreenSeams::networkSchemeProvider()(records);
    EXPECT_EQ(wired.connectionNetworkType, 1u);
    EXPECT_EQ(wired.wirelessDirectAvailability, 2);
    // Second reading: the type 3 record now bears the phone's own network name, "Home", and the
    // availability goes from 2 to 3. The connection type comes from the "Office" record, 2.
    records.list = { application_screens_test::adapter(2, true, "Office"), application_screens_test::adapter(3, true, "Home") };
    MPNetworkScheme direct = MPHomeScreenSeams::networkSchemeProvider()(records);
    EXPECT_EQ(direct.connectionNetworkType, 2u);
    EXPECT_EQ(direct.wirelessDirectAvailability, 3) << "the phone is on the printer's own network";
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
}

TEST_F(ApplicationScreens, TheHomeScreensConnectFlowIsHiddenWhenItEndsAndWhenItFails)
{
    ASSERT_TRUE(MPHomeScreenSeams::connectDeviceViewControllerMaker());
    // Both endings are tried because the home screen's maker hands over one action for both. A
    // flow built without a failure action would leave the count at 0 in the failing round.
    for (bool fails : { false, true }) {
        // Declared inside the loop, so each round counts from 0, and before the flow whose action
        // refers to it.
        int dismissed = 0;
        auto flow = std::dynamic_pointer_cast<MPConnectDeviceViewController>(
            MPHomeScreenSeams::connectDeviceViewControllerMaker()([&] { ++dismissed; }));
        ASSERT_TRUE(flow);
        EXPECT_FALSE(flow->isFirstLaunchSetupWorkflow());
        if (fails)
            flow->notifyDelegateDidFail();
        else
            flow->notifyDelegateShouldDismiss();
        EXPECT_EQ(dismissed, 1) << (fails ? "failed" : "ended");
    }
}

} // namespace application_screens_home_requests_test
