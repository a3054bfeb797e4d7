// The connecting stage against the simulated set-up printer, under a held
// test clock: success moves the slide show's step line and stores the
// printer's home address; a wrong key times out in the association step,
// where the message offers waiting twice and then only leaving; refused
// access before the profile shows the disabled-feature message, whose
// retry ends with 3; off the set-up network it fails at once; the set-up
// network vanishing while the printer joins is waited out.

#include <gtest/gtest.h>

#include <mutex>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/network/MPReachability.h"
#include "platform/foundation/UserDefaults.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/HeldClockRun.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "platform/ui/Window.h"
#include "setup/wireless/MPWSOWConnectingStageController.h"
#include "setup/wireless/testing/StageTestOwner.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"
#include "tova/resources/MPStringValue.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace wsow_connecting_stage_test {

using testsupport::WirelessSetupPrinter;
using tovatest::TOVASimulatorSession;
using Clock = platform::testing::ManualClock;

using wsow_testing::ReachabilityCounter;
using wsow_testing::StageOwner;

// Builds the record of the chosen network. SSID and pass phrase go in as hexadecimal text while
// the readable SSID stays plain, so the tests can still compare against a name such as HomeNet.
std::shared_ptr<MPNetworkInfo> destination(const std::string& ssid, const std::string& key)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setSSID(MPStringValue::initWithValue(WirelessSetupPrinter::hexadecimal(ssid), nullptr));
    record->setHumanReadableSSID(ssid);
    record->setEncryptionType(MPEncryptionTypeWPA2);
    record->setAuthenticationMode("WPA_PSK");
    record->setPassPhrase(MPStringValue::initWithValue(WirelessSetupPrinter::hexadecimal(key), nullptr));
    return record;
}

// Expectations name the string key and look the text up here, so a change of wording does not
// break them.
std::string L(const char* key)
{
    return selection_screens::localized(key);
}

