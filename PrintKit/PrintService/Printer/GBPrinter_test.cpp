// The printer's service set and current service.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace gb_printer_test {

class StubRaw : public MPRawService {
    PLATFORM_CLASS(StubRaw, MPRawService)
public:
    StubRaw() = default;
    StubRaw(std::optional<std::string> serial, std::string name) : m_serial(std::move(serial)), m_name(std::move(name)) { }
    std::optional<std::string> serialNumber() const override { return m_serial; }
    std::optional<std::string> name() const override { return m_name; }
    void resolve() override { }
    bool getInputStream(std::shared_ptr<platform::InputStream>*, std::shared_ptr<platform::OutputStream>*) override { return false; }
    // Two stubs made apart count as the same raw service when serial number and name agree; one of
    // another class is never equal. The type is not compared, since it belongs to the print
    // service: "Office" of type 1 and "Office" of type 2, both without a serial number, have equal
    // raw services.
    bool isEqual(const MPService& other) const override
    {
        auto* raw = dynamic_cast<const StubRaw*>(&other);
        return raw && raw->m_serial == m_serial && raw->m_name == m_name;
    }

private:
    std::optional<std::string> m_serial;
    std::string m_name;
};

// Papers and settings stay empty optionals until a test fills them, which plays a service that has
// not resolved yet. Nothing announces such a write; the test has to call
// serviceDidResolveAttributes itself.
class StubPrintService : public GBPrintService {
    PLATFORM_CLASS(StubPrintService, GBPrintService)
public:
    static std::shared_ptr<StubPrintService> make(std::optional<std::string> serial, std::string name, int type, bool available = true)
    {
        auto service = initWithRawService<StubPrintService>(std::make_shared<StubRaw>(std::move(serial), std::move(name)));
        service->m_type = type;
        service->m_available = available;
        return service;
    }
    int type() const override { return m_type; }
    bool isAvailable() const override { return m_available; }
    std::optional<PaperList> availablePapers() override { return m_papers; }
    std::optional<std::vector<std::string>> namesOfChangeableSettings() const override { return m_settings; }
    int m_type { 1 };
    bool m_available { true };
    std::optional<PaperList> m_papers;
    std::optional<std::vector<std::string>> m_settings;
};

class AvailabilityRecorder : public GBPrinterDelegate {
public:
    void printerDidBecomeAvailable(GBPrinter&, bool available) override { events.push_back(available); }
    void printerAttributesDidChange(GBPrinter&, const platform::Value&) override { ++attributeChanges; }
    std::vector<bool> events;
    int attributeChanges { 0 };
};

// The serial number decides whether a service belongs to the printer, the type whether there is
// room for it. "SN1" of type 1 is refused while another type 1 is held, even under another name;
// "SN1" of type 2 is taken; "SN2" of type 2 is refused for its number, so one cloud service
// remains.
TEST(Printer, OneLocalServicePerSerialNumberAndCloudNotCurrentWhileLocalIsAvailable)
{
    auto local = StubPrintService::make("SN1", "Office", 1);
    auto printer = GBPrinter::initWithPrintService(local);
    ASSERT_TRUE(printer);
    // Without a service there is no printer, so callers must expect a null result.
    EXPECT_FALSE(GBPrinter::initWithPrintService(nullptr));
    EXPECT_FALSE(printer->addPrintService(StubPrintService::make("SN1", "Other name", 1)));
    auto cloud = StubPrintService::make("SN1", "cloud", 2);
    EXPECT_TRUE(printer->addPrintService(cloud));
    EXPECT_EQ(printer->currentPrintService(), local);
    EXPECT_FALSE(printer->addPrintService(StubPrintService::make("SN2", "x", 2)));
    EXPECT_EQ(printer->printServicesOfType(2).size(), 1u);
}

// With no serial number on either side the name stands in for it: "Lobby" is refused, while
// "Office" matches although its type differs.
TEST(Printer, WithoutSerialNumbersNamesMustMatch)
{
    auto printer = GBPrinter::initWithPrintService(StubPrintService::make(std::nullopt, "Office", 1));
    EXPECT_FALSE(printer->addPrintService(StubPrintService::make(std::nullopt, "Lobby", 2)));
    EXPECT_TRUE(printer->addPrintService(StubPrintService::make(std::nullopt, "Office", 2)));
}

