/*
 * Exercises service discovery with small fakes and literal wire bytes, without waiting on a
 * network answer. The fakes feed raw services into a catalogue, which hands back service objects
 * ordered by priority; a counting delegate records how resolving ends. Further tests pin down what
 * makes two raw services or device descriptors equal, and which names and TXT bytes the Bonjour
 * helpers accept. The scan catalogue is a static shared by the whole process, so the test that
 * fills it also empties it.
 */
#include <gtest/gtest.h>

#include "discovery/bonjour/NSNetService+GBBonjourPrintingExtension.h"
#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "discovery/service/MPDeviceDescriptor.h"
#include "discovery/service/MPNetRawService.h"
#include "discovery/service/MPServiceBase.h"


namespace service_test {

// A raw service that has nothing but a name: it offers no streams, and its address list is
// whatever the base class starts with. It declares no class object of its own, so
// TestRawService::staticClass() names an inherited one.
class TestRawService : public MPRawService {
public:
    explicit TestRawService(std::optional<std::string> name) : m_name(std::move(name)) { }
    std::optional<std::string> name() const override { return m_name; }
    bool getInputStream(std::shared_ptr<platform::InputStream>*, std::shared_ptr<platform::OutputStream>*) override { return false; }
    // Only the names are compared, so two separately built objects with the same name are equal.
    // hash() is computed from the same name, which keeps equal objects on equal hashes.
    bool isEqual(const MPService& other) const override { return other.name() == m_name; }
    std::size_t hash() const override { return std::hash<std::string>()(m_name.value_or("")); }

private:
    std::optional<std::string> m_name;
};

// A family root with its own catalogue, as the print and scan roots have.
class TestScanRoot : public MPServiceBase {
    PLATFORM_CLASS(TestScanRoot, MPServiceBase)
public:
    // The function-local static gives this family one catalogue, built on first use and kept until
    // the process ends. Entries left in it would be visible to later tests.
    static MPServiceCatalog& serviceClassesCatalog()
    {
        static MPServiceCatalog catalog;
        return catalog;
    }
    // Reports success at once, within the call, so a test can read its listener's counters on the
    // next line.
    void resolve() override { notifyDidResolve(); }
};

// Each priority value makes a separate C++ class with its own class object, so one template
// supplies as many competing services as a test needs.
template <unsigned Priority>
class TestScanService : public TestScanRoot {
public:
    unsigned priority() const override { return Priority; }
    static const platform::ClassObject& staticClass()
    {
        // One object exists per instantiation, and its address is what the descriptor carries and
        // what unregisterServiceClass is given. The priority in the name keeps the classes apart,
        // as in TestScanService95 and TestScanService100.
        static const platform::ClassObject cls("TestScanService" + std::to_string(Priority), &TestScanRoot::staticClass(), nullptr);
        return cls;
    }
    const platform::ClassObject& objectClass() const override { return staticClass(); }
    static MPServiceClassDescriptor descriptor()
    {
        // The match function accepts every raw service, so a lookup that comes back empty was not
        // refused here.
        return { &staticClass(), [](const MPRawService&, const MPDeviceTraits*) { return true; },
            [](const std::shared_ptr<MPRawService>& raw) -> std::shared_ptr<MPServiceBase> {
                // The service is built around the raw service it is given, which is why the tests
                // can expect it to show that raw service's name.
                return MPServiceBase::initWithRawService<TestScanService<Priority>>(raw);
            } };
    }
};

PLATFORM_DEFINE_ABSTRACT_CLASS(TestScanRoot);

// Counts the two outcomes separately, so a test can tell a success from a failure and notice a
// repeated notification.
struct Listener : MPServiceDelegate {
    int resolved = 0, failed = 0;
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
};

TEST(MPServiceCatalog, PriorityOrderAndRegistration)
{
    auto& catalog = TestScanRoot::serviceClassesCatalog();
    // Registering through MPServiceBase itself, not through a family root's catalogue, must leave
    // a lookup on the base empty.
    MPServiceBase::registerServiceClass(TestScanService<95>::descriptor());
    EXPECT_TRUE(MPServiceBase::servicesForRawService(std::make_shared<TestRawService>("p"), nullptr).empty());

    // The lower priority goes in first, so the 100, 95 order expected below cannot be plain
    // registration order. The second 95 must not add an entry: three registrations leave a count
    // of 2.
    catalog.registerServiceClass(TestScanService<95>::descriptor());
    catalog.registerServiceClass(TestScanService<100>::descriptor());
    catalog.registerServiceClass(TestScanService<95>::descriptor());
    // Removing a class that was never registered must leave the count alone.
    catalog.unregisterServiceClass(&TestRawService::staticClass());
    EXPECT_EQ(catalog.count(), 2u);

    auto raw = std::make_shared<TestRawService>("Office printer");
    auto services = catalog.servicesForRawService(raw, nullptr);
    // ASSERT rather than EXPECT, because the following lines index both elements.
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0]->priority(), 100u);
    EXPECT_EQ(services[1]->priority(), 95u);
    EXPECT_EQ(services[0]->name(), "Office printer");
    EXPECT_EQ(services[0]->suggestedDeviceName(), "Office printer");
    EXPECT_EQ(services[0]->type(), 1);

    // Services of the same class on equal raw services are equal.
    auto again = catalog.servicesForRawService(std::make_shared<TestRawService>("Office printer"), nullptr);
    EXPECT_TRUE(services[0]->isEqual(*again[0]));
    // The raw services are equal here too, but again[1] has priority 95 and services[0] has 100,
    // so the differing class alone makes them unequal.
    EXPECT_FALSE(services[0]->isEqual(*again[1]));

    // A raw service without a name yields no services, although both registered match functions
    // would accept it.
    EXPECT_TRUE(catalog.servicesForRawService(std::make_shared<TestRawService>(std::nullopt), nullptr).empty());

    auto listener = std::make_shared<Listener>();
    services[0]->addDelegate(listener);
    services[0]->resolve();
    EXPECT_EQ(listener->resolved, 1);
    // The catalogue outlives this test, so both classes are taken out again. One call per class is
    // enough because the duplicate registration was not stored.
    catalog.unregisterServiceClass(&TestScanService<95>::staticClass());
    catalog.unregisterServiceClass(&TestScanService<100>::staticClass());
}

