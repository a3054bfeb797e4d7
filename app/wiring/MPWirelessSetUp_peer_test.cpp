// A new printer's wireless set-up from the home screen, as a user meets it,
// against a real avahi-daemon in a private network namespace (run through
// tests/support/netns-avahi.sh) and the simulated set-up printer, one
// printer at two addresses: 10.213.7.1 on its set-up network and 10.213.8.1
// on the home network. Under a held test clock, with the screens in the
// application's window:
// 1. The phone is on "HomeNet"; the user asks for a new printer, accepts the
//    agreements, and the test joins the printer's set-up network: the
//    printer announced there is found and made a device.
// 2. Its adapter is switched on and its networks listed, "HomeNet"
//    proposed; the user types the pass phrase and taps GO.
// 3. The profile is written, the printer associates and reports its home
//    address, and the direct-print state is written.
// 4. The printer leaves its set-up network and is announced at its home
//    address; the direct-print answer is held until the phone is home.
//    The printer is found again without asking, and the set-up ends on
//    the home screen with the new printer, at its home address, as the
//    current printer.
// The workflow's other endings are tested on their own in
// setup/wireless/MPWSOWWorkflow_peer_test.cpp.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "app/agreements/MPAgreementsSetupStep.h"
#include "app/agreements/MPAgreementsViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/wiring/MPApplicationScreens.h"
#include "setup/zizur/MPSetupDeviceViewController.h"
#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/HeldClockRun.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/XPath.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/NavigationController.h"
#include "setup/wireless/testing/PhoneWiFi.h"
#include "setup/wireless/MPWSOWConnectPrinterToNetworkStageController.h"
#include "setup/wireless/MPWSOWWorkflowController.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"
#include "setup/wireless/screens/MPWSOWConnectPrinterToNetworkViewController.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/testing/EndRequestScheduler.h"
#include "ui/testing/UITestStage.h"

