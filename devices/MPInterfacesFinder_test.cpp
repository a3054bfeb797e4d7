// The interfaces finder and a device's traits against the printer
// simulator's discovery tree, and the SOAP ping against the WS-Scan
// simulator on the same address.

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/MPInterfacesFinder.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace interfaces_finder_test {

using devices_testing::FakeRawService;
using platform::testing::spinUntil;
using testsupport::PrinterSimulator;

constexpr const char* kTreePath = "/DevMgmt/DiscoveryTree.xml";

// Builds a discovery tree with one SupportedIfc entry for each type. For "tova:vqTovaCopyManifest"
// the entry has that text as its ResourceType, which the finder looks up, and
// "/Manifests/tova:vqTovaCopyManifest.xml" as its ManifestURI. An empty list gives a tree without
// entries.
std::string treeWith(std::initializer_list<const char*> manifestTypes)
{
    std::string tree = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<tova:DiscoveryTree xmlns:tova=\"http://schemas.steward.example/schemas/imaging/con/tova/2007/09/21\" "
                       "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\">\n";
    for (const char* type : manifestTypes)
        tree += std::string("<tova:SupportedIfc><dd:ManifestURI>/Manifests/") + type + ".xml</dd:ManifestURI><dd:ResourceType>" + type
            + "</dd:ResourceType></tova:SupportedIfc>\n";
    return tree + "</tova:DiscoveryTree>\n";
}

class InterfacesFinder : public testing::Test {
protected:
    // One printer simulator serves the whole suite, so what a test sets on it has to be reset
    // before the next one; SetUp does that.
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, "127.0.0.2", 0, false });
        ASSERT_TRUE(printer->start());
        // Read only after start() has succeeded; the requests then go to the simulator's port.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's directory.
        root = std::filesystem::temp_directory_path() / ("devices-finder-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        // Waits before resetting, since the test before may have left an exchange under way, as
        // the cancelled finder does with its delayed answer.
        printer->waitUntilIdle(10);
        printer->reset();
        // New for each test, so its list of requests starts empty and pings() counts this test's
        // pings alone.
        scanner = std::make_unique<testsupport::WSScanSimulator>("127.0.0.2");
    }
    void TearDown() override
    {
        scanner.reset();
        // Fetched while the scheduler it belongs to is still the default one. The wait below lets
        // the thread end before the container root is cleared and the directory removed.
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }

    // The scanner refuses the ping with a fault.
    void refusePings() const
    {
        using testsupport::WSScanSimulator;
        // Queued for a ping still to come, so call this before find().
        scanner->enqueue(WSScanSimulator::Answer::reply(
            WSScanSimulator::soapReply(WSScanSimulator::envelope(WSScanSimulator::fault("Client")))));
    }
    std::size_t pings() const { return scanner->requests().size(); }

    // Runs a finder for a service at the simulator and answers its traits.
    std::shared_ptr<MPDeviceTraits> find(const std::shared_ptr<FakeRawService>& service)
    {
        auto finder = MPInterfacesFinder::initWithService(service);
        // Keeps the finder after this method returns, so that a test can still look at its SOAP
        // provider.
        lastFinder = finder;
        EXPECT_TRUE(finder);
        std::shared_ptr<MPDeviceTraits> found;
        int calls = 0;
        finder->startWithCompletionHandler([&](MPInterfacesFinder&, const std::shared_ptr<MPDeviceTraits>& traits) {
            ++calls;
            found = traits;
        });
        // The finder is already started, so this call must be ignored. Had it replaced the first
        // handler, the failure would be reported here.
        finder->startWithCompletionHandler([&](MPInterfacesFinder&, const std::shared_ptr<MPDeviceTraits>&) { ADD_FAILURE() << "second start"; });
        EXPECT_TRUE(spinUntil([&] { return calls > 0; }, 30));
        EXPECT_EQ(calls, 1);
        // Completing does not stop the finder; cancel() does.
        EXPECT_TRUE(finder->isStarted());
        return found;
    }
    // The default model is one that passes the eSCL 2.0 check; "Example Photoline 7", used in
    // other tests, is one that does not.
    std::shared_ptr<FakeRawService> printerService(const char* model = "Example Inkdesk 1 series", bool isVirtual = false)
    {
        auto service = FakeRawService::make("Virtual_EXAMPLE0000001", "Office", { "127.0.0.2" }, isVirtual);
        service->setModel(model);
        return service;
    }

    static PrinterSimulator* printer;
    std::filesystem::path root;
    std::unique_ptr<testsupport::WSScanSimulator> scanner;
    std::shared_ptr<MPInterfacesFinder> lastFinder;
};

PrinterSimulator* InterfacesFinder::printer = nullptr;

TEST_F(InterfacesFinder, ManifestsGiveTraitsAndRESTScanSkipsThePing)
{
    // Offers a manifest for each trait the finder reads from the tree, among them the eSCL one
    // that also needs the model check.
    printer->setDocument(kTreePath, treeWith({ "tova:vqWendraManifest", "tova:vqTovaConsumableSubscriptionManifest",
                                        "tova:vqTovaScanJobManifest", "eSCL:eSclManifest", "tova:vqTovaCopyManifest" }));
    auto traits = find(printerService());
    ASSERT_TRUE(traits);
    EXPECT_TRUE(traits->isWendraSupported());
    EXPECT_TRUE(traits->isConsumableSubscriptionSupported());
    // The Wendra and consumable subscription flags are kept apart from this set, so three traits
    // remain of the five manifests. The SOAP trait is absent because the REST scan trait skipped
    // the ping.
    EXPECT_EQ(traits->traits(), (MPDeviceTraits::TraitSet { kMPRESTScanDeviceTrait, kMPESCLScanDeviceTrait, kMPBasicCopyDeviceTrait }));
    EXPECT_FALSE(traits->isInterfaceKindSupported(kMPInterfaceKindPrint));
    EXPECT_EQ(pings(), 0u);
}

