// The network information holders and the wireless-direct switcher against
// the printer simulator: the adapter records one retrieval builds, the
// visible Wi-Fi networks, and the direct-print switch.

#include <gtest/gtest.h>

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "core/xml/MPXMLCoder.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/resources/MPTOVADeviceNetworkInfo.h"
#include "tova/resources/MPTOVADirectNetworkSwitcher.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"
#include "tova/resources/MPTOVAIoMgmtCap.h"
#include "tova/resources/MPTOVAVisibleNetworksInfo.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace tova_network_holders_test {

using tovatest::TOVASimulatorSession;

// Records the callbacks in order of arrival. An entry of values belongs to the entry of retrieved
// at the same index, and likewise errors to failed; a missing name is stored as an empty string.
// The tests take a non-empty list as the sign that a retrieval ended, so a list must be cleared
// before waiting for another one.
class Listener : public MPInfoDelegate {
public:
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name) override
    {
        retrieved.push_back(name.value_or(""));
        values.push_back(value);
    }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
    {
        failed.push_back(name.value_or(""));
        errors.push_back(error);
    }
    std::vector<std::string> retrieved;
    std::vector<platform::Value> values;
    std::vector<std::string> failed;
    std::vector<std::optional<platform::Error>> errors;
};

// The address points the device at the simulator and is also what makes it available: the switcher
// test below builds the same device without one and is refused. The virtual flag marks the demo
// printer, whose network name is replaced for display.
std::shared_ptr<MPDevice> simulatedDevice(bool isVirtual = false)
{
    auto device = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
    device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
    device->setIsVirtual(isVirtual);
    return device;
}

// Indexes the records by adapter name so that the tests do not depend on their order. Records with
// equal names, or with none, would fall together with the last one winning, so checking the size
// of the map also checks that the names differ.
std::map<std::string, std::shared_ptr<MPNetworkInfo>> byName(const MPDeviceNetworkInfo::NetworkInfoList& list)
{
    std::map<std::string, std::shared_ptr<MPNetworkInfo>> records;
    for (const auto& record : list)
        records[record->name().value_or("")] = record;
    return records;
}

// One listener serves all holders of a test, so a test that makes a second holder clears the lists
// first. Holders are local to the test body and let go of their references before TearDown ends
// the session.
class TOVANetworkHolders : public testing::Test {
protected:
    void SetUp() override { session.setUp(); }
    void TearDown() override { session.tearDown(); }
    static std::size_t requestsTo(const std::string& path) { return TOVASimulatorSession::printer().requestCount(path); }

