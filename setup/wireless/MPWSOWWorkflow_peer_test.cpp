// The whole wireless set-up workflow against a real avahi-daemon in a
// private network namespace (run through tests/support/netns-avahi.sh) and
// the simulated set-up printer at the namespace's address, under a held
// test clock, with the screens in a window: the phone joins the printer's
// set-up network, the first printer announced is found, its networks are
// listed with the former network proposed, the pass phrase is typed and GO
// tapped; the printer refuses access (401), so the disabled-feature
// message shows. Retry returns to the very same network-choice stage and
// screen; leaving ends the workflow as failed, and no profile was written.
//
// The whole run with the printer at two addresses (10.213.7.1 on its set-up
// network, 10.213.8.1 on the home network, the namespace's second network):
// 1. The phone is on "HomeNet"; the test joins the printer's set-up
//    network: the printer announced there is found and made a device.
// 2. Its adapter is switched on and its networks listed, "HomeNet"
//    proposed; the pass phrase is typed and GO tapped.
// 3. The profile is written (read with xmllint), the printer associates and
//    reports its home address, and the direct-print state is written.
// 4. The printer leaves its set-up network and is announced at its home
//    address. With the direct-print answer held until the phone is home,
//    the printer is found again without asking; answered first, the
//    reconnect screen asks the user to go home and the printer is found
//    once the phone is there. Either way the workflow finishes with the
//    printer at its home address. A printer that never comes back leads to
//    the reconnect screen after the stage's 40 s wait.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/HeldClockRun.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/XPath.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "setup/wireless/testing/PhoneWiFi.h"
#include "setup/wireless/MPWSOWConnectPrinterToNetworkStageController.h"
#include "setup/wireless/MPWSOWConnectingStageController.h"
#include "setup/wireless/MPWSOWWorkflowController.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"
#include "setup/wireless/screens/MPWSOWConnectPrinterToNetworkViewController.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/MPTOVARequestProcessor.h"

namespace wsow_workflow_peer_test {

constexpr const char* kNamespaceAddress = "10.213.7.1";

// The set-up container as the workflow sees it: each screen replaces the
// last in a navigation controller in a phone window.
class Owner : public IMPWSOWWorkflowControllerDelegate {
public:
    Owner()
    {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    void WSOWWorkflowControllerWantsPresentViewController(MPWSOWWorkflowController&, const std::shared_ptr<platform::ViewController>& controller,
        std::function<void()> completion) override
    {
        shown.push_back(controller);
        navigation->setViewControllers({ controller }, false);
        window->layoutIfNeeded();
        if (completion)
            completion();
    }
    void WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController&, const std::shared_ptr<MPDevice>& device) override
    {
        ends.push_back("finished");
        finishedWith = device;
    }
    void WSOWWorkflowControllerDidFail(MPWSOWWorkflowController&) override { ends.push_back("failed"); }

