// The application settings' e-mail printing section deciding its entries
// from the current printer and the printer's own answer (read over the
// data model from the printer simulator) whether its administrator allows
// the e-mail service.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPSettingsWendraSection.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceTraits.h"
#include "devices/MPDevicesManager.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

using namespace cloudprint_screens_testing;

namespace settings_wendra_section_test {

using testsupport::PrinterSimulator;

// Addresses starting with 127 are loopback, so the simulator is reached without leaving the
// machine.
constexpr const char* kPrinterAddress = "127.0.0.57";
constexpr const char* kWendraConfig = "/Wendra/WendraConfigDyn.xml";

// Counts reloads, which lets the test tell the reload on starting from the one the answer brings.
struct Listener : MPTableViewSectionDelegate {
    int reloads { 0 };
    void tableViewSectionNeedsReload(MPTableViewSection&) override { ++reloads; }
    bool implementsNeedsReload() const override { return true; }
};

// One simulator serves the whole suite, while the current device, the request scheduler and the
// Wi-Fi name are put back after each test.
class SettingsWendraSectionAnswer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, kPrinterAddress, 0, false });
        ASSERT_TRUE(printer->start());
        // The port is read from the simulator only once it has started, and requests are then
        // directed to it.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    // A fixed network name keeps the result independent of the network the test machine is on.
    void SetUp() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home")); }
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        // The thread is fetched before the reset, because afterwards the default scheduler no
        // longer leads to it. Waiting for it to finish keeps its work from running on into the
        // next test.
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    static PrinterSimulator* printer;
};

PrinterSimulator* SettingsWendraSectionAnswer::printer = nullptr;

TEST_F(SettingsWendraSectionAnswer, TheEntriesFollowThePrinterAndItsAdministrator)
{
    const std::string original = *printer->document(kWendraConfig);
    const std::string disabled = "<ep:EmailService>disabled</ep:EmailService>";
    // If the text were missing, find() would return npos and the replace() below would throw; this
    // stops the test with a clear failure instead.
    ASSERT_NE(original.find(disabled), std::string::npos);
    std::string enabled = original;
    enabled.replace(enabled.find(disabled), disabled.size(), "<ep:EmailService>enabled</ep:EmailService>");

    enum class Printer { None, NoEmailPrinting, NoAddress, Asked };
    // One printer situation and what the section must make of it. One reload means update() ended
    // without a decision to show rows; two means that rows or an answer followed.
    struct Case {
        const char* name;
        Printer printer;
        std::string document; // the printer's e-mail configuration
        int status; // a failing answer's status, 0 for none
        std::size_t rows;
        int reloads; // on starting, and on the answer when one is awaited
    };
    // For example, "the question fails" answers with status 500: update() clears the section
    // (reload 1), the failed answer still counts as available, so two cells are made (reload 2).
    // With the service disallowed there are also two reloads, but no rows.
    const std::vector<Case> cases {
        { "no current printer", Printer::None, original, 0, 0, 1 },
        { "no e-mail printing", Printer::NoEmailPrinting, original, 0, 0, 1 },
        { "cannot be asked: no address", Printer::NoAddress, original, 0, 2, 2 },
        { "e-mail service disallowed", Printer::Asked, original, 0, 0, 2 },
        { "e-mail service allowed", Printer::Asked, enabled, 0, 2, 2 },
        { "the question fails", Printer::Asked, original, 500, 2, 2 },
    };
    Stage stage;
    for (const Case& c : cases) {
        // Requests left over from the previous case must end before the reset, or they could be
        // counted in this case or read its document.
        printer->waitUntilIdle(10);
        printer->reset();
        printer->setDocument(kWendraConfig, c.document);
        if (c.status) {
            PrinterSimulator::Fault fault;
            fault.status = c.status;
            printer->setFault(kWendraConfig, fault);
        }
        std::shared_ptr<MPDevice> device;
        if (c.printer != Printer::None) {
            device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-SECTION");
            // The second argument is false only for NoEmailPrinting, where update() returns after
            // its first reload.
            device->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({}, c.printer != Printer::NoEmailPrinting, false));
            // NoAddress gets no address, so there is nobody to ask and the rows appear without a
            // request.
            if (c.printer == Printer::Asked)
                device->setIPAddresses({ devices_testing::address(kPrinterAddress) });
        }
        // This has to come before update(), which takes the printer from the manager.
        MPDevicesManager::defaultManager()->setCurrentDevice(device);

        auto listener = std::make_shared<Listener>();
        auto section = std::make_shared<MPSettingsWendraSection>();
        section->setDelegate(listener);
        section->update();
        // The last reload is the answer's, where one is awaited.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->reloads >= c.reloads; }, 30)) << c.name;
        // The wait ends as soon as the count is reached; the exact comparison also catches a
        // reload too many that has come in by then.
        EXPECT_EQ(listener->reloads, c.reloads) << c.name;
        EXPECT_EQ(section->cells().size(), c.rows) << c.name;
        // Shows that the answer really came from the simulator. More than one request is accepted.
        if (c.printer == Printer::Asked)
            EXPECT_GE(printer->requestCount(kWendraConfig), 1u) << c.name;
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    }
}

} // namespace settings_wendra_section_test