namespace wireless_setup_peer_test {

constexpr const char* kSetupAddress = "10.213.7.1"; // the namespace's own
constexpr const char* kHomeAddress = "10.213.8.1"; // the second network's
constexpr const char* kServiceName = "VQ Steward Setup";
constexpr const char* kServiceType = "_pdl-datastream._tcp";
constexpr const char* kPassPhrase = "correct horse";

using testsupport::WirelessSetupPrinter;

using platform::testing::xpath;

class WirelessSetUpPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        m_skipped = false;
        MPMainViewController::setEventTracker([](const std::string&) { });
        MPInstallApplicationScreens();
        // A later launch: the home screen, whose set-up request is used.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        ASSERT_TRUE(simulator.start());
        MPTOVARequestProcessor::setHTTPPortForTesting(simulator.port());
        printer = std::make_unique<WirelessSetupPrinter>(simulator, WirelessSetupPrinter::Options {
            .networks = { { "HomeNet", "WPA2", kPassPhrase, 4 }, { "Cafe Open", "none", "", 2 } },
            .homeAddress = kHomeAddress });
        platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    }
    void TearDown() override
    {
        if (m_skipped)
            return;
        workflow.reset();
        container.reset();
        stage.reset();
        auto manager = MPDevicesManager::defaultManager();
        manager->setCurrentDevice(nullptr);
        manager->stop();
        tovatest::endDefaultRequestScheduler();
        printer.reset();
        simulator.stop();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        MPMainViewController::setHomeScreenFactory(nullptr);
        MPMainViewController::setSetupDeviceFactory(nullptr);
        MPMainViewController::setEventTracker(nullptr);
    }

    // Runs the run loop until `done` under the held clock.
    template <class Pred>
    bool runUntil(Pred done)
    {
        return platform::testing::runUntilWithHeldClock(clock, done);
    }
    std::shared_ptr<MPWSOWStageController> current() const { return workflow ? workflow->currentStageController() : nullptr; }
    bool stageIs(const char* className) const { return current() && current()->stageClassName() == className && current()->isStarted(); }
    platform::ViewControllerRef topScreen() const
    {
        auto navigation = container ? container->controller() : nullptr;
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    bool homeScreenShown() const { return stage->root->rootNavigation()->view()->window() == stage->window.get(); }

    // Steps 1 to 3 in the window of this idiom: from the home screen's
    // set-up request to the direct-print write, the printer found on its
    // set-up network, "HomeNet" proposed, the pass phrase typed and GO
    // tapped, the profile written and the printer at its home address.
    void runToTheDirectPrintWrite(platform::UserInterfaceIdiom idiom)
    {
        const bool pad = idiom == platform::UserInterfaceIdiom::Pad;
        stage = std::make_unique<ui_testing::MainWindowStage>(pad ? platform::Size { 768, 1024 } : platform::Size { 320, 568 }, idiom);
        auto& window = *stage->window;
        ASSERT_TRUE(platform::testing::spinUntil([&] { return homeScreenShown(); }, 10));
        stage->root->startDeviceSetup();
        container = std::dynamic_pointer_cast<MPSetupDeviceViewController>(stage->root->setupDeviceViewController());
        ASSERT_TRUE(container);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return std::dynamic_pointer_cast<MPAgreementsViewController>(topScreen()) != nullptr; }, 10));
        auto agreements = std::dynamic_pointer_cast<MPAgreementsViewController>(topScreen());
        ASSERT_TRUE(agreements);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return agreements->view()->window() == &window; }, 10));
        window.layoutIfNeeded();
        selection_testing::tapView(window, *agreements->checkbox());
        selection_testing::tapView(window, *agreements->continueButton());

        // The wireless set-up's first screen: join the printer's network.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return std::dynamic_pointer_cast<MPWSOWConnectToPrinterViewController>(topScreen()) != nullptr; }, 10));
        workflow = std::dynamic_pointer_cast<MPWSOWDefaultWorkflowController>(container->ZIZURController()->WSOWController());
        ASSERT_TRUE(workflow);
        EXPECT_EQ(workflow->WSOWContext()->sourceWiFiNetworkSSID(), std::optional<std::string>("HomeNet"));
        ASSERT_TRUE(stageIs(MPWSOWDefaultWorkflowController::kConnectToPrinterStage));

        // 1. The printer announces itself on its set-up network; the test
        // joins that network.
        setupAnnouncement = std::make_unique<testsupport::PublishedService>(kServiceName, kServiceType, 9100, std::vector<std::string> {});
        ASSERT_TRUE(setupAnnouncement->publish());
        platform::NetworkFacts::setWiFiNetworkForTesting("VQ-Setup-Steward", wsow_testing::phoneOnWiFi());
        ASSERT_TRUE(runUntil([&] { return stageIs(MPWSOWDefaultWorkflowController::kConnectPrinterToNetworkStage); }));
        auto found = workflow->WSOWContext()->setupDevice();
        ASSERT_TRUE(found) << "the device is made";
        EXPECT_EQ(found->serialNumber(), std::optional<std::string>("Virtual_EXAMPLE0000001"));
        EXPECT_EQ(found->humanReadableAddressString(), std::optional<std::string>(kSetupAddress));
        EXPECT_EQ(workflow->WSOWContext()->setupServiceName(), std::optional<std::string>(kServiceName));

        // 2. The adapter comes on and its networks are listed, the former
        // network proposed; the user types the pass phrase and taps GO.
        auto choice = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkStageController>(current());
        auto screen = choice->contentViewControllerImp();
        ASSERT_TRUE(runUntil([&] { return !screen->showsActivity(); })) << "the printer's networks listed";
        EXPECT_TRUE(printer->adapterIsOn());
        ASSERT_TRUE(screen->currentNetworkInfo());
        EXPECT_EQ(screen->currentNetworkInfo()->humanReadableSSID(), "HomeNet");
        // Pushed with an animation: typed into once it has appeared.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->appearanceState() == platform::AppearanceState::Appeared; }, 10));
        window.layoutIfNeeded();
        selection_testing::tapView(window, *screen->networkPasswordTextField);
        if (!screen->networkPasswordTextField->isFirstResponder()) {
            ASSERT_TRUE(screen->networkPasswordTextField->becomeFirstResponder());
        }
        window.typeText(kPassPhrase);
        window.layoutIfNeeded();
        ASSERT_TRUE(screen->goButton->isEnabled()) << "typed: \"" << screen->networkPasswordTextField->text() << "\", focused: "
                                                   << screen->networkPasswordTextField->isFirstResponder();
        selection_testing::tapView(window, *screen->goButton);

        // 3. Profile, association, home address, then the direct-print
        // state: the clock stands still from the drop-set-up-network
        // stage's start on.
        ASSERT_TRUE(runUntil([&] {
            auto name = current() ? current()->stageClassName() : std::string();
            return !name.empty() && name != MPWSOWDefaultWorkflowController::kConnectPrinterToNetworkStage
                && name != MPWSOWDefaultWorkflowController::kConnectingStage;
        }));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !printer->directPrintBodies().empty(); }, 60));
        EXPECT_TRUE(printer->isAssociated());
        EXPECT_TRUE(workflow->WSOWContext()->wifiSetupedSuccessfully());
        auto bodies = printer->profileBodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='SSID'])"), WirelessSetupPrinter::hexadecimal("HomeNet"));
        EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='PassPhrase'])"), WirelessSetupPrinter::hexadecimal(kPassPhrase));
        EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='EncryptionType'])"), "WPA2");
        EXPECT_EQ(xpath(printer->directPrintBodies()[0], "string(//*[local-name()='DirectPrint'])"), "enabled");
    }

    // 4. The printer has left its set-up network and is announced at its
    // home address.
    void movePrinterHome()
    {
        setupAnnouncement->withdraw();
        printer->takeDown();
        homeAnnouncement = std::make_unique<testsupport::PublishedService>(kServiceName, kServiceType, 9100, std::vector<std::string> {},
            testsupport::PublishedService::Host { "vq-printer-home.local", kHomeAddress });
        ASSERT_TRUE(homeAnnouncement->publish());
    }

    // The set-up ended on the home screen with the new printer, reached at
    // its home address, as the current printer.
    void expectTheNewPrinterAtHome()
    {
        ASSERT_TRUE(runUntil([&] { return homeScreenShown(); })) << "the home screen follows";
        auto device = MPDevicesManager::defaultManager()->currentDevice();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->serialNumber(), std::optional<std::string>("Virtual_EXAMPLE0000001"));
        EXPECT_EQ(device->humanReadableAddressString(), std::optional<std::string>(kHomeAddress));
    }

    testsupport::PrinterSimulator simulator { { {}, kSetupAddress, 0, false, { kHomeAddress } } };
    std::unique_ptr<WirelessSetupPrinter> printer;
    platform::testing::ManualClock clock { platform::Date(1000), platform::testing::ManualClock::Mode::Held };
    std::unique_ptr<ui_testing::MainWindowStage> stage;
    std::shared_ptr<MPSetupDeviceViewController> container;
    std::shared_ptr<MPWSOWDefaultWorkflowController> workflow;
    std::unique_ptr<testsupport::PublishedService> setupAnnouncement;
    std::unique_ptr<testsupport::PublishedService> homeAnnouncement;

private:
    platform::testing::TemporaryContainer m_container;
    bool m_skipped { true };
};

TEST_F(WirelessSetUpPeer, HeldTillThePhoneIsHomeThePrinterIsFoundThereWithoutAsking)
{
    printer->holdDirectPrintAnswer(true);
    runToTheDirectPrintWrite(platform::UserInterfaceIdiom::Phone);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(stageIs(MPWSOWDefaultWorkflowController::kDropSetupNetworkStage));
    movePrinterHome();
    // The phone lands on the home network: the stage ends without any
    // wait of the clock.
    platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stageIs(MPWSOWDefaultWorkflowController::kDropSetupNetworkStage); }, 60));
    EXPECT_EQ(current()->stageClassName(), MPWSOWDefaultWorkflowController::kAutoEstablishConnectionStage) << "the user is not asked";
    printer->holdDirectPrintAnswer(false);
    expectTheNewPrinterAtHome();
    EXPECT_EQ(current()->stageClassName(), MPWSOWDefaultWorkflowController::kAutoEstablishConnectionStage);
}

} // namespace wireless_setup_peer_test
