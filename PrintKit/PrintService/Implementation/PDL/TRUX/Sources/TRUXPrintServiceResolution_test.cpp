// The raster print service's data-model steps of resolution against the
// printer simulator: the product configuration, the e-mail print
// configuration (and its older form when the first fails), and the media
// sizes on a model that checks media mismatches.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"
#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace trux_print_service_resolution_test {

using testsupport::PrinterSimulator;

// The three documents in the order the service asks for them. Each path does double duty below: it
// names the document that gets a fault and the one whose requests are counted.
constexpr const char* kProductConfig = "/DevMgmt/ProductConfigDyn.xml";
constexpr const char* kEmailConfig = "/Wendra/WendraConfigDyn.xml";
constexpr const char* kMediaCap = "/DevMgmt/MediaCap.xml";

// The demo printer at the simulator's address, named as a model of the
// model table that checks media mismatches.
class SimulatedDemoRawService : public MPTCPIPRawService {
public:
    // The host must be the one the simulator is started on in SetUpTestSuite(). The 9100 is the
    // raw printing port; data-model requests go to the HTTP port set there instead.
    SimulatedDemoRawService()
        : MPTCPIPRawService({ MPIPAddress::addressWithString(std::string_view("127.0.0.2"), 9100u) })
    {
    }
    // This name differs from the one in the simulator's product configuration, so
    // makeAndModelName() shows whether that document was read.
    std::optional<std::string> name() const override { return std::string("Example Inkdesk 200 series"); }
    std::optional<std::string> makeAndModelName() const override { return std::string("Example Inkdesk 200 series"); }
    bool isVirtual() const override { return true; }
};

// Counts both outcomes, so a wait on the sum ends on failure as well as on success.
class ResolveCount : public MPServiceDelegate {
public:
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
    int resolved { 0 };
    int failed { 0 };
};

class PrintServiceResolution : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One simulator serves the whole suite. Its port is read only after start() and handed to
        // the request processor, which sends the data-model requests there.
        printer = new PrinterSimulator({ {}, "127.0.0.2", 0, false });
        ASSERT_TRUE(printer->start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    void SetUp() override
    {
        // The process ID keeps runs going on at the same time out of each other's directory.
        root = std::filesystem::temp_directory_path() / ("trux-resolution-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        TRUXPrintJob::setStatusObserverProvider([](const std::shared_ptr<MPRawService>&) { return nullptr; });
        // Requests still under way must end before the reset, or they would be counted in the next
        // test.
        printer->waitUntilIdle(10);
        printer->reset();
    }
    void TearDown() override
    {
        // Comes first so that the scheduler's thread has ended before the container root is unset
        // and its directory removed.
        freshScheduler();
        TRUXPrintJob::setStatusObserverProvider(nullptr);
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }

    // A new scheduler: no copies of earlier answers.
    void freshScheduler()
    {
        // The service goes before the scheduler it uses. The thread is fetched before the reset,
        // because afterwards the default scheduler is no longer the one to wait for.
        service.reset();
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
    }

    void resolve()
    {
        service = TRUXPrintService::initWithRawService(std::make_shared<SimulatedDemoRawService>());
        ASSERT_TRUE(service);
        auto count = std::make_shared<ResolveCount>();
        service->addDelegate(count);
        service->resolve();
        // Spins the run loop instead of blocking, since the service does its work on this thread.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return count->resolved + count->failed > 0; }, 60));
        // Holds in the missing-document cases too: a failed data-model step cuts resolution short
        // but still reports success.
        EXPECT_EQ(count->resolved, 1) << "the demo device ID selects a print context";
        EXPECT_FALSE(service->isResolving());
    }

    static PrinterSimulator* printer;
    std::filesystem::path root;
    std::shared_ptr<TRUXPrintService> service;
};

PrinterSimulator* PrintServiceResolution::printer = nullptr;

TEST_F(PrintServiceResolution, ReadsTheProductConfigurationTheEmailPrintIDAndTheMediaSizes)
{
    resolve();
    EXPECT_EQ(service->makeAndModelName(), "Steward Demo Printer 100 series");
    EXPECT_TRUE(service->WendraCapable());
    EXPECT_EQ(service->WendraerID(), "sim0000001@print.example.com");
    ASSERT_TRUE(service->supportedMediaSizeNames());
    // The comparison is of vectors, so the order of the sizes counts as well.
    EXPECT_EQ(*service->supportedMediaSizeNames(),
        (std::vector<std::string> { "na_letter_8.5x11in", "iso_a4_210x297mm", "na_index-4x6_4x6in" }));
    EXPECT_EQ(printer->requestCount(kProductConfig), 1u);
    EXPECT_EQ(printer->requestCount(kMediaCap), 1u);
}

// What a printer that lacks one document leaves the service with: each
// failure but the e-mail print one's ends resolution there.
TEST_F(PrintServiceResolution, AMissingDocumentEndsResolutionAtItsStep)
{
    // A row names the document answered with 404 and what the service should hold afterwards.
    struct Case {
        const char* missing;
        const char* model;
        bool emailCapable;
        bool mediaSizes;
    };
    const Case cases[] = {
        { kProductConfig, "Example Inkdesk 200 series", false, false },
        { kEmailConfig, "Steward Demo Printer 100 series", false, false },
        { kMediaCap, "Steward Demo Printer 100 series", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Without a new scheduler, an answer kept from the previous pass could stand in for a
        // request, and neither the fault nor the count of 1 would show.
        freshScheduler();
        printer->waitUntilIdle(10);
        printer->reset();
        PrinterSimulator::Fault notFound;
        notFound.status = 404;
        // Set after reset(), which also has to clear the previous row's fault: the second row
        // needs the product configuration that the first one withheld.
        printer->setFault(c.missing, notFound);
        resolve();
        EXPECT_EQ(service->makeAndModelName(), c.model);
        EXPECT_EQ(service->WendraCapable(), c.emailCapable);
        EXPECT_EQ(service->WendraerID().has_value(), c.emailCapable);
        EXPECT_EQ(service->supportedMediaSizeNames().has_value(), c.mediaSizes);
        // Compares pointers, not text, which works because the rows hold these same constants.
        // Only the last row gets as far as asking for the media sizes; in the first two,
        // resolution has ended before that step.
        EXPECT_EQ(printer->requestCount(kMediaCap), c.missing == kMediaCap ? 1u : 0u);
        EXPECT_EQ(printer->requestCount(kProductConfig), 1u);
    }
}

} // namespace trux_print_service_resolution_test