    TOVASimulatorSession session;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(TOVANetworkHolders, TheHolderOfADeviceIsTheDataModelRealisation)
{
    auto holder = MPDeviceNetworkInfo::deviceNetworkInfoForDevice(simulatedDevice());
    ASSERT_TRUE(holder);
    // Comparing the addresses of the class objects checks the exact class: the factory of the
    // general class has to hand out this realisation, and a null device gives no holder.
    EXPECT_EQ(&holder->objectClass(), &MPTOVADeviceNetworkInfo::staticClass());
    EXPECT_FALSE(MPDeviceNetworkInfo::deviceNetworkInfoForDevice(nullptr));
    auto visible = MPTOVAVisibleNetworksInfo::create(simulatedDevice());
    ASSERT_TRUE(visible);
    EXPECT_EQ(&visible->objectClass(), &MPTOVAVisibleNetworksInfo::staticClass());
    EXPECT_TRUE(holder->networkInfoList().empty());
}

TEST_F(TOVANetworkHolders, OneRetrievalBuildsARecordPerAdapter)
{
    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    ASSERT_TRUE(holder);
    holder->addDelegate(listener);
    // Loading begins within this call, before any answer is in, which is why the next line can
    // check it without waiting.
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    EXPECT_TRUE(holder->isLoading());
    holder->scheduleRetrievingAttributeWithName("networkInfoList"); // changes nothing while loading
    // Waiting for a failure as well ends the wait as soon as the retrieval does. Waiting for
    // success alone would turn every error into a full time-out without its cause.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty() || !listener->failed.empty(); }, 60));
    ASSERT_EQ(listener->retrieved, std::vector<std::string> { "networkInfoList" });
    EXPECT_TRUE(listener->failed.empty());
    EXPECT_FALSE(holder->isLoading());
    EXPECT_TRUE(holder->finishedAllRequests());
    // A count of one shows that the second call made while loading neither started another
    // retrieval nor queued one.
    EXPECT_EQ(requestsTo("/DevMgmt/DiscoveryTree.xml"), 1u);
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters/Eth0/Protocols.xml"), 1u);
    // The IO configuration is a fallback: the test with a single adapter below, whose manifest
    // lists no IoConfig, does see it requested.
    EXPECT_EQ(requestsTo("/DevMgmt/IOConfigDyn.xml"), 0u) << "the wired record is complete without it";
    ASSERT_TRUE(listener->values[0].asArray());
    // The callback carries the list itself as an array, unlike the visible networks holder further
    // down, which announces its list with a null value.
    EXPECT_EQ(listener->values[0].asArray()->size(), 3u);

    auto records = byName(holder->networkInfoList());
    // Three again after indexing by name, so no two records share a name.
    ASSERT_EQ(records.size(), 3u) << "no record for the USB adapter";
    const auto& wired = *records.at("Eth0");
    EXPECT_EQ(wired.networkType(), MPNetworkTypeWired);
    EXPECT_TRUE(wired.isConnected());
    EXPECT_EQ(wired.IPAddress(), "192.0.2.20");
    EXPECT_EQ(wired.IPv6Address(), "2001:db8::20");
    EXPECT_EQ(wired.hardwareAddress(), "02005E10000A");
    EXPECT_EQ(wired.hostName(), "steward-demo");
    ASSERT_TRUE(wired.bonjourName());
    EXPECT_EQ(wired.bonjourName()->value(), "Steward Demo Printer");

    const auto& wifi = *records.at("Wifi0");
    EXPECT_EQ(wifi.networkType(), MPNetworkTypeWireless);
    EXPECT_EQ(wifi.IPAddress(), "192.0.2.21");
    EXPECT_EQ(wifi.signalStrength(), 4u);
    ASSERT_TRUE(wifi.SSID());
    // The name is kept in the printer's hex form and turned into text only for display. The final
    // C3 A9 is the UTF-8 form of the accented letter expected in the next line.
    EXPECT_EQ(wifi.SSID()->value(), "4578616D706C6520436166C3A9");
    EXPECT_EQ(wifi.humanReadableSSID(), "Example Caf\xC3\xA9");
    EXPECT_EQ(wifi.encryptionType(), MPEncryptionTypeWPA2);
    ASSERT_TRUE(wifi.passPhrase());
    EXPECT_EQ(wifi.humanReadablePassPhrase(), "gr\xC3\xBCne Wiese 2024");
    ASSERT_TRUE(wifi.bonjourName());
    // The record reaches logs through its description: never its pass phrase.
    EXPECT_EQ(wifi.description().find("gr\xC3\xBCne"), std::string::npos);
    // The hex form of the pass phrase must stay out too: 67 72 C3 BC 6E 65 is the same word as in
    // the check above.
    EXPECT_EQ(wifi.description().find("6772C3BC6E65"), std::string::npos);

    const auto& direct = *records.at("Wifi1");
    EXPECT_EQ(direct.networkType(), MPNetworkTypeWirelessDirect);
    EXPECT_TRUE(direct.isConnected()) << "switched on";
    // The value comes from Wifi0: when a later test removes the signal strength of the Wi-Fi
    // adapter, this record shows 5 instead.
    EXPECT_EQ(direct.signalStrength(), 4u) << "the Wi-Fi record's signal";
    EXPECT_EQ(direct.humanReadableSSID(), "DIRECT-42-Steward Demo");
    EXPECT_FALSE(direct.bonjourName());

    // A later retrieval starts anew and keeps the records until replaced.
    listener->retrieved.clear();
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    // Checked straight after scheduling, with no wait in between, so the list seen here is still
    // the one from the first retrieval.
    EXPECT_EQ(holder->networkInfoList().size(), 3u);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty(); }, 60));
}

