// The whole wireless set-up workflow against a real avahi-daemon in a
// private network namespace (run through tests/support/netns-avahi.sh) and
// the simulated set-up printer at the namespace's address, under a held
// test clock, with the screens in a window: the phone joins the printer's
// set-up network, the first printer announced is found, its networks are
// listed with the former network proposed, the pass phrase is typed and GO
// tapped; the printer refuses access (401), so the disabled-feature
// message shows. Retry returns to the very same network-choice stage and
// screen; leaving ends the workflow as failed, and no profile was written.

#include <gtest/gtest.h>

#include <filesystem>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "setup/wireless/MPWSOWConnectPrinterToNetworkStageController.h"
#include "setup/wireless/MPWSOWConnectingStageController.h"
#include "setup/wireless/MPWSOWWorkflowController.h"
#include "setup/wireless/screens/MPWSOWConnectPrinterToNetworkViewController.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/MPTOVARequestProcessor.h"

namespace wsow_workflow_peer_test {

constexpr const char* kNamespaceAddress = "10.213.7.1";

platform::NetworkConnectivity onWiFi()
{
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "wlan0", *platform::ipv4AddressRecord("192.0.2.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    return facts;
}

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
    void WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController&, const std::shared_ptr<MPDevice>&) override { ends.push_back("finished"); }
    void WSOWWorkflowControllerDidFail(MPWSOWWorkflowController&) override { ends.push_back("failed"); }

    std::shared_ptr<platform::Window> window = selection_testing::makeWindow(false);
    std::shared_ptr<platform::NavigationController> navigation
        = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    std::vector<std::shared_ptr<platform::ViewController>> shown;
    std::vector<std::string> ends;
};

class WorkflowPeer : public ::testing::Test {
protected:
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
            .networks = { { "HomeNet", "WPA2", "correct horse", 4 }, { "Cafe Open", "none", "", 2 } } });
        platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", onWiFi());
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
    // Runs the run loop until `done`; whenever a wait of the clock besides
    // the one time-out of the step in progress is due, moves the clock on
    // to it (a time-out comes only once nothing else is due first).
    template <class Pred>
    bool runUntil(Pred done)
    {
        for (int turn = 0; turn < 1000; ++turn) {
            if (!platform::testing::spinUntil([&] { return done() || clock.pendingDelayedPerforms() > 1; }, 60))
                return false;
            if (done())
                return true;
            clock.runNextDelayedPerform();
        }
        return false;
    }
    std::shared_ptr<MPWSOWStageController> stage() const { return workflow->currentStageController(); }
    bool stageIs(const char* className) const { return stage() && stage()->stageClassName() == className && stage()->isStarted(); }

    testsupport::PrinterSimulator simulator { { {}, kNamespaceAddress, 0, false } };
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
    platform::NetworkFacts::setWiFiNetworkForTesting("VQ-Setup-Steward", onWiFi());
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

} // namespace wsow_workflow_peer_test
