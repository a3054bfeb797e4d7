// The WS-Scan scan service: its place in the scan service catalogue, the
// capabilities it answers from the scanner configuration, its default
// settings and its resolution against the WS-Scan simulator.

#include "scanning/wsscan/MPSOAPScanService.h"

#include <gtest/gtest.h>

#include "devices/MPDeviceTraits.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanResolution.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/wsscan/WSScanTestKit.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

namespace soap_scan_service_test {

using testsupport::WSScanSimulator;
using wsscan_testing::ScannerSpec;

// Records each outcome as text in order of arrival, and keeps a failure with an error apart from
// one without, since the service is expected to report the latter.
class ResolveListener : public MPServiceDelegate {
public:
    void serviceDidResolveAttributes(MPService&) override { outcomes.push_back("resolved"); }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>& error) override
    {
        outcomes.push_back(error ? "failed with an error" : "not resolved");
    }
    std::vector<std::string> outcomes;
};

// Runs one resolution to its end and returns the first outcome as text, or "no outcome" if the
// wait runs out.
std::string resolveOnce(const std::shared_ptr<MPSOAPScanService>& service)
{
    auto listener = std::make_shared<ResolveListener>();
    // Added before resolve(), because a service without an address reports its outcome inside that
    // call.
    service->addDelegate(listener);
    service->resolve();
    // The answers arrive through the run loop, so the loop has to be spun here; a blocking wait
    // would keep them from being delivered.
    bool ended = platform::testing::spinUntil([&] { return !listener->outcomes.empty(); }, 60);
    service->removeDelegate(listener.get());
    // Holds as soon as an outcome is in, because the service clears its flag before it tells the
    // delegates.
    EXPECT_FALSE(service->isResolving());
    return ended ? listener->outcomes.front() : "no outcome";
}

// Serves for sizes and optical resolutions alike; the unit depends on the field the result is put
// in.
std::shared_ptr<MPSOAPScanDimensions> dimensions(double width, double height)
{
    auto result = std::make_shared<MPSOAPScanDimensions>();
    result->width = width;
    result->height = height;
    return result;
}

// A configuration built directly: glass with the colours and optical
// resolution, no feeder.
std::shared_ptr<MPSOAPScanScannerConfiguration> glassOnly(std::vector<std::string> colors, double opticalWidth, double opticalHeight)
{
    // ADFInfo and deviceSettings stay null, so feeder queries find nothing and a test that needs a
    // file format must add the settings itself.
    auto configuration = std::make_shared<MPSOAPScanScannerConfiguration>();
    configuration->platenInfo = std::make_shared<MPSOAPScanPlatenInfo>();
    configuration->platenInfo->supportedColorList = std::make_shared<MPSOAPScanSupportedColorList>();
    configuration->platenInfo->supportedColorList->colors = std::move(colors);
    // In thousandths of an inch, which the service answers as 2550 x 3507.
    configuration->platenInfo->platenMaximumSize = dimensions(8500, 11690);
    configuration->platenInfo->platenOpticalResolution = dimensions(opticalWidth, opticalHeight);
    // Without this flag inputSources() would leave out the glass even though platenInfo is
    // present.
    configuration->platenInfo->flatbedSupported = true;
    return configuration;
}

// Unwraps the shared entries so that lists compare by value and not by pointer. An absent list
// becomes an empty vector.
std::vector<platform::Size> resolutionsOf(const std::optional<MPScanService::ResolutionList>& list)
{
    std::vector<platform::Size> sizes;
    for (const auto& entry : list.value_or(MPScanService::ResolutionList {}))
        sizes.push_back(entry->resolution());
    return sizes;
}