// The capabilities and the manifest describe the printer's resources: a
// later retrieval of the same holder uses the ones it decoded, even where
// the data model has nothing of them left (a new data-model thread keeps no
// capability), and reads the adapters, protocols and profiles anew.
TEST_F(TOVANetworkHolders, ALaterRetrievalKeepsTheCapabilitiesAndManifestAndReadsTheRestAnew)
{
    // The same holder has to be used for both retrievals, since it is the holder that keeps the
    // capability and the manifest.
    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    ASSERT_TRUE(holder);
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty() || !listener->failed.empty(); }, 60));
    ASSERT_EQ(listener->retrieved.size(), 1u);
    EXPECT_EQ(requestsTo("/IoMgmt/IoMgmtCap.xml"), 1u);

    // The thread is fetched before the reset, because afterwards the default scheduler is a
    // different one and could not hand out the old thread.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    // Waiting for the old thread to end makes sure that the second retrieval cannot be served from
    // anything it still held.
    if (thread)
        thread->waitUntilFinished();

    listener->retrieved.clear();
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty() || !listener->failed.empty(); }, 60));
    ASSERT_EQ(listener->retrieved, std::vector<std::string> { "networkInfoList" });
    EXPECT_TRUE(listener->failed.empty());
    // The counts run through the whole test: 1 means that the second retrieval did not ask again,
    // and 2 means one request in each retrieval.
    EXPECT_EQ(requestsTo("/IoMgmt/IoMgmtCap.xml"), 1u) << "kept from the first retrieval";
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters.xml"), 2u);
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters/Wifi0/Protocols.xml"), 2u);
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters/Wifi0/Profiles/Active.xml"), 2u);

    auto records = byName(holder->networkInfoList());
    ASSERT_EQ(records.size(), 3u);
    const auto& wifi = *records.at("Wifi0");
    EXPECT_EQ(wifi.IPAddress(), "192.0.2.21");
    ASSERT_TRUE(wifi.SSID());
    EXPECT_EQ(wifi.SSID()->value(), "4578616D706C6520436166C3A9");
    // Checks more than the value: the name and the pass phrase are read anew, but their limits
    // come from the capability decoded in the first retrieval, which was not requested a second
    // time.
    EXPECT_TRUE(wifi.SSID()->capability()) << "the kept capability still bounds the name";
    ASSERT_TRUE(wifi.passPhrase());
    EXPECT_TRUE(wifi.passPhrase()->capability());
    EXPECT_EQ(wifi.humanReadablePassPhrase(), "gr\xC3\xBCne Wiese 2024");
    ASSERT_TRUE(wifi.bonjourName());
    EXPECT_EQ(wifi.bonjourName()->value(), "Steward Demo Printer");
    EXPECT_EQ(records.at("Wifi1").get()->humanReadableSSID(), "DIRECT-42-Steward Demo");
}

// A manifest the caller read already (the wireless set-up reads it first)
// is the holder's own: the printer is not asked for it, and the retrieval
// goes by what it lists (here only the wired adapter's protocols).
TEST_F(TOVANetworkHolders, AManifestHandedOverIsNotAskedForAndIsGoneBy)
{
    // Each resource map gives a base for the relative links inside it. Protocols.xml below
    // /IoMgmt/Adapters/Eth0 becomes /IoMgmt/Adapters/Eth0/Protocols.xml, the path counted at the
    // end. Only the wired adapter is listed, while the simulator's own manifest also leads to the
    // Wi-Fi ones.
    auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(
        R"(<?xml version="1.0" encoding="UTF-8"?><man:Manifest xmlns:man="http://schemas.steward.example/schemas/imaging/con/tova/manifest/1.0/" xmlns:map="http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27" xmlns:dd="http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/" xmlns:io="http://schemas.steward.example/schemas/imaging/con/tova/iomgmt/2008/11/30">)"
        R"(<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/IoMgmt</dd:ResourceURI></map:ResourceLink>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>IoMgmtCap.xml</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>IoMgmtCap</io:T></map:ResourceType></map:ResourceNode>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>IoConfig.xml</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>IoConfig</io:T></map:ResourceType></map:ResourceNode>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>Adapters.xml</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>Adapters</io:T></map:ResourceType>)"
        R"(<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters</dd:ResourceURI><dd:Base>Root</dd:Base></map:ResourceLink>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>Eth0</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>EthernetAdapter</io:T></map:ResourceType>)"
        R"(<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters/Eth0</dd:ResourceURI><dd:Base>Root</dd:Base></map:ResourceLink>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>Protocols.xml</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>Protocols</io:T></map:ResourceType></map:ResourceNode>)"
        R"(</map:ResourceMap></map:ResourceNode></map:ResourceMap></map:ResourceNode></map:ResourceMap></man:Manifest>)"));
    ASSERT_TRUE(coder.ok());
    // The coder returns a general object for the class it is given, so the result is cast. The
    // cast gives null both for a failed decode and for a wrong class, and the assertion catches
    // either.
    auto manifest = std::dynamic_pointer_cast<MPTOVAIOManamegentManifest>(
        (*coder)->deserializeRootObjectOfClass(MPTOVAIOManamegentManifest::staticClass()));
    ASSERT_TRUE(manifest);

    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    ASSERT_TRUE(holder);
    // The manifest has to be set before the retrieval is scheduled. After that the holder would
    // already be asking the printer for its own.
    holder->setIOManagementManifest(manifest);
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty() || !listener->failed.empty(); }, 60));
    ASSERT_EQ(listener->retrieved, std::vector<std::string> { "networkInfoList" });
    EXPECT_EQ(requestsTo("/IoMgmt/IoMgmtManifest.xml"), 0u);
    // The remaining documents are still fetched from the printer, at the paths that the given
    // manifest names.
    EXPECT_EQ(requestsTo("/IoMgmt/IoMgmtCap.xml"), 1u);
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters.xml"), 1u);
    EXPECT_EQ(requestsTo("/IoMgmt/IoConfig.xml"), 1u);
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters/Eth0/Protocols.xml"), 1u);
    // The simulator does serve this document, as the test before shows with its two requests, so a
    // count of zero comes from the manifest and not from a missing resource.
    EXPECT_EQ(requestsTo("/IoMgmt/Adapters/Wifi0/Protocols.xml"), 0u) << "not in the manifest handed over";

    auto records = byName(holder->networkInfoList());
    ASSERT_TRUE(records.count("Eth0"));
    EXPECT_EQ(records.at("Eth0")->IPAddress(), "192.0.2.20");
    EXPECT_EQ(records.at("Eth0")->hostName(), "steward-demo");
}

