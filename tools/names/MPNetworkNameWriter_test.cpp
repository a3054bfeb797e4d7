// Bonjour and wireless-direct name writes against the simulator: the start
// gate, the two roads of a Bonjour rename, the hexadecimal SSID and its
// adapter, and failures passed on unchanged.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "tools/names/MPPrinterNameWriter.h"
#include "tools/names/MPWirelessDirectNameWriter.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/MPTOVAErrors.h"
#include "tova/resources/MPTOVAIOConfig.h"
#include "tova/resources/MPTOVANetApps.h"
#include "tova/testing/TOVAResourceCoding.h"

using testsupport::PrinterSimulator;
using toolstest::ToolsJobsTest;

namespace name_writer_test {

// The fixture's bodies() is asked for these paths, so a test can tell by which road a Bonjour name
// was written: a PUT on NetAppsDyn or one on IOConfigDyn.
constexpr const char* kNetAppsCap = "/DevMgmt/NetAppsCap.xml";
constexpr const char* kNetAppsDyn = "/DevMgmt/NetAppsDyn.xml";
constexpr const char* kIOConfigDyn = "/DevMgmt/IOConfigDyn.xml";

// Keeps the order of the notices apart from their errors, so that a test can compare the whole
// sequence. An empty entry in errors stands for a write the printer accepted.
class WriterListener : public MPNetworkNameWriterDelegate {
public:
    void writerDidStart(MPNetworkNameWriter&) override { events.push_back("start"); }
    void writerDidFinish(MPNetworkNameWriter&, const std::optional<platform::Error>& error) override
    {
        events.push_back("finish");
        errors.push_back(error);
    }
    // Looks at errors because writerDidFinish alone adds to it; a start notice does not end a
    // wait.
    bool finished() const { return !errors.empty(); }
    std::vector<std::string> events;
    std::vector<std::optional<platform::Error>> errors;
};

class NameWriterTest : public ToolsJobsTest {
protected:
    // The default manager outlives the test, so the current device is cleared here or the next
    // test would begin with this one's printer.
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        ToolsJobsTest::TearDown();
    }
    // Must run before writer(), since a writer takes the current device in its constructor. A
    // second call makes another object with the same serial number, and that is enough for an
    // earlier writer to be refused.
    static std::shared_ptr<MPDevice> makeCurrent(const char* model = "Example Inkline 3")
    {
        auto device = MPDevice::initWithModelName(model, "Hall", "SN-NAMES");
        device->setIPAddresses({ tovatest::TOVASimulatorSession::printerAddress() });
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        return device;
    }
    // Hands back the listener together with the writer because the writer holds its delegate
    // weakly: if the test did not keep the listener, it would be gone before the first notice.
    template <class Writer>
    static std::pair<std::shared_ptr<Writer>, std::shared_ptr<WriterListener>> writer()
    {
        auto made = std::make_shared<Writer>();
        auto listener = std::make_shared<WriterListener>();
        made->setDelegate(listener);
        return { made, listener };
    }
};

} // namespace name_writer_test

using namespace name_writer_test;

TEST_F(NameWriterTest, TheGateRefusesAtOnceAndSendsNothing)
{
    struct Case {
        const char* name;
        bool addressless; // the current printer has no address
        bool switched; // another printer became current after the writer was made
    };
    // The address is taken away before the writer is made and the switch comes after it, so the
    // second case has a writer whose printer had an address but is no longer the current one.
    const Case cases[] = { { "no address", true, false }, { "no longer current", false, true } };
    for (const auto& c : cases) {
        auto device = makeCurrent();
        if (c.addressless)
            device->setIPAddresses({});
        auto [bonjour, listener] = writer<MPPrinterNameWriter>();
        if (c.switched)
            makeCurrent();
        // Cleared just before the write, so the count of 0 below speaks of writeName alone.
        printer().resetLog();
        bonjour->writeName("Hall printer");
        // There is no spinning here on purpose: the refusal has to arrive inside writeName. The
        // list also shows that a refused write gives no start notice.
        ASSERT_EQ(listener->events, (std::vector<std::string> { "finish" })) << c.name << ": told before writeName returns";
        ASSERT_TRUE(listener->errors[0]);
        EXPECT_TRUE(listener->errors[0]->is(kMPNetworkNameWriterErrorDomain, -1)) << c.name;
        EXPECT_EQ(printer().requestCount(), 0u) << c.name;
    }
}

