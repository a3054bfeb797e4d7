// The connect-printer-to-network stage against the simulated set-up
// printer: the networks the printer sees reach the screen with the phone's
// former network proposed; typing the key and GO store the destination
// (its key as the printer takes it); choosing another network sends the
// change events; off the set-up network no list is asked for; a second
// start after a retry keeps the choice; exit ends with 1.

#include <gtest/gtest.h>

#include <mutex>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/network/MPReachability.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/Window.h"
#include "setup/wireless/MPWSOWConnectPrinterToNetworkStageController.h"
#include "setup/wireless/testing/StageTestOwner.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace wsow_connect_printer_to_network_stage_test {

using testsupport::WirelessSetupPrinter;
using tovatest::TOVASimulatorSession;

using wsow_testing::ReachabilityCounter;
using wsow_testing::StageOwner;

// The same facts go with each joinWiFi call, so the networks differ by SSID alone.
platform::NetworkConnectivity wifiConnectivity()
{
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "wlan0", *platform::ipv4AddressRecord("192.168.1.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    return facts;
}

// The direct events of the set-up's connect step.
class DirectEvents {
public:
    // Takes the place of the analytics transport. Actions of the connect category are kept in
    // order, while stage finish events are just counted, as a sign that a completion's hits have
    // come through. Tracking is enabled last, so the transport is in place by then.
    DirectEvents()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // A missing key reads as an empty string, because at() would throw on it.
            auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            // The lock lets the transport run on another thread than the test, which reads both
            // members in afterFinishes.
            std::lock_guard lock(m_mutex);
            if (field("&t") == "event" && field("&ec") == "Wireless-Setup-Connect-Printer")
                m_events.push_back(field("&ea"));
            if (field("&t") == "event" && field("&ec") == "Wireless-Setup-stages" && field("&ea") == "Finish")
                ++m_finishes;
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    ~DirectEvents()
    {
        // Undone in the reverse order: the transport's lambda holds this object's address, so it
        // must be gone before the object is. Removing the default leaves no value under the key
        // for later tests.
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPGANEnableKey);
    }
    // The change events sent by the time the stage's finish event came.
    std::vector<std::string> afterFinishes(int finishes)
    {
        (void)platform::testing::spinUntil([&] {
            // Locked anew for each poll, so the transport can get in between. Waiting for the
            // finish event gives an expected empty list its meaning: the stage sends its change
            // event before the base class completes it. If the wait runs out, the events so far
            // are returned and the test's comparison decides.
            std::lock_guard lock(m_mutex);
            return m_finishes >= finishes;
        }, 30);
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    int m_finishes { 0 };
};

// Leaves each test with a stage not yet started, a phone on the set-up network and a context
// holding a device and HomeNet as the former network, so that a test can alter the conditions
// before it calls startWithContext.
class ConnectPrinterToNetworkStage : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        printer = std::make_unique<WirelessSetupPrinter>(TOVASimulatorSession::printer(), WirelessSetupPrinter::Options {
            .networks = { { "HomeNet", "WPA2", "correct horse", 4 }, { "Cafe Open", "none", "", 2 } } });
        auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
        ASSERT_TRUE(reachability);
        // Must be registered before joinWiFi, which waits for this counter to rise.
        reachability->addDelegate(counter);
        joinWiFi("VQ-Setup-Steward");
        auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        context->setSetupDevice(device);
        context->setSourceWiFiNetworkSSID("HomeNet");
        stage->setDelegate(owner);
    }
    void TearDown() override
    {
        // The counter leaves first, so lifting the network overrides below does not reach it.
        if (auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection())
            reachability->removeDelegate(counter.get());
        owner->window->setRootViewController(nullptr);
        // The stage goes before the simulated printer, so a wizard it still holds is dropped while
        // the printer exists.
        stage.reset();
        printer.reset();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        session.tearDown();
    }
    void joinWiFi(std::optional<std::string> ssid)
    {
        // Read before the change, so a notice that arrives at once is still seen as a rise.
        const int before = counter->changes;
        platform::NetworkFacts::setWiFiNetworkForTesting(std::move(ssid), wifiConnectivity());
        EXPECT_TRUE(platform::testing::spinUntil([&] { return counter->changes > before; }, 60));
    }
    MPWSOWConnectPrinterToNetworkViewController& screen() { return *stage->contentViewControllerImp(); }
    bool waitForList()
    {
        // The stage lowers its flag just after handing over the list; the screen's activity
        // display is awaited as well, so both have settled before a test looks.
        return platform::testing::spinUntil([&] { return !stage->isRetrieving() && !screen().showsActivity(); }, 60);
    }
    void typeAndGo(const std::string& key)
    {
        (void)screen().networkPasswordTextField->becomeFirstResponder();
        // Typing goes through the window to the first responder, so the password field has to take
        // that role beforehand.
        owner->window->typeText(key);
        screen().goButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }

    TOVASimulatorSession session;
    std::unique_ptr<WirelessSetupPrinter> printer;
    std::shared_ptr<MPWSOWContext> context = std::make_shared<MPWSOWContext>();
    std::shared_ptr<MPWSOWConnectPrinterToNetworkStageController> stage = std::make_shared<MPWSOWConnectPrinterToNetworkStageController>();
    std::shared_ptr<StageOwner> owner = std::make_shared<StageOwner>();
    std::shared_ptr<ReachabilityCounter> counter = std::make_shared<ReachabilityCounter>();
};