    std::shared_ptr<platform::Window> window = selection_testing::makeWindow(false);
    std::shared_ptr<platform::NavigationController> navigation
        = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    std::vector<std::shared_ptr<platform::ViewController>> shown;
    std::vector<std::string> ends;
    std::shared_ptr<MPDevice> finishedWith;
};

using platform::testing::xpath;

class WorkflowPeer : public ::testing::Test {
protected:
    explicit WorkflowPeer(testsupport::PrinterSimulator::Options options = { {}, kNamespaceAddress, 0, false })
        : simulator(std::move(options))
    {
    }
    void SetUp() override
    {
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        m_root = std::filesystem::temp_directory_path() / ("wsow-workflow-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        platform::Container::setRoot(m_root.string());
        ASSERT_TRUE(simulator.start());
        MPTOVARequestProcessor::setHTTPPortForTesting(simulator.port());
        printer = std::make_unique<testsupport::WirelessSetupPrinter>(simulator, testsupport::WirelessSetupPrinter::Options {
            .networks = { { "HomeNet", "WPA2", "correct horse", 4 }, { "Cafe Open", "none", "", 2 } },
            .homeAddress = simulator.moreAddresses().empty() ? std::string("192.0.2.50") : simulator.moreAddresses().front() });
        platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    }
    void TearDown() override
    {
        workflow.reset();
        if (owner)
            owner->window->setRootViewController(nullptr);
        printer.reset();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // Runs the run loop until `done` under the held clock.
    template <class Pred>
    bool runUntil(Pred done)
    {
        return platform::testing::runUntilWithHeldClock(clock, done);
    }
    std::shared_ptr<MPWSOWStageController> stage() const { return workflow->currentStageController(); }
    bool stageIs(const char* className) const { return stage() && stage()->stageClassName() == className && stage()->isStarted(); }

    testsupport::PrinterSimulator simulator;
    std::unique_ptr<testsupport::WirelessSetupPrinter> printer;
    platform::testing::ManualClock clock { platform::Date(1000), platform::testing::ManualClock::Mode::Held };
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<MPWSOWDefaultWorkflowController> workflow;

private:
    std::filesystem::path m_root;
};

TEST_F(WorkflowPeer, RefusedAccessShowsTheDisabledFeatureMessageThroughTheWholeWorkflow)
{
    testsupport::PublishedService announced("VQ Steward Setup", "_pdl-datastream._tcp", 9100, {});
    ASSERT_TRUE(announced.publish());
    workflow = std::static_pointer_cast<MPWSOWDefaultWorkflowController>(MPWSOWWorkflowController::WSOWWorkflowController());
    workflow->setDelegate(owner);
    workflow->start();
    ASSERT_TRUE(stageIs(MPWSOWDefaultWorkflowController::kConnectToPrinterStage)) << "waiting for the phone";

    // The phone joins the printer's set-up network: the printer is found.
    platform::NetworkFacts::setWiFiNetworkForTesting("VQ-Setup-Steward", wsow_testing::phoneOnWiFi());
    ASSERT_TRUE(runUntil([&] { return stageIs(MPWSOWDefaultWorkflowController::kConnectPrinterToNetworkStage); }));
    ASSERT_TRUE(workflow->WSOWContext()->setupDevice());
    EXPECT_EQ(workflow->WSOWContext()->setupServiceName(), "VQ Steward Setup");
    auto choice = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkStageController>(stage());
    auto screen = choice->contentViewControllerImp();
    ASSERT_TRUE(runUntil([&] { return !screen->showsActivity(); })) << "the printer's networks listed";
    ASSERT_TRUE(screen->currentNetworkInfo());
    EXPECT_EQ(screen->currentNetworkInfo()->humanReadableSSID(), "HomeNet") << "the former network proposed";

    for (const bool retry : { true, false }) {
        SCOPED_TRACE(retry ? "retry" : "leave");
        ASSERT_TRUE(runUntil([&] { return stageIs(MPWSOWDefaultWorkflowController::kConnectPrinterToNetworkStage) && !screen->showsActivity(); }));
        EXPECT_EQ(stage(), choice) << "the same stage object";
        EXPECT_EQ(choice->contentViewControllerImp(), screen) << "the same screen";
        // The user types the pass phrase and taps GO; the printer refuses.
        printer->setAccessDenied(true);
        screen->networkPasswordTextField->setText("");
        ASSERT_TRUE(screen->networkPasswordTextField->becomeFirstResponder());
        owner->window->typeText("correct horse");
        owner->window->layoutIfNeeded();
        ASSERT_TRUE(screen->goButton->isEnabled());
        selection_testing::tapView(*owner->window, *screen->goButton);
        ASSERT_TRUE(runUntil([&] {
            auto connecting = std::dynamic_pointer_cast<MPWSOWConnectingStageController>(stage());
            return connecting && connecting->errorController() && !connecting->isConnecting();
        }));
        auto connecting = std::static_pointer_cast<MPWSOWConnectingStageController>(stage());
        auto message = connecting->errorController();
        EXPECT_EQ(message->titleText(), selection_screens::localized("cFeatureDisabled"));
        EXPECT_EQ(message->messageText(), selection_screens::localized("cYouCannotUseThisFeature_Message"));
        (retry ? message->rightButton : message->leftButton)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        printer->setAccessDenied(false);
    }
    ASSERT_TRUE(runUntil([&] { return !owner->ends.empty(); }));
    EXPECT_EQ(owner->ends, std::vector<std::string> { "failed" });
    EXPECT_TRUE(printer->profileBodies().empty()) << "no profile written";
}

// The printer at its set-up address and at the home network's address.
constexpr const char* kHomeAddress = "10.213.8.1";
constexpr const char* kServiceName = "VQ Steward Setup";
constexpr const char* kServiceType = "_pdl-datastream._tcp";

class WorkflowAtTwoAddressesPeer : public WorkflowPeer {
protected:
    WorkflowAtTwoAddressesPeer()
        : WorkflowPeer({ {}, kNamespaceAddress, 0, false, { kHomeAddress } })
    {
    }

    // Steps 1 to 3: from the start to the direct-print write. The clock
    // stands still from the drop-set-up-network stage's start on.
    void runToTheDirectPrintWrite()
    {
        workflow = std::static_pointer_cast<MPWSOWDefaultWorkflowController>(MPWSOWWorkflowController::WSOWWorkflowController());
        workflow->setDelegate(owner);
        workflow->start();
        EXPECT_EQ(workflow->WSOWContext()->sourceWiFiNetworkSSID(), std::optional<std::string>("HomeNet"));
        ASSERT_TRUE(stageIs(MPWSOWDefaultWorkflowController::kConnectToPrinterStage)) << "waiting for the phone";

        // 1. The printer announces itself on its set-up network; the test
        // joins that network.
        setupAnnouncement = std::make_unique<testsupport::PublishedService>(kServiceName, kServiceType, 9100, std::vector<std::string> {});
        ASSERT_TRUE(setupAnnouncement->publish());
        platform::NetworkFacts::setWiFiNetworkForTesting("VQ-Setup-Steward", wsow_testing::phoneOnWiFi());
        ASSERT_TRUE(runUntil([&] { return stageIs(MPWSOWDefaultWorkflowController::kConnectPrinterToNetworkStage); }));
        auto found = workflow->WSOWContext()->setupDevice();
        ASSERT_TRUE(found) << "the device is made";
        EXPECT_EQ(found->serialNumber(), std::optional<std::string>("Virtual_EXAMPLE0000001"));
        EXPECT_EQ(found->humanReadableAddressString(), std::optional<std::string>(kNamespaceAddress));
        EXPECT_EQ(workflow->WSOWContext()->setupServiceName(), std::optional<std::string>(kServiceName));

        // 2. The adapter comes on and its networks are listed, the former
        // network proposed; the user types the pass phrase and taps GO.
        auto choice = std::static_pointer_cast<MPWSOWConnectPrinterToNetworkStageController>(stage());
        auto screen = choice->contentViewControllerImp();
        ASSERT_TRUE(runUntil([&] { return !screen->showsActivity(); })) << "the printer's networks listed";
        EXPECT_TRUE(printer->adapterIsOn());
        ASSERT_TRUE(screen->currentNetworkInfo());
        EXPECT_EQ(screen->currentNetworkInfo()->humanReadableSSID(), "HomeNet");
        auto& window = *owner->window;
        window.layoutIfNeeded();
        selection_testing::tapView(window, *screen->networkPasswordTextField);
        if (!screen->networkPasswordTextField->isFirstResponder()) {
            ASSERT_TRUE(screen->networkPasswordTextField->becomeFirstResponder());
        }
        window.typeText("correct horse");
        window.layoutIfNeeded();
        ASSERT_TRUE(screen->goButton->isEnabled());
        selection_testing::tapView(window, *screen->goButton);

        // 3. Profile, association, home address, then the direct-print
        // state.
        ASSERT_TRUE(runUntil([&] {
            auto name = stage() ? stage()->stageClassName() : std::string();
            return !name.empty() && name != MPWSOWDefaultWorkflowController::kConnectPrinterToNetworkStage
                && name != MPWSOWDefaultWorkflowController::kConnectingStage;
        }));
        dropStarted = platform::Clock::now();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !printer->directPrintBodies().empty(); }, 60));
        EXPECT_TRUE(printer->isAssociated());
        EXPECT_TRUE(workflow->WSOWContext()->wifiSetupedSuccessfully());
        auto bodies = printer->profileBodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='SSID'])"), testsupport::WirelessSetupPrinter::hexadecimal("HomeNet"));
        EXPECT_EQ(xpath(bodies[0], "string(//*[local-name()='PassPhrase'])"), testsupport::WirelessSetupPrinter::hexadecimal("correct horse"));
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

    // The workflow finished with the printer, reached at its home address.
    void expectThePrinterAtHome()
    {
        ASSERT_TRUE(runUntil([&] { return !owner->ends.empty(); }));
        EXPECT_EQ(owner->ends, std::vector<std::string> { "finished" });
        ASSERT_TRUE(owner->finishedWith);
        EXPECT_EQ(owner->finishedWith->serialNumber(), std::optional<std::string>("Virtual_EXAMPLE0000001"));
        EXPECT_EQ(owner->finishedWith->humanReadableAddressString(), std::optional<std::string>(kHomeAddress));
    }

    std::unique_ptr<testsupport::PublishedService> setupAnnouncement;
    std::unique_ptr<testsupport::PublishedService> homeAnnouncement;
    platform::Date dropStarted;
};