TEST_F(NameWriterTest, ABonjourNameGoesThroughNetAppsWhenItsCapabilityListsIt)
{
    makeCurrent();
    auto [bonjour, listener] = writer<MPPrinterNameWriter>();
    // The accented letters show that a Bonjour name travels as plain UTF-8 text in the XML, unlike
    // the hexadecimal SSID of a wireless-direct name.
    bonjour->writeName("Salle été");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished(); }));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "start", "finish" }));
    EXPECT_FALSE(listener->errors[0]);
    const std::string nadyn = tovatest::schema("/schemas/imaging/con/tova/netappdyn/2009/06/24");
    // Comparing the full list of bodies checks two things: there was one PUT, and it carried the
    // service name alone and no other setting of the configuration.
    EXPECT_EQ(bodies("PUT", kNetAppsDyn),
        (std::vector<std::string> { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nadyn:NetAppsDyn xmlns:dd=\""
            + tovatest::schema("/schemas/imaging/con/dictionaries/1.0/") + "\" xmlns:dd3=\""
            + tovatest::schema("/schemas/imaging/con/dictionaries/2009/04/06") + "\" xmlns:nadyn=\"" + nadyn
            + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + nadyn
            + " ../schemas/NetAppsDyn.xsd\"><nadyn:DNSSDConfig><dd:ApplicationServiceName>Salle été</dd:ApplicationServiceName>"
              "</nadyn:DNSSDConfig></nadyn:NetAppsDyn>" }));
    EXPECT_TRUE(bodies("PUT", kIOConfigDyn).empty());
}

TEST_F(NameWriterTest, WithoutTheCapabilityTheNameReplacesOnlyExistingServiceNamesInIOConfig)
{
    // This capability document has no service name element, so handleNetAppsCap takes the IOConfig
    // road. It is put in place before writeName because the write begins by reading it.
    printer().setDocument(kNetAppsCap, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nacap:NetAppsCap xmlns:nacap=\""
            + tovatest::schema("/schemas/imaging/con/tova/netappcap/2009/06/24") + "\"><nacap:DirectPrintSupport/></nacap:NetAppsCap>");
    makeCurrent();
    auto [bonjour, listener] = writer<MPPrinterNameWriter>();
    bonjour->writeName("Hall printer");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished(); }));
    EXPECT_FALSE(listener->errors[0]);
    EXPECT_EQ(bonjour->IOConfigDynPath(), kIOConfigDyn);
    auto written = bodies("PUT", kIOConfigDyn);
    ASSERT_EQ(written.size(), 1u);
    // This road sends back the configuration it retrieved, so the body is decoded and its records
    // are looked at one by one instead of being compared as text.
    auto config = tovatest::decodeResource<MPTOVAIOConfigDyn>(written[0]);
    ASSERT_TRUE(config);
    ASSERT_EQ(config->adaptorConfigs().size(), 2u);
    ASSERT_TRUE(config->adaptorConfigs()[0]->appConfigs());
    const auto& applications = *config->adaptorConfigs()[0]->appConfigs();
    // Both applications must still be in the body: the one with a service name is changed and the
    // other goes back as it was.
    ASSERT_EQ(applications.size(), 2u);
    EXPECT_EQ(applications[0]->appServiceName(), "Hall printer");
    EXPECT_FALSE(applications[1]->appServiceName()) << "LPD had no service name and gets none";
    EXPECT_TRUE(bodies("PUT", kNetAppsDyn).empty());
}

TEST_F(NameWriterTest, AWirelessDirectNameIsHexadecimalOnItsAdapter)
{
    struct Case {
        const char* model;
        const char* name;
        const char* path;
        const char* ssid;
    };
    // The SSID is the UTF-8 bytes of the name in capital hexadecimal digits: "abc" is 61 62 63,
    // and "Été" is C3 89, 74, C3 A9, five bytes for three letters. The two models also differ in
    // the case of the adapter name, Wifi1 against wifi1, and the path must match it exactly.
    const Case cases[] = {
        { "Example Inkline 3", "abc", "/IoMgmt/Adapters/Wifi1/Profiles/Active", "616263" },
        { "Rowlite 200", "Été", "/IoMgmt/Adapters/wifi1/Profiles/Active", "C38974C3A9" },
    };
    for (const auto& c : cases) {
        printer().reset();
        makeCurrent(c.model);
        auto [direct, listener] = writer<MPWirelessDirectNameWriter>();
        direct->writeName(c.name);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished(); })) << c.model;
        EXPECT_FALSE(listener->errors[0]) << c.model;
        auto written = bodies("PUT", c.path);
        ASSERT_EQ(written.size(), 1u) << c.model;
        // The text searched for runs to the closing tag of the root, so nothing may follow the
        // SSID inside the profile.
        EXPECT_NE(written[0].find(std::string("<io:AdapterProfile><io:AccessPointProfile><wifi:SSID>") + c.ssid
                      + "</wifi:SSID></io:AccessPointProfile></io:AdapterProfile></io:Profile>"),
            std::string::npos)
            << written[0];
    }
}

TEST_F(NameWriterTest, APrinterRefusingTheWriteGivesItsErrorUnchanged)
{
    makeCurrent();
    PrinterSimulator::Fault refused;
    refused.status = 401;
    // The fault sits on the path that the previous test shows for this model. On another path the
    // write would succeed and there would be no error to check.
    printer().setFault("/IoMgmt/Adapters/Wifi1/Profiles/Active", refused);
    auto [direct, listener] = writer<MPWirelessDirectNameWriter>();
    direct->writeName("abc");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished(); }));
    ASSERT_TRUE(listener->errors[0]);
    // The domain is the provider's, not the writer's own, which shows that the 401 came through
    // the base class without being wrapped.
    EXPECT_TRUE(listener->errors[0]->is(kMPTOVAProviderDomain, kMPTOVAErrorUnauthorized));
}