TEST_F(TOVANetworkHolders, TheDemoPrinterShowsItsOwnNetworkNameAndAnUnconfiguredOneIsSaidSo)
{
    // The flag on the device is the only difference from the ordinary case: the simulator serves
    // the same documents, so the changed name comes from the holder.
    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice(true));
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty(); }, 60));
    for (const auto& record : holder->networkInfoList()) {
        // Covers the Wi-Fi and the wireless-direct record alike. The wired one is left out, as the
        // replacement concerns the name of a wireless network.
        if (record->networkType() != MPNetworkTypeWired) {
            EXPECT_EQ(record->humanReadableSSID(), platform::localized("cMyVirtualNetwork")) << *record->name();
        }
    }

    // "unconfigured" in any case.
    auto& printer = TOVASimulatorSession::printer();
    auto profile = printer.document("/IoMgmt/Adapters/Wifi0/Profiles/Active.xml");
    ASSERT_TRUE(profile);
    std::string changed = *profile;
    // 26 is the length of the hex text replaced, two digits for each of its 13 bytes. The new text
    // has 24 digits for the 12 letters of the word; the lengths need not match, as the string
    // closes up. The mixed case is what the test is about.
    changed.replace(changed.find("4578616D706C6520436166C3A9"), 26, "556E436F6E66696775726564"); // "UnConfigured"
    printer.setDocument("/IoMgmt/Adapters/Wifi0/Profiles/Active.xml", changed);
    // The device must not be virtual here, or the demo printer's own name would be shown in place
    // of the one under test.
    auto plain = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    listener->retrieved.clear();
    plain->addDelegate(listener);
    plain->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty(); }, 60));
    EXPECT_EQ(byName(plain->networkInfoList()).at("Wifi0")->humanReadableSSID(), platform::localized("cUnconfigured"));
}

// The simulator's document at `path` with `from` replaced by `to`.
void changeDocument(const std::string& path, const std::string& from, const std::string& to)
{
    auto& printer = TOVASimulatorSession::printer();
    auto text = printer.document(path);
    // An assertion in a helper leaves only the helper. The failure is recorded, but the calling
    // test goes on with the document unchanged, so its later failures may merely follow from this
    // one.
    ASSERT_TRUE(text) << path;
    // Only the first match is replaced. The search text has to be specific enough to hit the right
    // adapter, which is why one caller below includes the line that follows the element.
    auto at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
    printer.setDocument(path, *text);
}