// Checks which services the catalogue makes for each combination of traits, and in which order.
TEST(SOAPScanService, TheCatalogueGivesAWSScanDeviceAServiceOfPriority90AndPrefersESCL)
{
    // One raw service serves all the cases, so the traits alone account for the differences.
    auto raw = devices_testing::FakeRawService::make("SN-1", "printer", { "127.0.0.1" });
    struct Case {
        std::vector<const char*> traits;
        std::vector<unsigned> priorities;
        bool hasSOAP;
    } cases[] = {
        { { kMPSOAPScanDeviceTrait }, { 90 }, true },
        { { kMPESCLScanDeviceTrait, kMPSOAPScanDeviceTrait }, { 100, 90 }, true },
        { { kMPESCLScanDeviceTrait }, { 100 }, false },
        { {}, {}, false },
    };
    for (const auto& c : cases) {
        MPMutableDeviceTraits traits;
        for (const char* trait : c.traits)
            traits.addDeviceTrait(trait);
        auto services = MPScanService::servicesForRawService(raw, &traits);
        // Compared as a vector, so the order counts too: with both traits the expected result is
        // 100 and then 90.
        std::vector<unsigned> priorities;
        bool hasSOAP = false;
        for (const auto& service : services) {
            priorities.push_back(service->priority());
            // Once a WS-Scan service is found the flag stays true, whatever follows it in the
            // list.
            hasSOAP = hasSOAP || std::dynamic_pointer_cast<MPSOAPScanService>(service) != nullptr;
        }
        EXPECT_EQ(priorities, c.priorities) << c.traits.size();
        EXPECT_EQ(hasSOAP, c.hasSOAP) << c.traits.size();
        // Two traits occur in just one case, the one offering both eSCL and WS-Scan.
        if (!services.empty() && c.traits.size() == 2) {
            EXPECT_TRUE(std::dynamic_pointer_cast<MPTOVAUScanService>(services.front())) << "eSCL comes first";
        }
    }
}

// Resolves against a simulated scanner and then checks the answers derived from its elements.
TEST(SOAPScanService, SizesAndModesComeFromTheScannersElementsInThreeHundredthsOfAnInch)
{
    WSScanSimulator scanner;
    // The reply must be queued before the resolution starts, or the simulator would have nothing
    // prepared for the request.
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(ScannerSpec {})));
    auto service = wsscan_testing::serviceOn(scanner.address());
    // An assertion and not an expectation, since the checks below mean nothing without a
    // configuration.
    ASSERT_EQ(resolveOnce(service), "resolved");
    ASSERT_TRUE(service->scannerConfiguration());
    EXPECT_EQ(wsscan_testing::requestNames(scanner).front(), "GetScannerElements");

    EXPECT_EQ(service->maxSize(), (platform::Size { 2550, 3507 }));
    EXPECT_EQ(service->minSize(), (platform::Size { 90, 90 }));
    // A height of 4200 corresponds to 14000 thousandths of an inch: 14000 x 0.3 = 4200. The width
    // of 8500 gives 2550, as on the glass.
    EXPECT_EQ(service->maxSizeForInputSource("Adf", false), (platform::Size { 2550, 4200 }));
    // Passes true for duplex to show that the flag is accepted; the service does not use it.
    EXPECT_EQ(service->minSizeForInputSource("Adf", true), (platform::Size { 900, 900 }));
    EXPECT_EQ(service->inputSources(), (MPScanService::StringList { "Platen", "Adf" }));
    auto modes = service->supportedColorModes().value_or(MPScanService::StringList {});
    // Sorted because the modes follow the order of the scanner's own list, which this test does
    // not mean to fix.
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(modes, (MPScanService::StringList { "Color", "Gray" }));
    EXPECT_EQ(service->minResolution(), (platform::Size { 75, 75 }));
    // The feeder's optical resolution of 300 closes the list and appears once, because the table
    // contributes only values below it.
    EXPECT_EQ(resolutionsOf(service->supportedResolutionsForInputSource("Adf", false)),
        (std::vector<platform::Size> { { 75, 75 }, { 100, 100 }, { 200, 200 }, { 300, 300 } }));
    EXPECT_FALSE(service->isAutoCropSupported());
    EXPECT_FALSE(service->isBackgroundNoiseRemovalSupported());
    EXPECT_TRUE(service->attemptPersistentConnection());
    EXPECT_EQ(MPSOAPScanService::convertSize({ 8500, 11690 }, 1000, 300), (platform::Size { 2550, 3507 }));
}