TEST_F(WorkflowAtTwoAddressesPeer, HeldTillThePhoneIsHomeThePrinterIsFoundThereWithoutAsking)
{
    printer->holdDirectPrintAnswer(true);
    runToTheDirectPrintWrite();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(stageIs(MPWSOWDefaultWorkflowController::kDropSetupNetworkStage));
    movePrinterHome();
    // The phone lands on the home network: the stage ends without any wait
    // of the clock.
    platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stageIs(MPWSOWDefaultWorkflowController::kDropSetupNetworkStage); }, 60));
    EXPECT_EQ(stage()->stageClassName(), MPWSOWDefaultWorkflowController::kAutoEstablishConnectionStage) << "the user is not asked";
    printer->holdDirectPrintAnswer(false);
    expectThePrinterAtHome();
    EXPECT_EQ(stage()->stageClassName(), MPWSOWDefaultWorkflowController::kAutoEstablishConnectionStage);
}

TEST_F(WorkflowAtTwoAddressesPeer, AnsweredFirstTheReconnectScreenAsksTheUserToGoHome)
{
    runToTheDirectPrintWrite();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(runUntil([&] { return stageIs(MPWSOWDefaultWorkflowController::kReconnectToNetworkStage); }));
    ASSERT_FALSE(owner->shown.empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<MPWSOWReconnectToYourNetworkViewController>(owner->shown.back())) << "the reconnect screen";
    EXPECT_EQ(owner->shown.back()->view()->window(), owner->window.get());
    movePrinterHome();
    platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    expectThePrinterAtHome();
    EXPECT_EQ(stage()->stageClassName(), MPWSOWDefaultWorkflowController::kReconnectToNetworkStage);
}