TEST_F(TOVANetworkHolders, FinalCorrectionsFillWhatThePrinterLeftOut)
{
    // The Wi-Fi adapter has no IPv4 address and no signal.
    changeDocument("/IoMgmt/Adapters/Wifi0/Protocols.xml", "<dd:IPv4Address>192.0.2.21</dd:IPv4Address>", "");
    // The first match is the signal of the Wi-Fi adapter. Once it is gone, no signal is known that
    // the direct record could take over.
    changeDocument("/IoMgmt/Adapters.xml", "<wifi:SignalStrength>4</wifi:SignalStrength>", "");
    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty(); }, 60));
    auto records = byName(holder->networkInfoList());
    EXPECT_EQ(records.at("Wifi0")->IPAddress(), "192.0.2.20") << "the wired address";
    // With the Wi-Fi signal present the same record shows 4, as the first retrieval test checks.
    // The 5 is the holder's substitute for a direct network that is on.
    EXPECT_EQ(records.at("Wifi1")->signalStrength(), 5u) << "a direct network on, with no signal known";

    // A Wi-Fi adapter that is not connected shows no address.
    changeDocument("/IoMgmt/Adapters.xml", "<dd:IsConnected>true</dd:IsConnected>\n      <io:WifiNetwork>",
        "<dd:IsConnected>false</dd:IsConnected>\n      <io:WifiNetwork>");
    listener->retrieved.clear();
    // A new holder is made for the changed documents, and the shared listener is cleared so that
    // the wait below does not end on the first holder's callback.
    auto again = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    again->addDelegate(listener);
    again->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty(); }, 60));
    EXPECT_FALSE(byName(again->networkInfoList()).at("Wifi0")->isConnected());
    // The IPv4 address is still missing from the protocols document, so the wired address could be
    // filled in here as before. That it is not shows that the rule for an unconnected adapter
    // prevails.
    EXPECT_EQ(byName(again->networkInfoList()).at("Wifi0")->IPAddress(), platform::localized("cNotApplicable"));
}

TEST_F(TOVANetworkHolders, ASingleAdapterThatSaysItIsDisconnectedIsShownConnected)
{
    auto& printer = TOVASimulatorSession::printer();
    // This manifest leaves out two things on purpose of the case: the IoConfig resource and the
    // protocols of Eth0. The address and the names must then come from elsewhere.
    printer.setDocument("/IoMgmt/IoMgmtManifest.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><man:Manifest xmlns:man="http://schemas.steward.example/schemas/imaging/con/tova/manifest/1.0/" xmlns:map="http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27" xmlns:dd="http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/" xmlns:io="http://schemas.steward.example/schemas/imaging/con/tova/iomgmt/2008/11/30">)"
        R"(<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/IoMgmt</dd:ResourceURI></map:ResourceLink>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>IoMgmtCap.xml</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>IoMgmtCap</io:T></map:ResourceType></map:ResourceNode>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>Adapters.xml</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>Adapters</io:T></map:ResourceType>)"
        R"(<map:ResourceMap><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters</dd:ResourceURI><dd:Base>Root</dd:Base></map:ResourceLink>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>Eth0</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>EthernetAdapter</io:T></map:ResourceType></map:ResourceNode>)"
        R"(</map:ResourceMap></map:ResourceNode></map:ResourceMap></man:Manifest>)");
    // One adapter only, with its power on but its connection reported as false.
    printer.setDocument("/IoMgmt/Adapters.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?><io:Adapters xmlns:io="http://schemas.steward.example/schemas/imaging/con/tova/iomgmt/2008/11/30" xmlns:map="http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27" xmlns:dd="http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/">)"
        R"(<io:Adapter><io:HardwareConfig><dd:Name>Eth0</dd:Name><dd:Power>on</dd:Power><dd:IsConnected>false</dd:IsConnected></io:HardwareConfig>)"
        R"(<map:ResourceNode><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters/Eth0</dd:ResourceURI></map:ResourceLink><map:ResourceType><io:T>EthernetAdapter</io:T></map:ResourceType></map:ResourceNode></io:Adapter></io:Adapters>)");
    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty() || !listener->failed.empty(); }, 60));
    ASSERT_EQ(listener->retrieved.size(), 1u);
    auto records = holder->networkInfoList();
    ASSERT_EQ(records.size(), 1u);
    // The document says false, so true is the holder's correction. It depends on there being a
    // single adapter: in the test above, with three records, the unconnected Wi-Fi adapter stays
    // unconnected.
    EXPECT_TRUE(records[0]->isConnected());
    // Without an IoConfig in the manifest the IO configuration answers: its
    // wired address, host name and Bonjour name under the older capability.
    EXPECT_EQ(records[0]->IPAddress(), "192.0.2.20");
    EXPECT_EQ(records[0]->hostName(), "steward-demo");
    ASSERT_TRUE(records[0]->bonjourName());
    EXPECT_EQ(records[0]->bonjourName()->value(), "Steward Demo Printer");
    EXPECT_EQ(requestsTo("/DevMgmt/IOConfigCap.xml"), 1u);
    // At least one request is required, and the number is left open, because more than one of the
    // missing values is taken from this document.
    EXPECT_GE(requestsTo("/DevMgmt/IOConfigDyn.xml"), 1u);
}