// Covers two levels of missing data: first no configuration at all, then a configuration that has
// glass but no feeder.
TEST(SOAPScanService, AFeederQueryWithoutFeederInformationAnswersNothing)
{
    auto service = wsscan_testing::serviceOn("127.0.0.1");
    EXPECT_EQ(service->inputSources(), MPScanService::StringList {});
    // The lowest resolution is offered even before anything is known about the scanner.
    EXPECT_EQ(resolutionsOf(service->supportedResolutions()), (std::vector<platform::Size> { { 75, 75 } }));
    service->setScannerConfiguration(glassOnly({ "RGB24" }, 600, 600));
    EXPECT_EQ(service->maxSizeForInputSource("Adf", false), (platform::Size {}));
    EXPECT_EQ(service->minSizeForInputSource("Adf", false), (platform::Size {}));
    // The glass's 600 must not leak into the feeder's answer, so only the lowest resolution
    // remains.
    EXPECT_EQ(resolutionsOf(service->supportedResolutionsForInputSource("Adf", false)), (std::vector<platform::Size> { { 75, 75 } }));
    EXPECT_EQ(service->inputSources(), (MPScanService::StringList { "Platen" }));
}

// Checks the end of the list and the default resolution picked from it, for optical values at,
// between and outside the useful range.
TEST(SOAPScanService, TheResolutionListEndsWithTheOpticalResolution)
{
    // In the 300 x 600 case the table's 300 is not below the width of 300, so the list steps from
    // 200 to the optical entry. A width of -600 or 0 fails the comparison with 75, and the list
    // stops at its first entry.
    struct Case {
        double width, height;
        std::vector<platform::Size> expected;
        platform::Size defaultResolution;
    } cases[] = {
        { 1200, 1200, { { 75, 75 }, { 100, 100 }, { 200, 200 }, { 300, 300 }, { 600, 600 }, { 1200, 1200 } }, { 300, 300 } },
        { 600, 600, { { 75, 75 }, { 100, 100 }, { 200, 200 }, { 300, 300 }, { 600, 600 } }, { 300, 300 } },
        { 300, 600, { { 75, 75 }, { 100, 100 }, { 200, 200 }, { 300, 600 } }, { 300, 600 } },
        // Hostile answers: nothing but the lowest resolution.
        { -600, 600, { { 75, 75 } }, { 75, 75 } },
        { 0, 0, { { 75, 75 } }, { 75, 75 } },
    };
    for (const auto& c : cases) {
        auto service = wsscan_testing::serviceOn("127.0.0.1");
        service->setScannerConfiguration(glassOnly({ "RGB24" }, c.width, c.height));
        EXPECT_EQ(resolutionsOf(service->supportedResolutions()), c.expected) << c.width << " x " << c.height;
        // The default is 300 wherever the list holds 300 x 300, and the 300 x 600 entry where that
        // takes its place. With a single entry it is 75.
        auto chosen = service->defaultScanResolution();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->resolution(), c.defaultResolution) << c.width << " x " << c.height;
    }
}