TEST(MPRawService, ResolvingWithoutAddressesFails)
{
    auto raw = std::make_shared<TestRawService>("p");
    auto listener = std::make_shared<Listener>();
    raw->addDelegate(listener);
    // TestRawService does not override resolve(), so this runs the inherited one. With no
    // addresses it must report failure exactly once and before returning.
    raw->resolve();
    EXPECT_EQ(listener->failed, 1);
    EXPECT_TRUE(raw->dataRepresentationsOfAddresses().empty());
}

TEST(MPNetRawService, EqualityIgnoresDomainAndAddresses)
{
    auto a = MPNetRawService::rawServiceWithNetService(platform::NetService::create("local.", "_pdl-datastream._tcp.", "Office", 9100));
    // Differs from the first in domain and port but shares type and name, which is enough for
    // equality. The third keeps the name and changes the type, and that must break it.
    auto b = MPNetRawService::rawServiceWithNetService(platform::NetService::create("example.", "_pdl-datastream._tcp.", "Office", 9101));
    auto c = MPNetRawService::rawServiceWithNetService(platform::NetService::create("local.", "_ipp._tcp.", "Office", 631));
    EXPECT_TRUE(a->isEqual(*b));
    // Equal services need equal hashes, or a hashed container would hold the same printer twice.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*c));
    EXPECT_EQ(a->name(), "Office");
    EXPECT_FALSE(a->isVirtual());
    // The optional must hold a value here: an empty dictionary, as opposed to the absent one that
    // MPTCPIPRawService returns.
    EXPECT_TRUE(a->discoveryInfo()->empty());
}

TEST(MPDeviceDescriptor, ValidityAndDescription)
{
    auto address = MPIPAddress::addressWithString(std::string_view("10.0.0.7"), 9100);
    // An empty name does not count as a name, so either a non-empty name or an address is needed
    // for validity.
    EXPECT_FALSE(MPDeviceDescriptor("", nullptr).isValid());
    EXPECT_TRUE(MPDeviceDescriptor("", address).isValid());
    EXPECT_TRUE(MPDeviceDescriptor("Office", nullptr).isValid());

    // A plain local type with name() and IPAddresses() is enough for describesDevice; it need not
    // derive from a service class.
    struct Device {
        std::optional<std::string> n;
        std::vector<std::shared_ptr<MPIPAddress>> a;
        std::optional<std::string> name() const { return n; }
        std::vector<std::shared_ptr<MPIPAddress>> IPAddresses() const { return a; }
    };
    MPDeviceDescriptor byName("Office", address);
    // The names differ, so the match comes from the address. The device holds a separately created
    // address object, which shows that values are compared and not pointers.
    EXPECT_TRUE(byName.describesDevice(Device { "Other", { MPIPAddress::addressWithString(std::string_view("10.0.0.7"), 9100) } }));
    EXPECT_FALSE(byName.describesDevice(Device { std::nullopt, {} }));
    // Two absent names are not a match; otherwise an empty descriptor would describe every
    // nameless device.
    EXPECT_FALSE(MPDeviceDescriptor(std::nullopt, nullptr).describesDevice(Device { std::nullopt, {} }));

    EXPECT_FALSE(MPDeviceDescriptor("Office", address).isEqual(MPDeviceDescriptor("Office", nullptr)));
    EXPECT_TRUE(MPDeviceDescriptor("Office", address).isEqual(
        MPDeviceDescriptor("Office", MPIPAddress::addressWithString(std::string_view("10.0.0.7"), 9100))));
}