TEST(Printer, RemovingTheCurrentServiceChoosesAgainAndTells)
{
    auto local = StubPrintService::make("SN1", "Office", 1);
    auto printer = GBPrinter::initWithPrintService(local);
    auto cloud = StubPrintService::make("SN1", "cloud", 2);
    EXPECT_TRUE(printer->addPrintService(cloud));
    auto recorder = std::make_shared<AvailabilityRecorder>();
    printer->addDelegate(recorder);
    // Losing the current service makes the printer choose among those left. Only the last event is
    // checked, so a passing "not available" during the switch is allowed.
    EXPECT_TRUE(printer->removzAdadeService(local));
    EXPECT_EQ(printer->currentPrintService(), cloud);
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_TRUE(recorder->events.back());
    // A second removal finds nothing to remove and reports false.
    EXPECT_FALSE(printer->removzAdadeService(local));
    EXPECT_TRUE(printer->removzAdadeService(cloud));
    EXPECT_FALSE(printer->isAvailable());
    // The saved state keeps the last known name.
    EXPECT_EQ(printer->name(), "cloud");
}

TEST(Printer, AnArchivedPrinterKeepsItsNameAndSerialNumberWithoutServices)
{
    auto printer = GBPrinter::initWithPrintService(StubPrintService::make("SN1", "Office", 1));
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(printer);
    ASSERT_TRUE(data) << data.error();
    auto restored = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBPrinter>(*data);
    ASSERT_TRUE(restored) << restored.error();
    ASSERT_TRUE(*restored);
    // The services do not come back with the printer; name and serial number are answered from the
    // saved state.
    EXPECT_EQ((*restored)->serialNumber(), "SN1");
    EXPECT_EQ((*restored)->name(), "Office");
    EXPECT_FALSE((*restored)->isAvailable());
    EXPECT_TRUE((*restored)->printServices().empty());
    EXPECT_TRUE((*restored)->canPrintDocuments());
}

TEST(Printer, SavingAnUnchangedStateTellsNobody)
{
    auto service = StubPrintService::make("SN1", "Office", 1);
    auto printer = GBPrinter::initWithPrintService(service);
    auto recorder = std::make_shared<AvailabilityRecorder>();
    // Added after the printer saved its first state, so the count covers only the two calls below.
    // Both find the name and serial number already saved; a report here would mean that saving no
    // longer compares the old state with the new.
    printer->addDelegate(recorder);
    printer->serviceDidResolveAttributes(*service);
    printer->serviceDidResolveAttributes(*service);
    EXPECT_EQ(recorder->attributeChanges, 0);
}

TEST(Printer, CapabilitiesAreReadAgainOnceTheCurrentServiceHasResolved)
{
    // A service becomes current before it knows its model; what it offers
    // comes with its resolution.
    auto service = StubPrintService::make("SN1", "Office", 1);
    // Never added to the printer; it stands for a resolution message from a service that is not
    // the current one.
    auto other = StubPrintService::make("SN2", "Lobby", 1);
    auto printer = GBPrinter::initWithPrintService(service);
    ASSERT_EQ(printer->currentPrintService(), service);
    EXPECT_TRUE(printer->papers().empty());
    EXPECT_TRUE(printer->namesOfChangeableSettings().empty());

    // Both services are filled before either resolves, with two papers against one. If the printer
    // read again on the wrong message, papers() would show 2 or 1 instead of none. Null entries
    // suffice, as only their number is checked.
    service->m_papers = GBPrintService::PaperList { nullptr, nullptr };
    service->m_settings = std::vector<std::string> { "quality" };
    other->m_papers = GBPrintService::PaperList { nullptr };
    printer->serviceDidResolveAttributes(*other);
    EXPECT_TRUE(printer->papers().empty()) << "another service's resolution changes nothing";
    printer->serviceDidResolveAttributes(*service);
    EXPECT_EQ(printer->papers().size(), 2u);
    EXPECT_EQ(printer->namesOfChangeableSettings(), std::vector<std::string> { "quality" });
}

} // namespace gb_printer_test

using gb_printer_test::StubPrintService;
using gb_printer_test::StubRaw;
PLATFORM_DEFINE_CLASS(StubRaw);
PLATFORM_DEFINE_CLASS(StubPrintService);