TEST_F(ConnectPrinterToNetworkStage, ThePrintersNetworksReachTheScreenAndGOStoresTheDestination)
{
    DirectEvents events;
    ASSERT_TRUE(stage->startWithContext(context));
    ASSERT_TRUE(waitForList());
    std::vector<std::string> names;
    for (const auto& network : screen().networks())
        names.push_back(network->humanReadableSSID().value_or(""));
    // The printer was given HomeNet first, so this also pins the order in which the screen holds
    // the networks.
    EXPECT_EQ(names, (std::vector<std::string> { "Cafe Open", "HomeNet" }));
    ASSERT_TRUE(screen().currentNetworkInfo());
    EXPECT_EQ(screen().currentNetworkInfo()->humanReadableSSID(), "HomeNet") << "the phone's former network proposed";
    EXPECT_FALSE(screen().networkListIsPresenting());
    EXPECT_FALSE(stage->wirelessSetupWizard()) << "the wizard is dropped once the list is in";

    typeAndGo("correct horse");
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
    ASSERT_TRUE(context->destinationWiFiNetwork());
    EXPECT_EQ(context->destinationWiFiNetwork()->humanReadableSSID(), "HomeNet");
    // The stored pass phrase is the hexadecimal form, not the text as typed.
    EXPECT_EQ(context->destinationWiFiNetwork()->passPhrase()->value(), WirelessSetupPrinter::hexadecimal("correct horse"));
    // No destination was stored before this completion, so the choice was compared with the source
    // SSID, HomeNet, and matched.
    EXPECT_EQ(events.afterFinishes(1), std::vector<std::string> {}) << "the former network is no change";

    // A retry starts the same stage again: no new list, the choice kept;
    // another network this time sends the change events.
    const auto listReads = TOVASimulatorSession::printer().requestCount(WirelessSetupPrinter::kWifiNetworksPath);
    // The screen still has its current network, so stageDidStart skips the refresh. That is why
    // isRetrieving() can be checked at once, without waiting.
    ASSERT_TRUE(stage->startWithContext(context));
    EXPECT_FALSE(stage->isRetrieving());
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(WirelessSetupPrinter::kWifiNetworksPath), listReads);
    EXPECT_EQ(screen().currentNetworkInfo()->humanReadableSSID(), "HomeNet");
    // The front entry is Cafe Open, by the order checked above. It is now compared with the stored
    // HomeNet, and the single event expected below covers both completions.
    screen().networkListViewControllerDidSelectNetwork(*screen().networkListController(), screen().networks().front());
    screen().onGoButton();
    EXPECT_EQ(owner->results.back(), MPWSOWFinishResultSucceeded);
    EXPECT_EQ(context->destinationWiFiNetwork()->humanReadableSSID(), "Cafe Open");
    EXPECT_EQ(events.afterFinishes(2), std::vector<std::string> { "Connect-printer-change-wifi" });
}

TEST_F(ConnectPrinterToNetworkStage, OffTheSetUpNetworkNoListIsAskedForAndExitEndsIt)
{
    joinWiFi("HomeNet");
    // Off the set-up network the retrieval ends inside this call, before a wizard is made, which
    // is why the printer counts no requests.
    ASSERT_TRUE(stage->startWithContext(context));
    ASSERT_TRUE(waitForList());
    EXPECT_TRUE(screen().networks().empty());
    EXPECT_TRUE(screen().networkListIsPresenting()) << "no network to propose: the list is shown, empty";
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(), 0u);

    // Refresh from the list while back on the set-up network.
    joinWiFi("VQ-Setup-Steward");
    // Two networks arriving here also shows that the earlier ending lowered m_retrieving; with the
    // flag still up the refresh would have been dropped.
    screen().networkListViewControllerWantsRefresh(*screen().networkListController());
    ASSERT_TRUE(waitForList());
    EXPECT_EQ(screen().networks().size(), 2u);

    // A cancelled result skips the step that stores a destination, so the context must still have
    // none.
    stage->ZIZURContentViewControllerWantsDismiss(screen(), true);
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
    EXPECT_FALSE(context->destinationWiFiNetwork());
}

TEST_F(ConnectPrinterToNetworkStage, TheSetUpNetworkLostWhileListingGivesAnEmptyList)
{
    printer->takeDown();
    ASSERT_TRUE(stage->startWithContext(context));
    // Whether the wizard fails or the network is seen to go, the stage ends the retrieval with no
    // list, and the screen gets an empty one.
    ASSERT_TRUE(waitForList());
    EXPECT_TRUE(screen().networks().empty());
    EXPECT_FALSE(stage->isRetrieving());
    printer->bringBack();
    // The stage is still started after the failure, and this refresh makes a new wizard for a new
    // retrieval.
    screen().networkListViewControllerWantsRefresh(*screen().networkListController());
    ASSERT_TRUE(waitForList());
    EXPECT_EQ(screen().networks().size(), 2u) << "the user's refresh lists them once the network is back";
}

} // namespace wsow_connect_printer_to_network_stage_test