// Checks that colour space and quality follow the scanner's colours and optical resolution, while
// format, area, start point and source stay the same across the cases.
TEST(SOAPScanService, DefaultSettingsFollowTheScanner)
{
    // The last case lists no colours, so the colour space stays unset, and its optical 75 equals
    // the minimum resolution, so the quality is Draft. At 600 and 1200 the default lies above the
    // minimum, which gives Normal.
    struct Case {
        std::vector<std::string> colors;
        double optical;
        std::optional<std::string> colorSpace;
        const char* quality;
    } cases[] = {
        { { "RGB24", "GrayScale8" }, 600, "Color", "Normal" },
        { { "RGB48" }, 600, "Color", "Normal" },
        { { "BlackandWhite1" }, 1200, "Gray", "Normal" },
        { {}, 75, std::nullopt, "Draft" },
    };
    for (const auto& c : cases) {
        auto service = wsscan_testing::serviceOn("127.0.0.1");
        auto configuration = glassOnly(c.colors, c.optical, c.optical);
        // The service looks for "jfif" through deviceSettings and its format list, so both objects
        // have to exist for the file format to be set.
        configuration->deviceSettings = std::make_shared<MPSOAPScanDeviceSettings>();
        configuration->deviceSettings->supportedFormatList = std::make_shared<MPSOAPScanSupportedFormatList>();
        configuration->deviceSettings->supportedFormatList->formats = std::vector<std::string> { "jfif" };
        service->setScannerConfiguration(configuration);
        MPScanInfo info;
        // The settings come back as a plain attribute value; placing them in a scan info lets the
        // checks use its typed getters.
        info.mutableAttributes() = service->defaultSettings();
        EXPECT_EQ(info.colorSpace(), c.colorSpace) << c.optical;
        EXPECT_EQ(info.quality(), c.quality) << c.optical;
        EXPECT_EQ(info.fileFormat(), "jfif");
        EXPECT_EQ(info.scannedAreaSize(), (platform::Size { 2550, 3507 }));
        EXPECT_EQ(info.startPoint(), (platform::Point { 0, 0 }));
        EXPECT_EQ(info.inputSourceType(), "Platen");
    }
}

