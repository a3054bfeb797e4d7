// The connect-to-printer and reconnect stages against a real avahi-daemon
// in a private network namespace (run through tests/support/netns-avahi.sh)
// and the printer simulator at the namespace's address, under a held test
// clock: each stage waits while the phone is on the wrong network; once the
// phone joins the right one (reachability is told) the printer is found,
// its model checked and a device made. A printer of a model that is not
// supported leaves the stage waiting with the error help on its screen.
// Bad announcements: a TXT record of broken entries still finds the
// printer (the model comes from its data model); a service on a host with
// no address (Avahi cannot announce an empty host, so a host nobody
// answers for stands in) fails the attempt without a device, and the set-up
// goes on with a good announcement when the user comes back to the app.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "setup/wireless/testing/PhoneWiFi.h"
#include "setup/wireless/MPWSOWChangeNetworkStageControllers.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

namespace wsow_change_network_peer_test {

// The namespace's own address, where the announced printer is reached.
constexpr const char* kNamespaceAddress = "10.213.7.1";
constexpr const char* kSetupNetwork = "VQ-Setup-Steward";

class StageOwner : public IMPWSOWStageDelegate {
public:
    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override { results.push_back(stage.finishResult()); }
    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController&, const std::shared_ptr<platform::ViewController>&,
        std::function<void()> completion) override
    {
        completion();
    }
    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&) override { return nullptr; }
    std::vector<MPWSOWFinishResult> results;
};

class ChangeNetworkPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        m_root = std::filesystem::temp_directory_path() / ("wsow-change-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        platform::Container::setRoot(m_root.string());
        ASSERT_TRUE(printer.start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
        auto home = std::make_shared<MPNetworkInfo>();
        home->setHumanReadableSSID("HomeNet");
        context->setDestinationWiFiNetwork(home);
    }
    void TearDown() override
    {
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    void setModel(const std::string& model)
    {
        auto config = printer.document("/DevMgmt/ProductConfigDyn.xml").value_or("");
        printer.setDocument("/DevMgmt/ProductConfigDyn.xml", std::regex_replace(config, std::regex("Steward Demo Printer 100 series"), model));
    }

    testsupport::PrinterSimulator printer { { {}, kNamespaceAddress, 0, false } };
    platform::testing::ManualClock clock { platform::Date(1000), platform::testing::ManualClock::Mode::Held };
    std::shared_ptr<MPWSOWContext> context = std::make_shared<MPWSOWContext>();
    std::shared_ptr<StageOwner> owner = std::make_shared<StageOwner>();

private:
    std::filesystem::path m_root;
};

TEST_F(ChangeNetworkPeer, BothStagesFindThePrinterOnceThePhoneIsOnTheRightNetwork)
{
    testsupport::PublishedService announced("VQ Steward Setup", "_pdl-datastream._tcp", 9100, {});
    ASSERT_TRUE(announced.publish());
    struct Case {
        const char* name;
        bool reconnect;
        const char* waitingOn;
        const char* target;
    };
    const Case cases[] {
        { "connect to printer", false, "HomeNet", kSetupNetwork },
        { "reconnect", true, kSetupNetwork, "HomeNet" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner->results.clear();
        context->setSetupDevice(nullptr);
        // The first stage takes the first printer announced; the reconnect
        // stage looks for the name the first found.
        context->setSetupServiceName(c.reconnect ? std::optional<std::string>("VQ Steward Setup") : std::nullopt);
        platform::NetworkFacts::setWiFiNetworkForTesting(c.waitingOn, wsow_testing::phoneOnWiFi());
        std::shared_ptr<MPWSOWChangeNetworkStageController> stage;
        if (c.reconnect)
            stage = std::make_shared<MPWSOWReconnectToNetworkStageController>();
        else
            stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
        stage->setDelegate(owner);
        ASSERT_TRUE(stage->startWithContext(context));
        EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "waiting: no attempt";

        platform::NetworkFacts::setWiFiNetworkForTesting(c.target, wsow_testing::phoneOnWiFi());
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
        EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
        ASSERT_TRUE(context->setupDevice());
        EXPECT_EQ(context->setupDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
        EXPECT_TRUE(context->setupServiceName());
        EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "the attempt's time-out is stopped";
        EXPECT_FALSE(stage->changeNetworkScreen()->isHelpShown());
    }
}

TEST_F(ChangeNetworkPeer, AnUnsupportedPrinterLeavesTheFirstStageWaitingWithItsErrorHelp)
{
    setModel("Example Toaster 3000");
    testsupport::PublishedService announced("VQ Steward Setup", "_pdl-datastream._tcp", 9100, {});
    ASSERT_TRUE(announced.publish());
    platform::NetworkFacts::setWiFiNetworkForTesting(kSetupNetwork, wsow_testing::phoneOnWiFi());
    auto stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
    stage->setDelegate(owner);
    ASSERT_TRUE(stage->startWithContext(context));
    auto& screen = *stage->contentViewControllerImp();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen.isExitShown(); }, 60));
    EXPECT_TRUE(screen.isHelpShown());
    EXPECT_FALSE(stage->isRetrying()) << "no retry for an unsupported model";
    EXPECT_TRUE(owner->results.empty()) << "the stage waits for the user";
    EXPECT_FALSE(context->setupDevice());
    EXPECT_EQ(clock.pendingDelayedPerforms(), 0u);
    stage->cancel();
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
}