TEST_F(TOVANetworkHolders, AFailedRequestIsReportedOnceAndLateAnswersAreIgnored)
{
    testsupport::PrinterSimulator::Fault fault {};
    // An HTTP server error on the manifest stops the retrieval early, as the manifest is what
    // leads to the adapters' resources.
    fault.status = 500;
    fault.count = -1;
    TOVASimulatorSession::printer().setFault("/IoMgmt/IoMgmtManifest.xml", fault);
    auto holder = MPTOVADeviceNetworkInfo::create(simulatedDevice());
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->failed.empty(); }, 60));
    // Comparing the whole list, and not just its first entry, also checks that there is exactly
    // one report.
    EXPECT_EQ(listener->failed, std::vector<std::string> { "networkInfoList" });
    ASSERT_TRUE(listener->errors[0]);
    EXPECT_FALSE(holder->isLoading());
    // Loading has ended without the requests being finished. The two flags together tell a failed
    // retrieval from a successful one, where loading is false and finished is true.
    EXPECT_FALSE(holder->finishedAllRequests());
    EXPECT_TRUE(listener->retrieved.empty());
}

TEST_F(TOVANetworkHolders, TheVisibleNetworksCarryDerivedModesAndEmptyKeysBoundToTheCapability)
{
    auto holder = MPTOVAVisibleNetworksInfo::create(simulatedDevice());
    ASSERT_TRUE(holder);
    holder->addDelegate(listener);
    // This is the call that asks the printer. Asking for the single attribute by name is answered
    // on the spot without a request, as a later test shows.
    holder->scheduleRetrievingAllAttributes();
    EXPECT_TRUE(holder->isLoading());
    EXPECT_TRUE(NSURLRequest_MPRequestCompatibility::allowsAnyHTTPSCertificatesForHost("127.0.0.1"))
        << "the printer's own certificate is accepted while the holder lives";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !listener->retrieved.empty() || !listener->failed.empty(); }, 60));
    ASSERT_EQ(listener->retrieved, std::vector<std::string> { "visibleWifiNetworksList" });
    // The value is null by design of the callback: it only says that the list is ready, and the
    // networks are read from the holder.
    EXPECT_TRUE(listener->values[0].isNull());
    EXPECT_FALSE(holder->isLoading());

    const auto& networks = holder->wifiNetworks();
    ASSERT_EQ(networks.size(), 3u);
    const auto& wpa = *networks[0];
    EXPECT_EQ(wpa.humanReadableSSID(), "Example Caf\xC3\xA9");
    EXPECT_EQ(wpa.signalStrength(), 4u);
    EXPECT_EQ(wpa.encryptionType(), MPEncryptionTypeWPA2);
    EXPECT_EQ(wpa.authenticationMode(), "WPA_PSK");
    ASSERT_TRUE(wpa.passPhrase());
    // An empty value that is present is a key still to be entered, and its capability sets the
    // limits for the entry. An open network has no pass phrase object at all, as checked below.
    EXPECT_EQ(wpa.passPhrase()->value(), "");
    ASSERT_TRUE(wpa.passPhrase()->capability());
    EXPECT_EQ(wpa.passPhrase()->capability()->length(), 63u) << "the WPA pass-phrase capability";
    // A visible network belongs to no adapter of the printer, so it carries neither an adapter
    // name nor a network type.
    EXPECT_EQ(wpa.networkType(), MPNetworkTypeUnknown);
    EXPECT_FALSE(wpa.name());

    const auto& wep = *networks[1];
    EXPECT_EQ(wep.encryptionType(), MPEncryptionTypeWEP);
    EXPECT_EQ(wep.authenticationMode(), "openThenShared");
    ASSERT_TRUE(wep.passPhrase() && wep.passPhrase()->capability());
    // 26 hex digits make up a 104-bit WEP key. The limit differs from the 63 above, so the
    // capability is chosen by the encryption of each network.
    EXPECT_EQ(wep.passPhrase()->capability()->length(), 26u) << "the WEP key capability";

    const auto& open = *networks[2];
    // In Latin 1 the accented letter is the single byte E9, which is not valid UTF-8 on its own.
    // The text expected here has it converted to C3 A9.
    EXPECT_EQ(open.humanReadableSSID(), "Old Cafe\xC3\xA9") << "a Latin 1 name reads as text";
    EXPECT_EQ(open.encryptionType(), MPEncryptionTypeNone);
    EXPECT_EQ(open.authenticationMode(), "open");
    EXPECT_FALSE(open.passPhrase());

    // Cancelling while idle keeps the list; the exemption ends with the holder.
    holder->cancelRetrievingAllAttributes();
    EXPECT_EQ(holder->wifiNetworks().size(), 3u);
    // Dropping the test's reference destroys the holder, and that alone has to withdraw the
    // exemption for the host. Cancelling before it did not involve any retrieval in progress.
    holder.reset();
    EXPECT_FALSE(NSURLRequest_MPRequestCompatibility::allowsAnyHTTPSCertificatesForHost("127.0.0.1"));
}