TEST(NSNetServiceBonjourPrinting, ReconfirmRecords)
{
    namespace B = NSNetService_GBBonjourPrintingExtension;
    auto record = B::reconfirmRecord("Office printer", "_pdl-datastream._tcp.", "local.");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->recordName, "_pdl-datastream._tcp.local.");
    platform::Data wire;
    // Builds the expected DNS name: each label is preceded by its length, so "Office printer"
    // starts with 14 and "_pdl-datastream" with 15. The final empty string contributes just the
    // zero byte that ends the name.
    for (std::string part : { "Office printer", "_pdl-datastream", "_tcp", "local", "" }) {
        wire.push_back(static_cast<std::uint8_t>(part.size()));
        wire.insert(wire.end(), part.begin(), part.end());
    }
    EXPECT_EQ(record->recordData, wire);
    // An instance name containing a dot gives no record.
    EXPECT_FALSE(B::reconfirmRecord("A.B", "_pdl-datastream._tcp.", "local."));
    // A DNS label holds at most 63 bytes, so 64 is refused and 63, on the next line, is the
    // longest accepted.
    EXPECT_FALSE(B::reconfirmRecord(std::string(64, 'n'), "_pdl-datastream._tcp.", "local."));
    EXPECT_TRUE(B::reconfirmRecord(std::string(63, 'n'), "_pdl-datastream._tcp.", "local."));
    // The service type is checked as well: "_xyz" in the protocol position gives no record.
    EXPECT_FALSE(B::reconfirmRecord("Office", "_pdl-datastream._xyz.", "local."));
}

// TXT record wire bytes.

platform::Data txtRecord(std::initializer_list<std::string> entries)
{
    platform::Data data;
    for (const auto& e : entries) {
        // The length takes a single byte, so an entry must not exceed 255 bytes. "flag" becomes 4,
        // 'f', 'l', 'a', 'g'.
        data.push_back(static_cast<std::uint8_t>(e.size()));
        data.insert(data.end(), e.begin(), e.end());
    }
    return data;
}

TEST(BonjourTXT, RecordBytesSplitIntoKeysAndInvalidUTF8IsLeftOut)
{
    auto data = txtRecord({ "rp=ipp/print", "note=Hall", "pdl=application/postscript,image/urf", "flag" });
    data.push_back(5);
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The length of 5
    // pushed before it is correct, so only the text is malformed.
    data.insert(data.end(), { 't', 'y', '=', 0xC3, 0x28 }); // not UTF-8
    auto record = NSNetService_GBBonjourPrintingExtension::dictionaryFromTXTRecordData(data);
    // All five entries survive the split, the malformed one included; it is the conversion to
    // discovery info that leaves "ty" out.
    ASSERT_EQ(record.size(), 5u);
    auto info = NSNetService_GBBonjourPrintingExtension::bonjourDiscoveryInfo(record);
    EXPECT_FALSE(info.contains("ty"));
    // A key without '=' is kept with an empty value, so its presence can still be tested.
    EXPECT_EQ(info.at("flag"), "");
    EXPECT_EQ(NSDictionary_GBBonjourPrintingAttributes::printerQueueName(info), "ipp/print");
    EXPECT_EQ(NSDictionary_GBBonjourPrintingAttributes::printerLocationNote(info), "Hall");
    EXPECT_EQ(NSDictionary_GBBonjourPrintingAttributes::printerPDLMIMETypes(info), (std::vector<std::string> { "application/postscript", "image/urf" }));
    EXPECT_FALSE(NSDictionary_GBBonjourPrintingAttributes::printerMakeAndModelDescription(info));

    // A length that runs past the end gives no record, without reading beyond it.
    platform::Data truncated { 3, 'a', '=', 'b', 9, 'x' };
    // The first entry, 3 "a=b", is well formed, but the next claims 9 bytes with one left. The
    // whole result is dropped, not just the bad entry.
    EXPECT_TRUE(NSNetService_GBBonjourPrintingExtension::dictionaryFromTXTRecordData(truncated).empty());
}

} // namespace service_test