TEST_F(ChangeNetworkPeer, ABadTextRecordStillFindsThePrinter)
{
    // Entries without a value or a key, a model name that is not UTF-8, an
    // empty one, a value near the 255-byte limit.
    testsupport::PublishedService announced("VQ Steward Setup", "_pdl-datastream._tcp", 9100,
        { "noequals", "=novalue", "ty=\xff\xfe\xc3", "usb_MDL=", "note=" + std::string(245, 'x') });
    ASSERT_TRUE(announced.publish());
    platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    auto stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
    stage->setDelegate(owner);
    ASSERT_TRUE(stage->startWithContext(context));
    platform::NetworkFacts::setWiFiNetworkForTesting(kSetupNetwork, wsow_testing::phoneOnWiFi());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
    ASSERT_TRUE(context->setupDevice());
    EXPECT_EQ(context->setupDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_EQ(context->setupServiceName(), std::optional<std::string>("VQ Steward Setup"));
}

TEST_F(ChangeNetworkPeer, AServiceOnAHostWithoutAddressMakesNoDeviceAndAGoodOneIsFoundOnReturn)
{
    auto unreachable = std::make_unique<testsupport::PublishedService>("VQ Steward Setup", "_pdl-datastream._tcp", 9100, std::vector<std::string> {},
        testsupport::PublishedService::Host { "vq-no-address.local", "" });
    ASSERT_TRUE(unreachable->publish());
    platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
    auto stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
    stage->setDelegate(owner);
    ASSERT_TRUE(stage->startWithContext(context));
    platform::NetworkFacts::setWiFiNetworkForTesting(kSetupNetwork, wsow_testing::phoneOnWiFi());
    // The address lookup fails (in real time) on both tries: the stage
    // waits for the user with its error help, and nothing was made.
    auto& screen = *stage->contentViewControllerImp();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen.isExitShown(); }, 60));
    EXPECT_TRUE(screen.isHelpShown());
    EXPECT_TRUE(owner->results.empty()) << "the stage waits for the user";
    EXPECT_FALSE(context->setupDevice());

    // The printer announces itself properly; the user comes back from
    // Settings.
    unreachable.reset();
    testsupport::PublishedService announced("VQ Steward Setup", "_pdl-datastream._tcp", 9100, {});
    ASSERT_TRUE(announced.publish());
    stage->backgroundTaskDidEnterBackground();
    stage->backgroundTaskWillEnterForeground();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
    ASSERT_TRUE(context->setupDevice());
    EXPECT_EQ(context->setupDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_EQ(context->setupDevice()->humanReadableAddressString(), std::optional<std::string>(kNamespaceAddress));
}

} // namespace wsow_change_network_peer_test