TEST_F(InterfacesFinder, ModelWithoutESCL20GetsNoESCLTraitAndIsPinged)
{
    printer->setDocument(kTreePath, treeWith({ "eSCL:eSclManifest" }));
    // An answered ping would add the SOAP scan trait; with the refusal the set stays empty, which
    // shows that the eSCL manifest gave nothing.
    refusePings();
    auto traits = find(printerService("Example Photoline 7"));
    ASSERT_TRUE(traits);
    EXPECT_TRUE(traits->traits().empty());
    EXPECT_EQ(pings(), 1u);
    // Still there after the completion, since finishing does not drop the provider.
    ASSERT_TRUE(lastFinder->SOAPProvider());
    // The value of kSOAPTimeout, handed over as a parameter when the provider is made.
    EXPECT_EQ(lastFinder->SOAPProvider()->parameters()[kMPSOAPTimeoutKey].realValue(), 5.0);
    ASSERT_EQ(scanner->requests().size(), 1u);
    EXPECT_NE(scanner->requests()[0].body.find("<wscn:Ping></wscn:Ping>"), std::string::npos);
}

TEST_F(InterfacesFinder, VirtualPrinterGetsESCLWithoutModelCheckAndNoPing)
{
    printer->setDocument(kTreePath, treeWith({ "eSCL:eSclManifest" }));
    // The same model that gets no eSCL trait in the test above; only the virtual flag differs, and
    // it lifts the model check and skips the ping.
    auto traits = find(printerService("Example Photoline 7", true));
    ASSERT_TRUE(traits);
    EXPECT_EQ(traits->traits(), (MPDeviceTraits::TraitSet { kMPESCLScanDeviceTrait }));
    EXPECT_EQ(pings(), 0u);
}

TEST_F(InterfacesFinder, PrinterWithoutDataModelIsStillPinged)
{
    PrinterSimulator::Fault notFound;
    // Makes the tree request fail, which leads the finder to the SOAP step instead of ending the
    // search.
    notFound.status = 404;
    printer->setFault(kTreePath, notFound);
    auto traits = find(printerService());
    ASSERT_TRUE(traits);
    // No refusal was queued, so the scanner simulator answers the ping and the SOAP scan trait is
    // the only one.
    EXPECT_EQ(traits->traits(), (MPDeviceTraits::TraitSet { kMPSOAPScanDeviceTrait }));
    EXPECT_FALSE(traits->isWendraSupported());
    EXPECT_EQ(pings(), 1u);
}

TEST_F(InterfacesFinder, NoFinderWithoutAddresses)
{
    EXPECT_FALSE(MPInterfacesFinder::initWithService(FakeRawService::make("SN", "N", {})));
    // The finder tests for null before it reads the addresses.
    EXPECT_FALSE(MPInterfacesFinder::initWithService(nullptr));
}

TEST_F(InterfacesFinder, CancelledFinderCallsNothing)
{
    PrinterSimulator::Fault slow;
    // Holds the tree's answer back, so that the cancel below comes while the request is still
    // open.
    slow.delaySeconds = 0.5;
    printer->setFault(kTreePath, slow);
    auto finder = MPInterfacesFinder::initWithService(printerService());
    bool called = false;
    finder->startWithCompletionHandler([&](MPInterfacesFinder&, const std::shared_ptr<MPDeviceTraits>&) { called = true; });
    finder->cancel();
    EXPECT_FALSE(finder->isStarted());
    // A second finder's answer comes after any answer the first one's
    // request could still get: the printer's exchanges run one at a time.
    printer->clearFaults();
    // Also runs the run loop, which gives a late callback to the first finder the chance to show
    // up before the flag is checked.
    EXPECT_TRUE(find(printerService()));
    EXPECT_FALSE(called);
}

TEST_F(InterfacesFinder, DeviceAppliesItsRawServiceOnlyOnceCurrent)
{
    devices_testing::PrintServiceRegistration registration;
    // The REST scan manifest settles the traits from the tree alone, so no ping takes part in this
    // test.
    printer->setDocument(kTreePath, treeWith({ "tova:vqTovaScanJobManifest" }));
    auto device = MPDevice::initWithService(printerService());
    ASSERT_TRUE(device->interfacesFinder());
    ASSERT_TRUE(spinUntil([&] { return device->isDeviceTraitsUpdated(); }, 30));
    EXPECT_TRUE(device->deviceTraits()->isDeviceTraitSupported(kMPRESTScanDeviceTrait));
    // The print interface already exists once the traits are in, but it gets its printer only when
    // the device becomes current.
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier("print"));
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->printer()) << "pending until the device is current";
    device->didBecomeCurrent();
    ASSERT_TRUE(print->printer());
    // Checked after didBecomeCurrent(), which is also what applied the service to the print
    // interface.
    EXPECT_TRUE(device->serviceContainers().front()->isApplied());
}

} // namespace interfaces_finder_test
