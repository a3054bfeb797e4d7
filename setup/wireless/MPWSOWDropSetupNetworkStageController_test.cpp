// The drop-set-up-network stage against the printer simulator, with the
// phone's Wi-Fi moved through the network facts' test call and a held test
// clock for its 40-second wait.

#include <gtest/gtest.h>

#include "core/network/MPReachability.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "setup/wireless/MPWSOWDropSetupNetworkStageController.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace wsow_drop_setup_network_test {

using tovatest::TOVASimulatorSession;
using Clock = platform::testing::ManualClock;

// Records each finish result in order, so a test can tell a single ending from a repeated one.
class StageOwner : public IMPWSOWStageDelegate {
public:
    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override { results.push_back(stage.finishResult()); }
    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController&, const std::shared_ptr<platform::ViewController>&,
        std::function<void()> completion) override
    {
        // Completes at once, as there is no screen to present here.
        completion();
    }
    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&) override { return nullptr; }
    std::vector<MPWSOWFinishResult> results;
};

class ReachabilityCounter : public MPReachabilityDelegate {
public:
    void reachabilityDidChange(MPReachability&) override { ++changes; }
    int changes { 0 };
};

// Describes the phone's link: up gives one Wi-Fi interface with a default route, down gives
// neither. The SSID is set separately, so the phone can be on a network that is not reachable.
platform::NetworkConnectivity wifiConnectivity(bool up)
{
    platform::NetworkConnectivity facts;
    if (up)
        facts.interfaces = { { "wlan0", *platform::ipv4AddressRecord("192.168.1.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = up;
    return facts;
}

// Starts each test with the phone on the set-up network, a device at the simulator's address and
// HomeNet as the destination. The record needs no more than the readable name, since that is what
// the stage compares.
class DropSetupNetworkStage : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
        ASSERT_TRUE(reachability);
        // Added before the first joinWiFi, which waits for this counter to rise.
        reachability->addDelegate(counter);
        joinWiFi("VQ-Setup-Steward", true);
        auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        context->setSetupDevice(device);
        auto home = std::make_shared<MPNetworkInfo>();
        home->setHumanReadableSSID("HomeNet");
        context->setDestinationWiFiNetwork(home);
        stage->setDelegate(owner);
    }
    void TearDown() override
    {
        if (auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection())
            reachability->removeDelegate(counter.get());
        stage.reset();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        session.tearDown();
    }
    // Returns once the shared reachability has told its delegates (the
    // stage among them, while it runs).
    void joinWiFi(std::optional<std::string> ssid, bool reachable)
    {
        // Taken before the change, so that a quick notification is not missed.
        const int before = counter->changes;
        platform::NetworkFacts::setWiFiNetworkForTesting(std::move(ssid), wifiConnectivity(reachable));
        EXPECT_TRUE(platform::testing::spinUntil([&] { return counter->changes > before; }, 60));
    }
    // Counts the writes of the direct-network state; reads of the same document use another method
    // and are left out.
    static std::size_t directPrintWrites()
    {
        std::size_t writes = 0;
        for (const auto& request : TOVASimulatorSession::printer().requests())
            writes += request.method == "PUT" && request.path == "/DevMgmt/NetAppsDyn.xml";
        return writes;
    }

    TOVASimulatorSession session;
    // Held at 1000 seconds, so the 40-second wait ends when a test runs it and not by itself.
    Clock clock { platform::Date(1000), Clock::Mode::Held };
    std::shared_ptr<MPWSOWContext> context = std::make_shared<MPWSOWContext>();
    // Shared ownership is required: the stage takes a weak pointer to itself for its time-out.
    std::shared_ptr<MPWSOWDropSetupNetworkStageController> stage = std::make_shared<MPWSOWDropSetupNetworkStageController>();
    std::shared_ptr<StageOwner> owner = std::make_shared<StageOwner>();
    std::shared_ptr<ReachabilityCounter> counter = std::make_shared<ReachabilityCounter>();
};

TEST_F(DropSetupNetworkStage, OffTheSetUpNetworkItEndsAtOnceWithoutARequest)
{
    joinWiFi("HomeNet", true);
    EXPECT_TRUE(stage->startWithContext(context));
    // Checked straight after the start without spinning, because the stage ends inside that call.
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
    EXPECT_FALSE(stage->isStarted());
    // The early ending comes before the time-out is armed, so nothing may be pending.
    EXPECT_EQ(clock.pendingDelayedPerforms(), 0u);
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(), 0u);
}

TEST_F(DropSetupNetworkStage, TheSwitchAnsweredBeforeThePhoneMovesAsksForAReconnection)
{
    EXPECT_TRUE(stage->startWithContext(context));
    // A second start during a run is refused and leaves that run alone, as the single result below
    // confirms.
    EXPECT_FALSE(stage->startWithContext(context)) << "already running";
    // The clock stays held while this spins, so the ending comes from the switcher's answer and
    // not from the time-out.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
    EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "the 40-second wait is stopped";
    ASSERT_EQ(directPrintWrites(), 1u);
    auto stored = TOVASimulatorSession::printer().document("/DevMgmt/NetAppsDyn.xml").value_or("");
    // Looks at the document the printer holds afterwards, which shows that the write took effect
    // as well as being sent.
    EXPECT_NE(stored.find(">enabled<"), std::string::npos) << stored;
}

// The same stage object runs both cases, so this also covers starting again after a finished run.
TEST_F(DropSetupNetworkStage, ATransportErrorIsWaitedOutAndTheHomeNetworkEndsIt)
{
    struct Case {
        const char* name;
        bool reachable; // when the phone is on the home network
        MPWSOWFinishResult result;
        double after; // seconds of the test clock
    };
    const Case cases[] {
        { "home network reachable", true, MPWSOWFinishResultSucceeded, 0 },
        { "home network not yet reachable", false, MPWSOWFinishResultCancelled, MPWSOWDropSetupNetworkStageController::kTimeout },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case needs this: the first leaves the phone on HomeNet, where a start would
        // end at once.
        joinWiFi("VQ-Setup-Steward", true);
        owner->results.clear();
        testsupport::PrinterSimulator::Fault dropped;
        // The connection drops on the capability read, giving the transport error that the stage
        // is expected to wait out.
        dropped.body = testsupport::PrinterSimulator::BodyFault::DropConnection;
        TOVASimulatorSession::printer().setFault("/DevMgmt/NetAppsCap.xml", dropped);
        auto start = platform::Clock::now();
        stage->startWithContext(context);
        // The phone moves after the printer has been asked, so the failing request is really under
        // way in both cases.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return TOVASimulatorSession::printer().requestCount("/DevMgmt/NetAppsCap.xml") > 0; }, 60));
        joinWiFi("HomeNet", c.reachable);
        if (!c.reachable) {
            EXPECT_TRUE(owner->results.empty()) << "the phone on the home network is not enough";
            // Runs the pending time-out and moves the held clock to it, which is where the 40
            // seconds in the table come from.
            ASSERT_TRUE(clock.runNextDelayedPerform());
            ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
        }
        EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { c.result });
        // With the home network reachable no clock time passes, so 0 shows that the network change
        // ended the run.
        EXPECT_DOUBLE_EQ(platform::Clock::now().timeIntervalSince(start), c.after);
        // The failed capability read stops the switcher before it writes any state.
        EXPECT_EQ(directPrintWrites(), 0u);
        // Cleared in each round so that the fault does not outlive its case.
        TOVASimulatorSession::printer().clearFaults();
    }
}

} // namespace wsow_drop_setup_network_test