// Needs no simulator, because the mode is derived by a static function from two strings.
TEST(MPTOVAVisibleNetworksInfo, AuthenticationModeFollowsEncryptionAndMode)
{
    // One row of the table: the two inputs and the expected result, where nothing is a valid value
    // for each of the three.
    struct Case {
        std::optional<std::string> encryption;
        std::optional<std::string> mode;
        std::optional<std::string> authentication;
    };
    // WEP gives openThenShared only with infrastructure; adhoc and a missing mode both give open.
    // No encryption gives open, and WPA_PSK is passed through. WPA2 and a missing encryption give
    // nothing, so an unknown name is not turned into a guess.
    for (const auto& c : std::vector<Case> { { "WEP", "infrastructure", "openThenShared" }, { "WEP", "adhoc", "open" },
             { "WEP", std::nullopt, "open" }, { "none", "adhoc", "open" }, { "WPA_PSK", "infrastructure", "WPA_PSK" },
             { "WPA2", "infrastructure", std::nullopt }, { std::nullopt, "infrastructure", std::nullopt } })
        EXPECT_EQ(MPTOVAVisibleNetworksInfo::derivedAuthenticationMode(c.encryption, c.mode), c.authentication)
            << c.encryption.value_or("-") << " " << c.mode.value_or("-");
}

TEST_F(TOVANetworkHolders, TheBaseRetrievalAnswersItsNameAtOnceAndRefusesOthers)
{
    auto holder = MPTOVAVisibleNetworksInfo::create(simulatedDevice());
    holder->addDelegate(listener);
    holder->scheduleRetrievingAttributeWithName("visibleWifiNetworksList");
    // No wait comes before this check: the callback has to arrive within the call itself. The same
    // holds for the refusal below.
    EXPECT_EQ(listener->retrieved, std::vector<std::string> { "visibleWifiNetworksList" });
    holder->scheduleRetrievingAttributeWithName("networkInfoList");
    ASSERT_EQ(listener->failed, std::vector<std::string> { "networkInfoList" });
    ASSERT_TRUE(listener->errors[0]);
    EXPECT_EQ(listener->errors[0]->localizedDescription(), "Attribute name \"networkInfoList\" is not supported.");
    // Neither call reached the printer, so the success above announces the name and does not mean
    // that a list was fetched.
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(), 0u);
}

// Counts the finishes instead of setting a flag, so that a second one would show, and keeps the
// errors in order of arrival.
class SwitcherEvents : public IMPDirectNetworkSwitcherDelegate {
public:
    void directNetworkSwitcherDidFinish(MPTOVADirectNetworkSwitcher&) override { ++finished; }
    void directNetworkSwitcherDidFailed(MPTOVADirectNetworkSwitcher&, const platform::Error& error) override { errors.push_back(error); }
    int finished { 0 };
    std::vector<platform::Error> errors;
};

