// The printer's e-mail printing configuration: the beacon rules as a table
// (capability once a state was saved, the laser line, the model table's
// "BeaconFeatureUnsupported"), the address a live service gives over the
// saved one, and the archive and state key the printer keeps it under.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Printer/GBPrinterWendraConfig.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace gb_printer_wendra_config_test {

// A raw service that needs no network: serial number and name are fixed when it is made, and
// resolve does nothing. The name is what the model lookup sees, so a test picks a model table
// entry by choosing it.
class WendraRaw : public MPRawService {
    PLATFORM_CLASS(WendraRaw, MPRawService)
public:
    WendraRaw() = default;
    WendraRaw(std::string serial, std::string name) : m_serial(std::move(serial)), m_name(std::move(name)) { }
    std::optional<std::string> serialNumber() const override { return m_serial; }
    std::optional<std::string> name() const override { return m_name; }
    void resolve() override { }
    bool getInputStream(std::shared_ptr<platform::InputStream>*, std::shared_ptr<platform::OutputStream>*) override { return false; }

private:
    std::string m_serial;
    std::string m_name;
};

class WendraPrintService : public GBPrintService {
    PLATFORM_CLASS(WendraPrintService, GBPrintService)
public:
    static std::shared_ptr<WendraPrintService> make(std::string modelName, int type, bool capable,
        std::optional<std::string> email = std::nullopt)
    {
        // All services made here share the serial number "SN-W", so a local one (type 1) and a
        // cloud one (type 2) can be joined in one printer. The three fields are set afterwards
        // because initWithRawService is given only the raw service.
        auto service = initWithRawService<WendraPrintService>(std::make_shared<WendraRaw>("SN-W", std::move(modelName)));
        service->m_type = type;
        service->m_capable = capable;
        service->m_email = std::move(email);
        return service;
    }
    int type() const override { return m_type; }
    bool WendraCapable() const override { return m_capable; }
    std::optional<std::string> email() const override { return m_email; }
    int m_type { 1 };
    bool m_capable { false };
    std::optional<std::string> m_email;
};

PLATFORM_DEFINE_CLASS(WendraRaw);
PLATFORM_DEFINE_CLASS(WendraPrintService);

// Keeps the change lists in the order they arrive, so a test can check both how many reports came
// and what each held.
class Changes : public GBPrinterDelegate {
public:
    void printerAttributesDidChange(GBPrinter&, const platform::Value& changes) override { lists.push_back(changes); }
    std::vector<platform::Value> lists;
};

// Each row goes through the three rules in order, and the first denial decides. "Example Photoline
// 3" with a capable service and a saved state passes the capability and laser rules and is denied
// by the model table; without a saved state the capability rule is skipped, yet the table still
// denies it.
TEST(PrinterWendraConfig, BeaconRules)
{
    struct Case {
        const char* model;
        bool capableService;
        // The printer saved a state (as it does when it is made), or the
        // configuration is fresh.
        bool saved;
        bool beacon;
    };
    const Case cases[] = {
        { "Example Inkdesk 200 series", false, true, false }, // no e-mail capable service
        { "Example Inkdesk 200 series", false, false, true }, // capability not tested before a save
        { "Example Inkdesk 200 series", true, true, true },
        { "Example Photoline 3", true, true, false }, // the model table says unsupported
        { "Example Photoline 3", false, false, false },
        { "Example Rowlite 7", true, true, false }, // the laser line
        { "Example Rowlite 7", true, false, false },
        { "A printer no entry matches", true, true, true }, // no model information
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.saved ? ", saved" : ", fresh") + (c.capableService ? ", capable" : ""));
        auto printer = GBPrinter::initWithPrintService(WendraPrintService::make(c.model, 1, c.capableService));
        ASSERT_TRUE(printer);
        std::shared_ptr<GBPrinterWendraConfigImplementation> config = printer->WendraConfig();
        // A configuration made by hand gets its printer and model but no saved state, which is
        // what turns the capability rule off. It holds the printer weakly, so the local variable
        // must keep the printer alive until the checks are done.
        if (!c.saved) {
            config = std::make_shared<GBPrinterWendraConfigImplementation>();
            config->setPrinter(printer);
        }
        EXPECT_TRUE(config->shouldCheckCapabilityForBeaconing());
        EXPECT_EQ(config->isBeaconFeatureSupported(), c.beacon);
    }
}