// The connect step's direct events as "category/action/label", in order.
class ConnectEvents {
public:
    // The transport is in place before tracking is switched on, so the first tracked hit already
    // lands here. The handler captures this object, which is why the destructor has to take it out
    // again.
    ConnectEvents()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // A parameter missing from the hit reads as an empty string, so a hit without a
            // category fails the filter below instead of throwing.
            auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            const std::string category = field("&ec");
            // Keeps events whose category starts with Zizur, which lets Zizur-connect-to-printer
            // through, or equals the connect step's name exactly. Hits of other kinds would upset
            // the exact comparison in the test.
            if (field("&t") != "event" || (category.rfind("Zizur", 0) != 0 && category != "Wireless-Setup-Connect-Printer"))
                return;
            // The same mutex guards the reads in waitFor, so a hit may arrive on another thread
            // while the test is waiting.
            std::lock_guard lock(m_mutex);
            m_events.push_back(category + "/" + field("&ea") + "/" + field("&el"));
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    ~ConnectEvents()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
        // The enable key is removed from the user defaults as well, so that tracking does not
        // carry over into later tests.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPGANEnableKey);
    }
    // A time-out is not reported here: whatever has arrived is returned, and the caller's
    // comparison then shows which events are missing. Events beyond the count are returned too if
    // they are already in.
    std::vector<std::string> waitFor(std::size_t count)
    {
        (void)platform::testing::spinUntil([&] {
            std::lock_guard lock(m_mutex);
            return m_events.size() >= count;
        }, 30);
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Puts the phone on the set-up network and wires the stage to a recording owner. A test calls
// startPrinter before startWithContext, because that call fills the context with the device and
// the destination network.
class ConnectingStage : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
        ASSERT_TRUE(reachability);
        // The counter has to be a delegate before joinWiFi runs, since joinWiFi waits for it to
        // rise.
        reachability->addDelegate(counter);
        joinWiFi("VQ-Setup-Steward");
        stage->setDelegate(owner);
    }
    void TearDown() override
    {
        if (auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection())
            reachability->removeDelegate(counter.get());
        // The window lets go of its root screen before the stage is dropped, and the stage goes
        // before the printer it talks to.
        owner->window->setRootViewController(nullptr);
        stage.reset();
        printer.reset();
        // These overrides are static state, so leaving them set would put the next test on this
        // test's network.
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        session.tearDown();
    }
    // The simulated home network expects "correct horse"; the key passed in goes into the
    // destination record alone. Passing "wrong horse" therefore gives a mismatch that the printer
    // meets when it tries to join.
    void startPrinter(WirelessSetupPrinter::Options options, const std::string& key)
    {
        options.networks = { { "HomeNet", "WPA2", "correct horse", 4 } };
        printer = std::make_unique<WirelessSetupPrinter>(TOVASimulatorSession::printer(), std::move(options));
        auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        context->setSetupDevice(device);
        context->setDestinationWiFiNetwork(destination("HomeNet", key));
    }
    void joinWiFi(std::optional<std::string> ssid)
    {
        platform::NetworkConnectivity facts;
        facts.interfaces = { { "wlan0", *platform::ipv4AddressRecord("192.168.1.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
        facts.hasDefaultRoute = true;
        // Read before the facts change; otherwise a notification delivered quickly would already
        // be in the count and the wait would miss it.
        const int before = counter->changes;
        platform::NetworkFacts::setWiFiNetworkForTesting(std::move(ssid), facts);
        EXPECT_TRUE(platform::testing::spinUntil([&] { return counter->changes > before; }, 60));
    }
    // Runs the run loop until `done` under the held clock.
    template <class Pred>
    bool runUntil(Pred done)
    {
        return platform::testing::runUntilWithHeldClock(clock, done);
    }
    // Waits for the message and for the stage to have stopped connecting. The title is part of the
    // condition, so a different failure runs into the wait's limit instead of passing.
    bool messageShown(const char* title)
    {
        return runUntil([&] { return stage->errorController() && stage->errorController()->titleText() == L(title) && !stage->isConnecting(); });
    }
    // Taps a button of the message on screen; its action runs once the message is gone.
    void tap(bool left)
    {
        // A copy of the pointer, not a reference to the stage's member, keeps the message alive
        // while its button action runs, even if the stage lets go of it.
        auto message = stage->errorController();
        ASSERT_TRUE(message);
        (left ? message->leftButton : message->rightButton)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }

    TOVASimulatorSession session;
    // Held, so the stage's long time-outs pass without real waiting; runUntil drives this clock.
    Clock clock { platform::Date(1000), Clock::Mode::Held };
    std::unique_ptr<WirelessSetupPrinter> printer;
    std::shared_ptr<MPWSOWContext> context = std::make_shared<MPWSOWContext>();
    std::shared_ptr<MPWSOWConnectingStageController> stage = std::make_shared<MPWSOWConnectingStageController>();
    std::shared_ptr<StageOwner> owner = std::make_shared<StageOwner>();
    std::shared_ptr<ReachabilityCounter> counter = std::make_shared<ReachabilityCounter>();
};

TEST_F(ConnectingStage, ThePrinterJoinsAndTheStepLineFollows)
{
    // The printer needs two adapter reads to associate, so the stage has to poll more than once
    // before the join succeeds.
    startPrinter({ .adapterReadsToAssociate = 2, .homeAddress = "192.0.2.50" }, "correct horse");
    ASSERT_TRUE(stage->startWithContext(context));
    EXPECT_TRUE(stage->isConnecting());
    EXPECT_TRUE(stage->hasBackgroundActivity());
    auto& screen = *stage->contentViewControllerImp();
    EXPECT_EQ(screen.currentStepLabel->text(), L("cWSOWConnectingStepOneMessage"));
    ASSERT_TRUE(runUntil([&] { return !owner->results.empty(); }));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
    // Steps count from zero: the screen starts on the step-one text, and index 2 shows the third
    // message.
    EXPECT_EQ(screen.currentStep(), 2u);
    EXPECT_EQ(screen.currentStepLabel->text(), L("cWSOWConnectingStepThirdMessage"));
    ASSERT_TRUE(stage->connectedIPAddress());
    EXPECT_EQ(stage->connectedIPAddress()->addressString(), "192.0.2.50");
    // The simulated printer is given a bare address; the port is the stage's own kPrintPort.
    EXPECT_EQ(stage->connectedIPAddress()->port(), 9100u);
    EXPECT_TRUE(context->wifiSetupedSuccessfully());
    EXPECT_FALSE(stage->wirelessSetupWizard());
    EXPECT_FALSE(stage->isConnecting());
    EXPECT_EQ(printer->profileSSID(), "HomeNet");
}

TEST_F(ConnectingStage, AWrongKeyOffersWaitingTwiceThenOnlyLeaving)
{
    ConnectEvents events;
    startPrinter({}, "wrong horse");
    ASSERT_TRUE(stage->startWithContext(context));
    // Each wait resumes the association step with a fresh 120-second budget.
    for (unsigned waits = 0; waits < 2; ++waits) {
        SCOPED_TRACE(waits);
        ASSERT_TRUE(messageShown("cWSOWCannotConnectErrorTitle"));
        EXPECT_TRUE(stage->overlayViewController()) << "an overlay over the slide show";
        EXPECT_EQ(stage->errorController()->leftButtonTitle(), L("cWait"));
        // The count rises when the user chooses to wait, not when the message appears: the first
        // message sees 0, the second 1, and the last one comes at 2, where waiting is no longer
        // offered.
        EXPECT_EQ(stage->connectingAttemptsCount(), waits);
        tap(true);
        // The resumed run must be seen before the next messageShown, or the message just answered
        // could satisfy that check again.
        ASSERT_TRUE(runUntil([&] { return stage->isConnecting(); }));
        EXPECT_EQ(stage->connectingAttemptsCount(), waits + 1);
    }
    ASSERT_TRUE(messageShown("cWSOWTimeoutErrorTitle"));
    EXPECT_EQ(stage->errorController()->messageText(), L("cWSOWTimeoutErrorExitSetupMessage"));
    EXPECT_EQ(stage->errorController()->leftButtonTitle(), L("cExitSetup"));
    // The same left button now leaves the set-up, since the limit of two waits is used up.
    tap(true);
    ASSERT_TRUE(runUntil([&] { return !owner->results.empty(); }));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
    EXPECT_FALSE(printer->isAssociated());

    // Each time-out in the association step, then the user's answer.
    std::vector<std::string> expected;
    // Each round gives three failure events and one answer, so three rounds make twelve entries,
    // compared in order.
    for (const char* answer : { "Wait", "Wait", "Exit Setup" }) {
        expected.insert(expected.end(), { "Wireless-Setup-Connect-Printer/Fail/on waiting for isConnected flag", "Zizur/Connect-to-printer/Fail",
                                            "Zizur-connect-to-printer/Fail-step-2/Timeout" });
        expected.push_back(std::string("Wireless-Setup-Connect-Printer/Alert-dismissed/") + answer);
    }
    EXPECT_EQ(events.waitFor(expected.size()), expected);
}

TEST_F(ConnectingStage, RefusedAccessShowsTheDisabledFeatureMessageAndRetryEndsWith3)
{
    startPrinter({}, "correct horse");
    // Set before the start, so the refusal arrives before any profile is written.
    printer->setAccessDenied(true);
    ASSERT_TRUE(stage->startWithContext(context));
    ASSERT_TRUE(messageShown("cFeatureDisabled"));
    EXPECT_EQ(stage->errorController()->messageText(), L("cYouCannotUseThisFeature_Message"));
    EXPECT_EQ(stage->errorController()->leftButtonTitle(), L("cExitSetup"));
    EXPECT_FALSE(stage->overlayViewController()) << "a presented screen, not an overlay";
    EXPECT_TRUE(stage->contentViewControllerImp()->presentedViewController());
    // The right button is the retry, which hands the user back to the network choice.
    tap(false);
    ASSERT_TRUE(runUntil([&] { return !owner->results.empty(); }));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultRetry });
    EXPECT_TRUE(context->didRetryConnecting());
    // No profile body reached the printer, which shows that the refusal stopped the run ahead of
    // the write.
    EXPECT_TRUE(printer->profileBodies().empty());
}

