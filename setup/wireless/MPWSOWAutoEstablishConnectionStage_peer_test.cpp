// The auto-establish stage against a real avahi-daemon in a private network
// namespace (run through tests/support/netns-avahi.sh) and the printer
// simulator at the namespace's address: the printer announced on the home
// network is found by its set-up service name, its model checked over the
// data model and a device made; a printer that is not there, or of a model
// that is not supported, hands over to the reconnect stage.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "setup/wireless/testing/PhoneWiFi.h"
#include "setup/wireless/MPWSOWEstablishConnectionStageController.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

namespace wsow_auto_establish_peer_test {

// The namespace's own address, where the announced printer is reached.
constexpr const char* kNamespaceAddress = "10.213.7.1";

// Stands in for the owner of the stage and keeps each finish result in order, so a test that
// compares the whole list also notices a stage that finishes twice.
class StageOwner : public IMPWSOWStageDelegate {
public:
    void WSOWStageControllerDidFinish(MPWSOWStageController& stage) override { results.push_back(stage.finishResult()); }
    void WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController&, const std::shared_ptr<platform::ViewController>&,
        std::function<void()> completion) override
    {
        // Nothing is shown; completing at once lets the stage go on as if the presentation had
        // ended.
        completion();
    }
    platform::BarButtonItemRef leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&) override { return nullptr; }
    std::vector<MPWSOWFinishResult> results;
};

class AutoEstablishPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here and the test body does not run, but GoogleTest still calls
        // TearDown, which must therefore cope with m_root being empty and the printer not started.
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        // The process ID keeps test programs running at the same time out of each other's
        // directory.
        m_root = std::filesystem::temp_directory_path() / ("wsow-auto-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        platform::Container::setRoot(m_root.string());
        ASSERT_TRUE(printer.start());
        // The services are announced with port 9100, but the data-model requests go over HTTP to
        // the simulator, whose port is read only once it has started.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
        // The phone's network has the same name as the destination network set below, which is
        // what puts the stage at home. OffTheHomeNetworkNothingIsLookedFor replaces it to get the
        // opposite.
        platform::NetworkFacts::setWiFiNetworkForTesting("HomeNet", wsow_testing::phoneOnWiFi());
        auto home = std::make_shared<MPNetworkInfo>();
        home->setHumanReadableSSID("HomeNet");
        context->setDestinationWiFiNetwork(home);
        context->setSetupServiceName("VQ Steward Setup");
        stage->setDelegate(owner);
    }
    void TearDown() override
    {
        // The fixture lets go of the stage first, while the network overrides and the container it
        // was run with are still in place.
        stage.reset();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        // With an error code remove_all reports a failure instead of throwing, so a directory that
        // cannot be removed does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Members are destroyed in reverse order, so the owner, the stage and the context are gone
    // before the clock and the printer.
    testsupport::PrinterSimulator printer { { {}, kNamespaceAddress, 0, false } };
    platform::testing::ManualClock clock { platform::Date(1000), platform::testing::ManualClock::Mode::Held };
    std::shared_ptr<MPWSOWContext> context = std::make_shared<MPWSOWContext>();
    std::shared_ptr<MPWSOWAutoEstablishConnectionStageController> stage = std::make_shared<MPWSOWAutoEstablishConnectionStageController>();
    std::shared_ptr<StageOwner> owner = std::make_shared<StageOwner>();

private:
    std::filesystem::path m_root;
};