TEST(PrinterWendraConfig, ACloudServiceMakesThePrinterEnabledAndGivesItsAddress)
{
    auto local = WendraPrintService::make("Example Inkdesk 200 series", 1, true);
    auto printer = GBPrinter::initWithPrintService(local);
    auto changes = std::make_shared<Changes>();
    // Added only after the printer was made, so what the printer saved at its making is not in the
    // lists and the count further down starts from zero.
    printer->addDelegate(changes);
    const auto& config = printer->WendraConfig();
    EXPECT_TRUE(config->isWendraCapable());
    EXPECT_FALSE(config->isWendraEnabled());
    EXPECT_FALSE(config->email());

    // The cloud service says it is not capable, which shows that being enabled follows from the
    // type alone.
    ASSERT_TRUE(printer->addPrintService(WendraPrintService::make("Example Inkdesk 200 series", 2, false, "desk@print.example.com")));
    EXPECT_TRUE(config->isWendraEnabled());
    EXPECT_EQ(config->email(), "desk@print.example.com");
    // One added service gives one report, with the old and the new value under the key. The old
    // one is null because no address was known before.
    ASSERT_EQ(changes->lists.size(), 1u);
    EXPECT_EQ(changes->lists[0]["WendraConfig.email"]["new"], platform::Value("desk@print.example.com"));
    EXPECT_TRUE(changes->lists[0]["WendraConfig.email"]["old"].isNull());
    // The address is kept twice, as "email" in the configuration's own state and as
    // "WendraConfig.email" in the printer's; a change to the saving must keep both in step.
    EXPECT_EQ(config->savedStateForKey("email"), platform::Value("desk@print.example.com"));
    EXPECT_EQ(printer->savedState()["WendraConfig.email"], platform::Value("desk@print.example.com"));
}

TEST(PrinterWendraConfig, TheSavedAddressOutlivesTheServiceAndTheArchive)
{
    auto local = WendraPrintService::make("Example Inkdesk 200 series", 1, true);
    auto cloud = WendraPrintService::make("Example Inkdesk 200 series", 2, false, "desk@print.example.com");
    auto printer = GBPrinter::initWithPrintService(local);
    ASSERT_TRUE(printer->addPrintService(cloud));
    ASSERT_TRUE(printer->removzAdadeService(cloud));
    // With the cloud service gone only the local one is left, which has no address, so the answer
    // falls through to the saved state. Being enabled has no such fallback and drops to false.
    EXPECT_EQ(printer->WendraConfig()->email(), "desk@print.example.com") << "the saved address stands in";
    EXPECT_FALSE(printer->WendraConfig()->isWendraEnabled());

    auto data = platform::KeyedArchiver::archivedDataWithRootObject(printer);
    ASSERT_TRUE(data) << data.error();
    auto restored = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBPrinter>(*data);
    ASSERT_TRUE(restored) << restored.error();
    ASSERT_TRUE(*restored);
    // The restored printer comes back without services, so the address can only come from the
    // archived state.
    const auto& config = (*restored)->WendraConfig();
    EXPECT_EQ(config->printer(), *restored) << "the printer is its configuration's printer again";
    EXPECT_EQ(config->email(), "desk@print.example.com");
    EXPECT_EQ(config->savedStateForKey("shouldCheckCapabilityForBeaconing"), platform::Value(true));

    // A live address wins over the saved one.
    auto other = WendraPrintService::make("Example Inkdesk 200 series", 2, false, "new@print.example.com");
    auto printerAgain = GBPrinter::initWithPrintService(local);
    ASSERT_TRUE(printerAgain->addPrintService(other));
    EXPECT_EQ(printerAgain->WendraConfig()->email(), "new@print.example.com");
}

TEST(PrinterWendraConfig, AFreshConfigurationHasNoSavedStateAndArchivesAlone)
{
    auto config = std::make_shared<GBPrinterWendraConfigImplementation>();
    EXPECT_TRUE(config->savedState().isNull());
    EXPECT_FALSE(config->email());
    EXPECT_TRUE(config->savedStateForKey("email").isNull());
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(config);
    ASSERT_TRUE(data) << data.error();
    auto restored = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBPrinterWendraConfigImplementation>(*data);
    ASSERT_TRUE(restored && *restored);
    EXPECT_FALSE((*restored)->printer());
    EXPECT_TRUE((*restored)->isBeaconFeatureSupported()) << "no printer, no model: nothing denies it";
}

} // namespace gb_printer_wendra_config_test