TEST_F(ConnectingStage, OffTheSetUpNetworkItFailsAtOnceAndExitEndsWith1)
{
    startPrinter({}, "correct horse");
    // The phone moves away after the printer is ready, so the network is the one thing wrong.
    joinWiFi("HomeNet");
    ASSERT_TRUE(stage->startWithContext(context));
    ASSERT_TRUE(messageShown("cWSOWCannotConnectErrorTitle"));
    EXPECT_EQ(stage->errorController()->messageText(), L("cWSOWCannotConnectErrorMessage"));
    // Zero requests show that the stage judged the phone's own network and did not wait for the
    // printer to fail to answer.
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(), 0u);
    // No waiting is offered this early, so the left button leaves the set-up.
    tap(true);
    ASSERT_TRUE(runUntil([&] { return !owner->results.empty(); }));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
}

TEST_F(ConnectingStage, TheSetUpNetworkVanishingWhileThePrinterJoinsIsWaitedOut)
{
    // Four adapter reads keep the printer joining long enough for the test to take it down in the
    // middle.
    startPrinter({ .adapterReadsToAssociate = 4 }, "correct horse");
    ASSERT_TRUE(stage->startWithContext(context));
    // The profile is written; the printer goes off the air while joining.
    ASSERT_TRUE(runUntil([&] { return stage->contentViewControllerImp()->currentStep() == 1; }));
    printer->takeDown();
    ASSERT_TRUE(messageShown("cWSOWCannotConnectErrorTitle"));
    EXPECT_EQ(stage->errorController()->leftButtonTitle(), L("cWait"));
    // The printer is back before the tap, so the resumed wizard finds it and can finish the join.
    printer->bringBack();
    tap(true);
    ASSERT_TRUE(runUntil([&] { return !owner->results.empty(); }));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
    // One wait was used and no retry was needed: the run went on from where it was paused.
    EXPECT_EQ(stage->connectingAttemptsCount(), 1u);
}

} // namespace wsow_connecting_stage_test