TEST_F(AutoEstablishPeer, ThePrinterAnnouncedAtHomeIsFoundAndMadeADevice)
{
    testsupport::PublishedService home("VQ Steward Setup", "_pdl-datastream._tcp", 9100, {});
    ASSERT_TRUE(home.publish());
    ASSERT_TRUE(stage->startWithContext(context));
    // The 60 only bounds the wait on a busy machine; the spin ends as soon as the stage reports a
    // result.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultSucceeded });
    ASSERT_TRUE(context->setupDevice());
    EXPECT_EQ(context->setupDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_EQ(context->setupServiceName(), "VQ Steward Setup");
    EXPECT_FALSE(stage->isRetrying());
    EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "the attempt's time-out is stopped";
}

TEST_F(AutoEstablishPeer, APrinterNotFoundOrNotSupportedHandsOverToTheReconnectStage)
{
    // The service sought in the first case is one no test announces: the
    // daemon may still hold an earlier test's announcement for a moment.
    struct Case {
        const char* name;
        const char* sought;
        const char* published; // "" for none
        const char* model;
        // What isRetrying must say once the stage has finished.
        bool retried;
    };
    // In the first case a printer is announced, but under another name, so it must not be taken
    // for the one sought. In the second the name matches and the model is what rules the printer
    // out, and there no retry is expected.
    const Case cases[] {
        { "no such service at home", "VQ Steward Setup Absent", "Another Printer", "Steward Demo Printer 100 series", true },
        { "a model that is not supported", "VQ Steward Setup", "VQ Steward Setup", "Example Toaster 3000", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context->setSetupServiceName(c.sought);
        owner->results.clear();
        // Brings back the simulator's own documents, so that the replacement below finds the
        // original model name whatever the last case put there. In the first case the model is
        // replaced by itself and the document stays the same.
        printer.reset();
        auto config = printer.document("/DevMgmt/ProductConfigDyn.xml").value_or("");
        printer.setDocument("/DevMgmt/ProductConfigDyn.xml",
            std::regex_replace(config, std::regex("Steward Demo Printer 100 series"), c.model));
        testsupport::PublishedService announced(c.published, "_pdl-datastream._tcp", 9100, {});
        ASSERT_TRUE(announced.publish());
        // Both cases run the same stage object, so the second also shows that isRetrying, true
        // after the first, does not carry over into a new start.
        ASSERT_TRUE(stage->startWithContext(context));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !owner->results.empty(); }, 60));
        // Handing over is reported as cancelled, the same result an explicit cancel gives in the
        // test below, so a delegate cannot tell the two apart by the result alone.
        EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
        EXPECT_EQ(stage->isRetrying(), c.retried);
        EXPECT_EQ(clock.pendingDelayedPerforms(), 0u);
    }
    EXPECT_FALSE(context->setupDevice());
}

TEST_F(AutoEstablishPeer, OffTheHomeNetworkNothingIsLookedFor)
{
    platform::NetworkFacts::setWiFiNetworkForTesting("VQ-Setup-Steward", wsow_testing::phoneOnWiFi());
    // Starting succeeds even though no attempt is made; the stage then stays unfinished until it
    // is cancelled.
    ASSERT_TRUE(stage->startWithContext(context));
    EXPECT_TRUE(owner->results.empty());
    EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "no attempt, no time-out";
    EXPECT_FALSE(stage->hasBackgroundActivity()) << "the stage has no switched-network text";
    stage->cancel();
    // Checked without spinning the run loop, so cancel has to report its result before it returns.
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
}

// Uses no fixture, so it needs neither the daemon nor the simulator and runs where the other tests
// are skipped.
TEST(WSOWEstablishConnection, ErrorsAndTheirFailureReasons)
{
    struct Case {
        std::optional<platform::Error> error;
        std::int64_t code;
        const char* reason;
    };
    // Errors already in the stage's own domain keep their code. A URL loading error is mapped to
    // 2, so -1001, the URL time-out, is reported as "Network-connection" and not as "Timeout". An
    // error of another domain, or none, becomes 0, which shares the reason "Unknown" with 5.
    const Case cases[] {
        { platform::Error(kMPWSOWEstablishConnectionErrorDomain, 1), 1, "Timeout" },
        { platform::Error("NSURLErrorDomain", -1001), 2, "Network-connection" },
        { platform::Error(kMPWSOWEstablishConnectionErrorDomain, 3), 3, "Unsupported-device" },
        { platform::Error(kMPWSOWEstablishConnectionErrorDomain, 4), 4, "Corruped-service" },
        { platform::Error(kMPWSOWEstablishConnectionErrorDomain, 5), 5, "Unknown" },
        { platform::Error("NSPOSIXErrorDomain", 2), 0, "Unknown" },
        { std::nullopt, 0, "Unknown" },
    };
    MPWSOWAutoEstablishConnectionStageController stage;
    for (const auto& c : cases) {
        auto mapped = MPWSOWEstablishConnectionStageController::WSOWEstablishConnectionDomainErrorWithError(c.error);
        EXPECT_EQ(mapped.domain(), kMPWSOWEstablishConnectionErrorDomain);
        EXPECT_EQ(mapped.code(), c.code);
        // The reason is taken from the mapped error, not the original, so this checks the two
        // steps in the order they depend on each other.
        EXPECT_EQ(stage.GANFailReasonWithError(mapped), c.reason) << c.code;
    }
}

} // namespace wsow_auto_establish_peer_test