TEST_F(TOVANetworkHolders, SwitchingWirelessDirectNeedsAnAvailablePrinter)
{
    // Built without the addresses that simulatedDevice sets, and those are what would make it
    // available.
    auto unreachable = MPDevice::initWithModelName("Steward Demo Printer 100 series", "Steward Demo", "Virtual_EXAMPLE0000001");
    ASSERT_FALSE(unreachable->isAvailable()) << "a device without addresses or services";
    auto switcher = MPTOVADirectNetworkSwitcher::initWithDevice(unreachable);
    auto events = std::make_shared<SwitcherEvents>();
    switcher->setDelegate(events);
    switcher->switchDirectNetworkToState(MPDirectConnectionStateEnabled);
    // The error is there without waiting: availability is checked inside the call, before any
    // request, which the zero count below confirms.
    ASSERT_EQ(events->errors.size(), 1u);
    EXPECT_TRUE(events->errors[0].is(kMPDirectNetworkSwitcherErrorDomain, MPDirectNetworkSwitcherErrorDeviceUnavailable));
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(), 0u);
    EXPECT_FALSE(MPTOVADirectNetworkSwitcher::initWithDevice(nullptr));
}

TEST_F(TOVANetworkHolders, SwitchingWirelessDirectWritesTheStateAloneAndFinishesOnce)
{
    auto switcher = MPTOVADirectNetworkSwitcher::initWithDevice(simulatedDevice());
    auto events = std::make_shared<SwitcherEvents>();
    switcher->setDelegate(events);
    switcher->switchDirectNetworkToState(MPDirectConnectionStateDisabled);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->finished > 0 || !events->errors.empty(); }, 60));
    EXPECT_TRUE(events->errors.empty());
    std::vector<std::string> puts;
    // Only the writes are collected. Each is joined as path, space and body, so one string can be
    // checked for both.
    for (const auto& request : TOVASimulatorSession::printer().requests())
        if (request.method == "PUT")
            puts.push_back(request.path + " " + request.body);
    ASSERT_EQ(puts.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The space after the path makes sure that the path ends there.
    EXPECT_EQ(puts[0].rfind("/DevMgmt/NetAppsDyn.xml ", 0), 0u) << puts[0];
    // The closing tag of the root is part of the text, so the switch must be the last element. The
    // next check rules out the service name before it.
    EXPECT_NE(puts[0].find("<nadyn:DirectPrint>disabled</nadyn:DirectPrint></nadyn:NetAppsDyn>"), std::string::npos) << puts[0];
    EXPECT_EQ(puts[0].find("DNSSDConfig"), std::string::npos) << puts[0];
    // Nothing further arrives.
    platform::testing::spinUntil([&] { return TOVASimulatorSession::printer().requestCount() > 3; }, 0.5);
    // The short wait before this ignores its result. It is there to let late callbacks be
    // delivered, without which a second finish could go unseen.
    EXPECT_EQ(events->finished, 1);
}

TEST_F(TOVANetworkHolders, APrinterWithoutADirectPrintSwitchCannotBeSwitched)
{
    // The element is present but empty, so the document decodes and the refusal rests on what it
    // says, not on a failed read.
    TOVASimulatorSession::printer().setDocument("/DevMgmt/NetAppsCap.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nacap:NetAppsCap xmlns:nacap=\"http://schemas.steward.example/schemas/imaging/con/tova/netappcap/2009/06/24\">"
        "<nacap:DirectPrintSupport/></nacap:NetAppsCap>");
    auto switcher = MPTOVADirectNetworkSwitcher::initWithDevice(simulatedDevice());
    auto events = std::make_shared<SwitcherEvents>();
    switcher->setDelegate(events);
    switcher->switchDirectNetworkToState(MPDirectConnectionStateEnabled);
    // Unlike the unavailable device, this refusal needs the printer's capability document first,
    // so the error arrives only after a wait.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->finished > 0 || !events->errors.empty(); }, 60));
    ASSERT_EQ(events->errors.size(), 1u);
    // The error code differs from the one for an unavailable device, so a caller can tell a
    // printer that cannot do this from one that cannot be reached.
    EXPECT_TRUE(events->errors[0].is(kMPDirectNetworkSwitcherErrorDomain, MPDirectNetworkSwitcherErrorNotSupported));
    EXPECT_EQ(events->finished, 0);
}

} // namespace tova_network_holders_test