// Covers scanners that fail in different ways and a service that has no address to ask. All must
// end in the same outcome.
TEST(SOAPScanService, AScannerThatDoesNotAnswerWellLeavesTheServiceUnresolvedWithoutAnError)
{
    struct Case {
        const char* name;
        // Empty stands for the refused connection: no reply is queued and the service is pointed
        // at a refusing address.
        std::optional<WSScanSimulator::Answer> answer;
    } cases[] = {
        { "a fault", WSScanSimulator::Answer::reply(wsscan_testing::faultReply()) },
        { "a closed connection", WSScanSimulator::Answer::close() },
        { "another element", WSScanSimulator::Answer::reply(WSScanSimulator::soapReply(WSScanSimulator::envelope("<wscn:Other/>"))) },
        { "a refused connection", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WSScanSimulator scanner;
        if (c.answer)
            scanner.enqueue(*c.answer);
        auto service = wsscan_testing::serviceOn(c.answer ? scanner.address() : WSScanSimulator::refusingAddress());
        // The text differs from "failed with an error", so this also checks that the service
        // passes no error to its delegates.
        EXPECT_EQ(resolveOnce(service), "not resolved");
        EXPECT_FALSE(service->scannerConfiguration());
    }
    // With an empty address list resolve() reports at once, without sending a request.
    auto addressless = MPServiceBase::initWithRawService<MPSOAPScanService>(devices_testing::FakeRawService::make(std::nullopt, "none", {}));
    EXPECT_EQ(resolveOnce(addressless), "not resolved");
}

// Feeds odd element trees through a full resolution and then asks the capability questions, which
// must still return.
TEST(SOAPScanService, HostileElementsNeverBreakTheService)
{
    using testsupport::WSScanSimulator;
    auto reply = [](const std::string& body) { return WSScanSimulator::soapReply(WSScanSimulator::envelope(body)); };
    // The outcome depends on whether a configuration object was parsed, not on its content. An
    // empty configuration or one with absurd sizes therefore resolves, while a status alone or a
    // cut reply does not.
    struct Case {
        const char* name;
        std::string reply;
        const char* outcome;
    } cases[] = {
        { "a status without a configuration", reply("<wscn:ScanElements><wscn:ScannerStatus><wscn:ScannerState>Idle</wscn:ScannerState>"
                                                    "</wscn:ScannerStatus></wscn:ScanElements>"),
            "not resolved" },
        { "negative and huge sizes", reply("<wscn:ScanElements><wscn:ScannerConfiguration><wscn:Platen>"
                                           "<wscn:PlatenMaximumSize><wscn:Width>-8500</wscn:Width><wscn:Height>1e308</wscn:Height></wscn:PlatenMaximumSize>"
                                           "<wscn:PlatenOpticalResolution><wscn:Width>1e308</wscn:Width><wscn:Height>-1</wscn:Height>"
                                           "</wscn:PlatenOpticalResolution></wscn:Platen></wscn:ScannerConfiguration></wscn:ScanElements>"),
            "resolved" },
        { "an empty configuration", reply("<wscn:ScanElements><wscn:ScannerConfiguration/></wscn:ScanElements>"), "resolved" },
        { "a cut reply", reply("<wscn:ScanElements><wscn:ScannerConfiguration>").substr(0, 200), "not resolved" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WSScanSimulator scanner;
        scanner.enqueue(WSScanSimulator::Answer::reply(c.reply));
        auto service = wsscan_testing::serviceOn(scanner.address());
        // In the case with extreme sizes the optical height of -1 is not above 0, so the
        // resolution list checked next holds just the lowest entry.
        EXPECT_EQ(resolveOnce(service), c.outcome);
        // Every question still has an answer.
        EXPECT_FALSE(resolutionsOf(service->supportedResolutions()).empty());
        (void)service->maxSize();
        (void)service->defaultSettings();
        (void)service->supportedColorModes();
    }
}

// Shows that the product configuration is kept between resolutions, while the scanner's elements
// are fetched anew each time.
TEST(SOAPScanService, TheSerialNumberComesFromTheDataModelOnceAndASecondResolutionAsksOnlyTheScanner)
{
    testsupport::PrinterSimulator printer({ {}, "127.0.0.1", 0, false });
    ASSERT_TRUE(printer.start());
    // Data model requests must go to the port on which the simulated printer listens, so the port
    // is changed before the service resolves.
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    // Uses the printer's address because the service has one address for both protocols.
    WSScanSimulator scanner(printer.address());
    // One reply for each of the two resolutions, since resolve() drops the scanner configuration
    // and asks again.
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(ScannerSpec {})));
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(ScannerSpec {})));
    auto service = wsscan_testing::serviceOn(printer.address());
    ASSERT_EQ(resolveOnce(service), "resolved");
    EXPECT_EQ(service->serialNumber(), "Virtual_EXAMPLE0000001");
    // Kept for comparison after the second resolution, when the count must not have grown.
    std::size_t asked = printer.requestCount("/DevMgmt/ProductConfigDyn.xml");
    EXPECT_EQ(asked, 1u);
    ASSERT_EQ(resolveOnce(service), "resolved");
    EXPECT_EQ(printer.requestCount("/DevMgmt/ProductConfigDyn.xml"), asked);
    EXPECT_EQ(scanner.requests().size(), 2u);
    // The port is set through a static method and so outlives this test; 80 is put back for the
    // tests that follow.
    MPTOVARequestProcessor::setHTTPPortForTesting(80);
}

// The product configuration is optional: when it cannot be had, the scanner's configuration alone
// must still make the resolution succeed.
TEST(SOAPScanService, APrinterWithoutTheDataModelResolvesWithoutASerialNumber)
{
    WSScanSimulator scanner;
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(ScannerSpec {})));
    // A port next to the simulator's own, so that the data model request does not reach the
    // simulated scanner.
    MPTOVARequestProcessor::setHTTPPortForTesting(WSScanSimulator::kPort + 1);
    auto service = wsscan_testing::serviceOn(scanner.address());
    EXPECT_EQ(resolveOnce(service), "resolved");
    // Neither the base class nor a product configuration supplies a number here, so the result is
    // empty.
    EXPECT_EQ(service->serialNumber(), std::nullopt);
    MPTOVARequestProcessor::setHTTPPortForTesting(80);
}

} // namespace soap_scan_service_test