TEST_F(WorkflowAtTwoAddressesPeer, APrinterThatNeverComesBackLeadsToTheReconnectScreenAfterTheWait)
{
    printer->holdDirectPrintAnswer(true);
    runToTheDirectPrintWrite();
    if (HasFatalFailure())
        return;
    // The set-up network goes for good and the phone stays where it was:
    // the waits run out one by one, in due order.
    setupAnnouncement->withdraw();
    printer->takeDown();
    for (int turn = 0; turn < 20 && !stageIs(MPWSOWDefaultWorkflowController::kReconnectToNetworkStage); ++turn) {
        ASSERT_TRUE(clock.runNextDelayedPerform()) << "nothing left to wait for";
        (void)platform::testing::spinUntil([&] { return stageIs(MPWSOWDefaultWorkflowController::kReconnectToNetworkStage); }, 0.2);
    }
    ASSERT_TRUE(stageIs(MPWSOWDefaultWorkflowController::kReconnectToNetworkStage));
    EXPECT_DOUBLE_EQ(platform::Clock::now().timeIntervalSince(dropStarted), 40);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPWSOWReconnectToYourNetworkViewController>(owner->shown.back()));
    printer->holdDirectPrintAnswer(false);
    EXPECT_TRUE(owner->ends.empty()) << "the reconnect stage waits for the user";
}

} // namespace wsow_workflow_peer_test
