// The IO management, network applications and wireless profile resources:
// what they read from the simulator's documents and from small documents
// of the edge cases, and what they write as request bodies.
#include <gtest/gtest.h>

#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/FileManager.h"
#include "tova/resources/MPTOVAIOAdapters.h"
#include "tova/resources/MPTOVAIOConfig.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"
#include "tova/resources/MPTOVAIOProfile.h"
#include "tova/resources/MPTOVAIOProtocols.h"
#include "tova/resources/MPTOVAIOWifiNetworks.h"
#include "tova/resources/MPTOVAIoMgmtCap.h"
#include "tova/resources/MPTOVANetApps.h"
#include "tova/resources/MPTOVANetAppsCap.h"
#include "tova/resources/MPTOVANetworkText.h"

namespace tova_network_resources_test {

// Builds a T from the root element of the text. The result is null when no coder can be made from
// the text or when the object that comes back is not a T, so callers assert the pointer before
// they use it. The class is chosen by T and not by the root's name, which is why the small
// documents below can call their root N or S.
template <class T>
std::shared_ptr<T> decode(const std::string& xml)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(xml));
    return coder ? std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass())) : nullptr;
}

// Reads one of the simulator's documents as text. The path has to start with a slash, because it
// is joined to the VirtualPrinter directory without a separator.
std::string document(const std::string& path)
{
    // Without the variable the path is relative to the working directory, so the tests then have
    // to run from the source root.
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    auto data = platform::FileManager::contentsOfFile(std::string(source ? source : ".") + "/resources/VirtualPrinter" + path);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and can't be used in
    // a function that returns a string. A file that can't be read is reported here with its path,
    // and the test goes on with empty text.
    EXPECT_TRUE(data) << path;
    return data ? platform::stringFromData(*data) : std::string();
}

// Serializes the object under the name it gives for itself. The name is dereferenced unchecked, so
// the object must have one. If the serializer returns no body, the text "(nothing)" takes its
// place and shows up readably in the failed comparison.
template <class T>
std::string written(const T& object)
{
    auto body = MPXMLCoder().serializeRootObject(object, *object.name());
    return body ? platform::stringFromData(*body) : std::string("(nothing)");
}

// The text between the root's start tag and its end tag.
std::string content(const std::string& xml)
{
    // The search starts behind the "?>" of the XML declaration, so the text needs one for the
    // first '<' to be the root's. The start tag is taken to end at the next '>', which holds as
    // long as no attribute value contains that character.
    auto start = xml.find('>', xml.find('<', xml.find("?>") + 2));
    // The root closes last, so the last "</" is its end tag. Text without tags, such as
    // "(nothing)" from written(), fails both searches and is returned whole.
    auto end = xml.rfind("</");
    return start == std::string::npos || end == std::string::npos ? xml : xml.substr(start + 1, end - start - 1);
}

// The common beginning of the namespace names. It stops in the middle of a path without a slash,
// so whatever is appended must bring its own, as in "/tova/iomgmt/2008/11/30".
const std::string kSchemaHost = "http://schemas.steward.example/schemas/imaging/con";

TEST(MPTOVAIOManamegentManifest, FindsTheAdaptersAndTheirResourcesInTheSimulatorsManifest)
{
    auto manifest = decode<MPTOVAIOManamegentManifest>(document("/IoMgmt/IoMgmtManifest.xml"));
    ASSERT_TRUE(manifest);
    std::vector<std::string> urls;
    for (const auto& [url, node] : manifest->adapterURLs())
        urls.push_back(url + " " + node->resourceType().value_or("?"));
    // The vectors are compared element by element, so the order in which adapterURLs() yields the
    // adapters is checked along with their URLs and types.
    EXPECT_EQ(urls, (std::vector<std::string> { "/IoMgmt/Adapters/Eth0 EthernetAdapter", "/IoMgmt/Adapters/Wifi0 WifiAdapter",
                        "/IoMgmt/Adapters/Wifi1 AccessPointAdapter" }));
    // The lookups take an adapter URL in the form adapterURLs() gives it and return a whole path,
    // not just the link of the node below the adapter.
    EXPECT_EQ(manifest->protocolsURLForAdapterURL("/IoMgmt/Adapters/Eth0"), "/IoMgmt/Adapters/Eth0/Protocols.xml");
    EXPECT_EQ(manifest->wifiNetworksURLForAdapterURL("/IoMgmt/Adapters/Wifi0"), "/IoMgmt/Adapters/Wifi0/WifiNetworks.xml");
    EXPECT_EQ(manifest->profilesURLForAdapterURL("/IoMgmt/Adapters/Wifi1"), "/IoMgmt/Adapters/Wifi1/Profiles");
    EXPECT_EQ(manifest->activeProfileURLForAdapterURL("/IoMgmt/Adapters/Wifi0"), "/IoMgmt/Adapters/Wifi0/Profiles/Active.xml");
    // A known adapter that lacks the resource gives no value, just as the unknown adapter
    // "Nowhere" does below. Callers can't tell the two cases apart from the result.
    EXPECT_FALSE(manifest->wifiNetworksURLForAdapterURL("/IoMgmt/Adapters/Eth0"));
    EXPECT_FALSE(manifest->activeProfileURLForAdapterURL("/IoMgmt/Adapters/Eth0"));
    EXPECT_FALSE(manifest->protocolsURLForAdapterURL("/IoMgmt/Adapters/Nowhere"));
    // Both the type and the adapter URL are needed. If either is missing no node is returned, even
    // though the other one would match something in this manifest.
    EXPECT_FALSE(manifest->resourceNodeForResourceType(std::nullopt, "/IoMgmt/Adapters/Eth0"));
    EXPECT_FALSE(manifest->resourceNodeForResourceType("Protocols", std::nullopt));
    EXPECT_TRUE(manifest->isIOConfig());
    // Only the part behind the last slash counts, so a full URL with scheme and host gives the
    // same "Wifi0" as the bare path would.
    EXPECT_EQ(MPTOVALastPathComponent("http://192.0.2.20/IoMgmt/Adapters/Wifi0"), "Wifi0");
}

// The paths the data model locates the manifest's resources at (the map's
// base joined with the node's link), for the classes it lists; classes
// listed elsewhere are not located here.
TEST(MPTOVAIOManamegentManifest, LocatesTheClassesItListsWhereTheDataModelDoes)
{
    auto manifest = decode<MPTOVAIOManamegentManifest>(document("/IoMgmt/IoMgmtManifest.xml"));
    ASSERT_TRUE(manifest);
    // Each class is paired with the path expected for it. No value means that this manifest must
    // not claim the class, so that its path has to come from somewhere else.
    const std::pair<const platform::ClassObject*, std::optional<std::string>> cases[] = {
        { &MPTOVAIOAdapters::staticClass(), "/IoMgmt/Adapters.xml" },
        { &MPTOVAIoMgmtCap::staticClass(), "/IoMgmt/IoMgmtCap.xml" },
        { &MPTOVAIOConfig::staticClass(), "/IoMgmt/IoConfig.xml" },
        { &MPTOVANetAppsCap::staticClass(), std::nullopt }, // in the discovery tree
        { &MPTOVAIOConfigDyn::staticClass(), std::nullopt }, // in the discovery tree
        { &MPTOVAIOManamegentManifest::staticClass(), std::nullopt }, // the manifest itself
    };
    // The class name is added to the message because a failure inside the loop would otherwise not
    // tell which row it belongs to.
    for (const auto& [cls, path] : cases)
        EXPECT_EQ(manifest->locatedPathForObjectOfClass(*cls), path) << cls->name();
    EXPECT_EQ(manifest->locatedPathForResourceType("Adapters"), "/IoMgmt/Adapters.xml");
    // An unlisted type and a missing type both give no value.
    EXPECT_EQ(manifest->locatedPathForResourceType("Nowhere"), std::nullopt);
    EXPECT_EQ(manifest->locatedPathForResourceType(std::nullopt), std::nullopt);

    // A generic manifest lists no class of its own.
    auto generic = decode<MPTOVAManifest>(document("/IoMgmt/IoMgmtManifest.xml"));
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->locatedPathForObjectOfClass(MPTOVAIOAdapters::staticClass()), std::nullopt);
    // The lookup by type still works on the generic manifest, as it depends on the resource tree
    // that was read and not on the classes a subclass lists.
    EXPECT_EQ(generic->locatedPathForResourceType("Adapters"), "/IoMgmt/Adapters.xml");
}

TEST(MPTOVAIOManamegentManifest, LeavesOutNodesWithoutURLAndProfilesWithoutActiveProfile)
{
    // Two nodes have the type WifiAdapter. The first has no link and so no URL. The second joins
    // its map's base "/IoMgmt/Adapters" with its link "Wifi0". Its Profiles node holds a saved
    // profile but no active one.
    auto manifest = decode<MPTOVAIOManamegentManifest>(R"(<Manifest><ResourceMap>
        <ResourceLink><ResourceURI>/IoMgmt</ResourceURI></ResourceLink>
        <ResourceNode><ResourceLink><ResourceURI>Adapters.xml</ResourceURI></ResourceLink>
          <ResourceType><T>Adapters</T></ResourceType>
          <ResourceMap><ResourceLink><ResourceURI>/IoMgmt/Adapters</ResourceURI><Base>Root</Base></ResourceLink>
            <ResourceNode><ResourceType><T>WifiAdapter</T></ResourceType></ResourceNode>
            <ResourceNode><ResourceLink><ResourceURI>Wifi0</ResourceURI></ResourceLink><ResourceType><T>WifiAdapter</T></ResourceType>
              <ResourceMap><ResourceLink><ResourceURI>/IoMgmt/Adapters/Wifi0</ResourceURI><Base>Root</Base></ResourceLink>
                <ResourceNode><ResourceLink><ResourceURI>Profiles</ResourceURI></ResourceLink><ResourceType><T>Profiles</T></ResourceType>
                  <ResourceMap><ResourceLink><ResourceURI>/IoMgmt/Adapters/Wifi0/Profiles</ResourceURI><Base>Root</Base></ResourceLink>
                    <ResourceNode><ResourceLink><ResourceURI>Saved</ResourceURI></ResourceLink><ResourceType><T>SavedProfile</T></ResourceType></ResourceNode>
                  </ResourceMap></ResourceNode>
              </ResourceMap></ResourceNode>
          </ResourceMap></ResourceNode>
        </ResourceMap></Manifest>)");
    ASSERT_TRUE(manifest);
    // One and not two, since the node without a link is left out. The ASSERT also guards the
    // begin() on the next line, which must not be dereferenced on an empty result.
    ASSERT_EQ(manifest->adapterURLs().size(), 1u);
    EXPECT_EQ(manifest->adapterURLs().begin()->first, "/IoMgmt/Adapters/Wifi0");
    EXPECT_EQ(manifest->profilesURLForAdapterURL("/IoMgmt/Adapters/Wifi0"), "/IoMgmt/Adapters/Wifi0/Profiles");
    // The profiles URL was found just above, so this shows that the active profile is looked up as
    // a node of its own and not derived from the URL of the profiles.
    EXPECT_FALSE(manifest->activeProfileURLForAdapterURL("/IoMgmt/Adapters/Wifi0"));
    // Listing an adapter is not enough to count as an IO configuration: this manifest has one and
    // still answers no, while the simulator's full manifest answers yes.
    EXPECT_FALSE(manifest->isIOConfig());
}

TEST(MPTOVAIOAdapters, ReadsTheSimulatorsAdapters)
{
    auto adapters = decode<MPTOVAIOAdapters>(document("/IoMgmt/Adapters.xml"));
    ASSERT_TRUE(adapters);
    // One more than the three adapter URLs of the simulator's manifest. The USB adapter read at
    // the end of this test is not among those three types.
    ASSERT_EQ(adapters->adapters().size(), 4u);
    auto wifi = adapters->adapterForResourceType("WifiAdapter");
    ASSERT_TRUE(wifi && wifi->hardwareConfig());
    const auto& config = *wifi->hardwareConfig();
    EXPECT_EQ(config.name(), "Wifi0");
    EXPECT_EQ(config.power(), "on");
    EXPECT_EQ(config.connected(), std::optional<bool>(true));
    EXPECT_EQ(config.macAddress(), "02005E10000B");
    EXPECT_FALSE(config.adminDisabled());
    ASSERT_TRUE(config.wifiNetwork() && config.wifiNetwork()->signalInfo());
    // The SSID stays in the hexadecimal form the printer sends. Turning it into "Example Café" is
    // the work of MPTOVANetworkText, so code that compares networks must compare like with like.
    EXPECT_EQ(config.wifiNetwork()->SSID(), "4578616D706C6520436166C3A9");
    EXPECT_EQ(config.wifiNetwork()->channel(), std::optional<std::int64_t>(6));
    EXPECT_EQ(config.wifiNetwork()->signalInfo()->signalStrength(), std::optional<std::int64_t>(4));
    EXPECT_EQ(config.wifiNetwork()->signalInfo()->dBm(), std::optional<std::int64_t>(-52));
    // A rank that isn't given is no value and not 0. The visible networks further down do carry
    // one.
    EXPECT_FALSE(config.wifiNetwork()->signalInfo()->rank());
    EXPECT_EQ(wifi->resourceNode()->resourceURL(), "/IoMgmt/Adapters/Wifi0");
    // The connection state has three outcomes: true, false and not stated. The USB adapter gives
    // the third, which must not be treated as disconnected.
    EXPECT_EQ(adapters->adapterForResourceType("USBAdapter")->hardwareConfig()->connected(), std::nullopt);
}

TEST(MPTOVAIOAdapters, ReadingRules)
{
    // Two adapters of the same type that differ in how their flags are spelled: "TRUE" against
    // "true" for the disabled flag, and a missing IsConnected against one that says "yes".
    auto adapters = decode<MPTOVAIOAdapters>(R"(<Adapters>
        <Adapter><HardwareConfig><Name>first</Name><AdminDisabled>TRUE</AdminDisabled></HardwareConfig>
          <ResourceNode><ResourceType><T>WifiAdapter</T></ResourceType></ResourceNode></Adapter>
        <Adapter><HardwareConfig><Name>second</Name><AdminDisabled>true</AdminDisabled><IsConnected>yes</IsConnected></HardwareConfig>
          <ResourceNode><ResourceType><T>WifiAdapter</T></ResourceType></ResourceNode></Adapter>
        </Adapters>)");
    ASSERT_TRUE(adapters);
    // With two adapters of the requested type, the first in document order is returned.
    auto first = adapters->adapterForResourceType("WifiAdapter");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->hardwareConfig()->name(), "first");
    EXPECT_FALSE(first->hardwareConfig()->adminDisabled()) << "only \"true\" exactly";
    EXPECT_EQ(first->hardwareConfig()->connected(), std::nullopt);
    EXPECT_TRUE(adapters->adapters()[1]->hardwareConfig()->adminDisabled());
    // The element is there but says "yes", which isn't taken as true, so the result is false. The
    // first adapter has no such element and gets no value instead.
    EXPECT_EQ(adapters->adapters()[1]->hardwareConfig()->connected(), std::optional<bool>(false));
    // Resource types are matched with their case, so "wifiadapter" finds nothing beside two nodes
    // of type "WifiAdapter".
    EXPECT_FALSE(adapters->adapterForResourceType("wifiadapter"));
}

TEST(MPTOVAIOAdapter, APowerChangeCarriesOnlyThePower)
{
    auto adapters = decode<MPTOVAIOAdapters>(document("/IoMgmt/Adapters.xml"));
    ASSERT_TRUE(adapters);
    auto adapter = std::make_shared<MPTOVAIOAdapter>();
    auto config = std::make_shared<MPTOVAIOHardwareConfig>();
    config->setPower("off");
    adapter->setHardwareConfig(config);
    std::string xml = written(*adapter);
    const std::string io = kSchemaHost + "/tova/iomgmt/2008/11/30";
    // The whole start tag is compared as one piece of text, so the prefixes, their order and the
    // place of the schema location are all fixed here. Prefixes that the body doesn't use, such as
    // n1, map and wifi, are still declared.
    EXPECT_NE(xml.find("<io:Adapter xsi:schemaLocation=\"" + io + " ../../schemas/IoMgmt.xsd\" "
                       "xmlns:n1=\"http://schemas.steward.example/samplexml/other-namespace\" "
                       "xmlns:dd=\"" + kSchemaHost + "/dictionaries/1.0/\" xmlns:io=\"" + io + "\" "
                       "xmlns:map=\"" + kSchemaHost + "/tova/resourcemap/2009/01/27\" "
                       "xmlns:wifi=\"" + kSchemaHost + "/wifi/2009/06/26\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"),
        std::string::npos)
        << xml;
    EXPECT_EQ(content(xml), "<io:HardwareConfig><dd:Power>off</dd:Power></io:HardwareConfig>");

    // A read adapter written back still carries only its power.
    EXPECT_EQ(content(written(*adapters->adapterForResourceType("WifiAdapter"))),
        "<io:HardwareConfig><dd:Power>on</dd:Power></io:HardwareConfig>");
}

TEST(MPTOVAIOProtocols, ReadsAddressesAndSkipsLinkLocalOnes)
{
    auto protocols = decode<MPTOVAIOProtocols>(document("/IoMgmt/Adapters/Wifi0/Protocols.xml"));
    ASSERT_TRUE(protocols);
    ASSERT_EQ(protocols->protocols().size(), 2u);
    const auto& v4 = *protocols->protocols()[0];
    EXPECT_EQ(v4.IPVersionSupport(), "ipv4");
    EXPECT_EQ(v4.IPv4Status(), "enabled");
    EXPECT_EQ(v4.DNSServerIPAddress(), "192.0.2.1");
    ASSERT_TRUE(v4.addresses() && v4.addresses()->IPv4Addresses());
    ASSERT_EQ(v4.addresses()->IPv4Addresses()->addresses().size(), 1u);
    EXPECT_EQ(v4.addresses()->IPv4Addresses()->addresses()[0]->address(), "192.0.2.21");
    EXPECT_EQ(v4.addresses()->IPv4Addresses()->addresses()[0]->subnetMask(), "255.255.255.0");
    // The second protocol holds the IPv6 addresses. Its two addresses are both kept in the plain
    // list. Leaving out the link-local one happens only in notLinkLocalAddresses(), which returns
    // a separate list.
    const auto& v6 = *protocols->protocols()[1]->addresses()->IPv6Addresses();
    ASSERT_EQ(v6.addresses().size(), 2u);
    EXPECT_EQ(v6.addresses()[0]->prefixLength(), std::optional<std::int64_t>(64));
    auto global = v6.notLinkLocalAddresses();
    ASSERT_TRUE(global);
    ASSERT_EQ(global->size(), 1u);
    EXPECT_EQ((*global)[0]->address(), "2001:db8::21");

    // The list's entries and the address text inside them share the element name IPv6Address, so
    // the reader has to go by the nesting. This entry carries both marks of a link-local address,
    // the fe80 prefix and the configuration method.
    auto onlyLinkLocal = decode<MPTOVAIOIPv6Addresses>(R"(<IPv6Addresses>
        <IPv6Address><IPv6Address>fe80::1</IPv6Address><IPv6ConfigMethod>LINK_LOCAL</IPv6ConfigMethod></IPv6Address>
        </IPv6Addresses>)");
    ASSERT_TRUE(onlyLinkLocal);
    // When nothing is left after the filtering the result is no value, not an empty list, so
    // callers have to check it before they use it.
    EXPECT_EQ(onlyLinkLocal->notLinkLocalAddresses(), std::nullopt);
}

TEST(MPTOVAIOConfig, ReadsHostNamesAndTheWiredConfiguration)
{
    auto config = decode<MPTOVAIOConfig>(document("/IoMgmt/IoConfig.xml"));
    ASSERT_TRUE(config && config->deviceConfig());
    // The name in use and the default name are separate values. The simulator's differ, which
    // shows that neither is read from the other's element.
    EXPECT_EQ(config->deviceConfig()->hostname(), "steward-demo");
    EXPECT_EQ(config->deviceConfig()->defaultHostname(), "SIM10000A");
    EXPECT_EQ(config->deviceConfig()->currentConfigMethod(), "user");

    auto dyn = decode<MPTOVAIOConfigDyn>(document("/DevMgmt/IOConfigDyn.xml"));
    ASSERT_TRUE(dyn);
    ASSERT_EQ(dyn->adaptorConfigs().size(), 2u);
    const auto& wired = *dyn->adaptorConfigs()[0];
    EXPECT_EQ(wired.deviceConnectivityPortType(), "ethernet");
    ASSERT_TRUE(wired.networkAdaptorConfig());
    EXPECT_EQ(wired.networkAdaptorConfig()->currentHostName(), "steward-demo");
    EXPECT_EQ(wired.networkAdaptorConfig()->hardwareAddress(), "02005E10000A");
    ASSERT_EQ(wired.networkAdaptorConfig()->IPVersionConfigs().size(), 1u);
    EXPECT_EQ(wired.networkAdaptorConfig()->IPVersionConfigs()[0]->IPConfig()->IPAddress(), "192.0.2.20");
    ASSERT_TRUE(wired.appConfigs());
    ASSERT_EQ(wired.appConfigs()->size(), 2u);
    EXPECT_EQ((*wired.appConfigs())[0]->supportName(), "Bonjour");
    EXPECT_EQ((*wired.appConfigs())[0]->appServiceName(), "Steward Demo Printer");
    // An application without a service name gives no value. The renaming test below relies on this
    // to leave such an application alone.
    EXPECT_FALSE((*wired.appConfigs())[1]->appServiceName());
    // An adaptor without application configurations gives no list at all, so the list has to be
    // checked before it is walked.
    EXPECT_FALSE(dyn->adaptorConfigs()[1]->appConfigs());
}

TEST(MPTOVAIOConfigDyn, WrittenBackWithPortTypesAndApplicationConfigsOnly)
{
    auto dyn = decode<MPTOVAIOConfigDyn>(document("/DevMgmt/IOConfigDyn.xml"));
    ASSERT_TRUE(dyn);
    // The printer-name writer renames every application that has a name.
    for (const auto& adaptor : dyn->adaptorConfigs())
        if (adaptor->appConfigs())
            for (const auto& app : *adaptor->appConfigs())
                if (app->appServiceName())
                    app->setAppServiceName("Front Desk");
    std::string xml = written(*dyn);
    // Each namespace appears twice in the expected start tag, once in its declaration and once in
    // the schema location, where it is followed by its schema file. Naming them here keeps both
    // uses the same.
    const std::string dd = kSchemaHost + "/dictionaries/1.0/", dd2 = kSchemaHost + "/dictionaries/2008/10/10",
                      dd3 = kSchemaHost + "/dictionaries/2009/04/06", cfg = kSchemaHost + "/tova/ioconfigdyn/2007/11/1",
                      cfg2 = kSchemaHost + "/tova/ioconfigdyn/2009/03/17", tova = kSchemaHost + "/tova/2007/09/21";
    EXPECT_NE(xml.find("<iocfgdyn2:IOConfigDyn xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:dd=\"" + dd
                  + "\" xmlns:dd2=\"" + dd2 + "\" xmlns:dd3=\"" + dd3 + "\" xmlns:iocfgdyn=\"" + cfg + "\" xmlns:iocfgdyn2=\"" + cfg2
                  + "\" xmlns:tova=\"" + tova + "\" xsi:schemaLocation=\"" + dd + " dd/DataDictionaryMasterTOVA.xsd " + dd2
                  + " dd2/DataDictionaryMasterTOVA.xsd " + dd3 + " dd3/DataDictionaryMasterTOVA.xsd " + cfg + " IOConfigDyn.xsd "
                  + cfg2 + " tova2/IOConfigDyn.xsd " + tova + " TOVA.xsd\">"),
        std::string::npos)
        << xml;
    // The document that was read also held host names, a hardware address and IP settings, and
    // none of these are written back. The application configurations come before the port type.
    // LPD had no service name, so it gets no name element, and the wifi adaptor is left with its
    // port type.
    EXPECT_EQ(content(xml),
        "<dd3:IOAdaptorConfig>"
        "<dd3:ApplicationConfig><dd:ApplicationSupport>Bonjour</dd:ApplicationSupport><dd:ApplicationServiceName>Front Desk</dd:ApplicationServiceName></dd3:ApplicationConfig>"
        "<dd3:ApplicationConfig><dd:ApplicationSupport>LPD</dd:ApplicationSupport></dd3:ApplicationConfig>"
        "<dd:DeviceConnectivityPortType>ethernet</dd:DeviceConnectivityPortType></dd3:IOAdaptorConfig>"
        "<dd3:IOAdaptorConfig><dd:DeviceConnectivityPortType>wifi</dd:DeviceConnectivityPortType></dd3:IOAdaptorConfig>");
}

TEST(MPTOVANetAppsDyn, ReadsTheDirectPrintStateAndWritesOnlyWhatIsSet)
{
    auto dyn = decode<MPTOVANetAppsDyn>(document("/DevMgmt/NetAppsDyn.xml"));
    ASSERT_TRUE(dyn);
    EXPECT_EQ(dyn->DNSSDConfig()->applicationServiceName(), "Steward Demo Printer");
    EXPECT_EQ(dyn->directConnectionState(), MPDirectConnectionStateEnabled);

    // A missing element and the spelling "Enabled" both read as disabled. Only the exact text
    // "enabled" switches the state on.
    for (auto [xml, state] : std::vector<std::pair<std::string, MPDirectConnectionState>> {
             { "<N/>", MPDirectConnectionStateDisabled },
             { "<N><DirectPrint>disabled</DirectPrint></N>", MPDirectConnectionStateDisabled },
             { "<N><DirectPrint>Enabled</DirectPrint></N>", MPDirectConnectionStateDisabled },
             { "<N><DirectPrint>enabled</DirectPrint></N>", MPDirectConnectionStateEnabled } }) {
        auto read = decode<MPTOVANetAppsDyn>(xml);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->directConnectionState(), state) << xml;
        EXPECT_TRUE(read->DNSSDConfig()) << "made on first use";
    }

    auto renamed = std::make_shared<MPTOVANetAppsDyn>();
    // A newly made object has the state None, unlike one read from "<N/>", which is Disabled. The
    // difference matters when writing: None leaves the DirectPrint element out, so that a new name
    // can be sent without touching direct printing.
    EXPECT_EQ(renamed->directConnectionState(), MPDirectConnectionStateNone);
    renamed->DNSSDConfig()->setApplicationServiceName("Front Desk");
    std::string xml = written(*renamed);
    const std::string nadyn = kSchemaHost + "/tova/netappdyn/2009/06/24";
    EXPECT_NE(xml.find("<nadyn:NetAppsDyn xmlns:dd=\"" + kSchemaHost + "/dictionaries/1.0/\" xmlns:dd3=\"" + kSchemaHost
                  + "/dictionaries/2009/04/06\" xmlns:nadyn=\"" + nadyn + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xsi:schemaLocation=\"" + nadyn + " ../schemas/NetAppsDyn.xsd\">"),
        std::string::npos)
        << xml;
    // The state was never set, so the name is the whole body.
    EXPECT_EQ(content(xml), "<nadyn:DNSSDConfig><dd:ApplicationServiceName>Front Desk</dd:ApplicationServiceName></nadyn:DNSSDConfig>");

    auto direct = std::make_shared<MPTOVANetAppsDyn>();
    direct->setDirectConnectionState(MPDirectConnectionStateEnabled);
    // DNSSDConfig() was not called on this object, so no configuration was made and none is
    // written.
    EXPECT_EQ(content(written(*direct)), "<nadyn:DirectPrint>enabled</nadyn:DirectPrint>");
    // The same object is used again, so this also shows that setting a state replaces the earlier
    // one and doesn't add a second element.
    direct->setDirectConnectionState(MPDirectConnectionStateDisabled);
    EXPECT_EQ(content(written(*direct)), "<nadyn:DirectPrint>disabled</nadyn:DirectPrint>");
}

TEST(MPTOVANetAppsSecureDyn, SwitchesAreOnUnlessTheyAreSaidToBeOff)
{
    struct Case {
        std::string xml;
        bool scans;
        bool shop;
    };
    // A missing element counts as on here, the opposite of DirectPrint above. A scan element that
    // is present has to say "enabled" exactly, so "Enabled" reads as off. The last case has the
    // two switches differ, which shows that each is read from its own element.
    for (const auto& c : std::vector<Case> {
             { "<S/>", true, true },
             { "<S><RemotelyInitiatedScans>disabled</RemotelyInitiatedScans></S>", false, true },
             { "<S><RemotelyInitiatedScans>Enabled</RemotelyInitiatedScans></S>", false, true },
             { "<S><RemotelyInitiatedScans>enabled</RemotelyInitiatedScans>"
               "<SolutionsSettings><SFSConfig><State>disabled</State></SFSConfig></SolutionsSettings></S>",
                 true, false } }) {
        auto secure = decode<MPTOVANetAppsSecureDyn>(c.xml);
        ASSERT_TRUE(secure);
        EXPECT_EQ(secure->remotelyInitiateScans(), c.scans) << c.xml;
        EXPECT_EQ(secure->SFSConfigEnabled(), c.shop) << c.xml;
    }
}

TEST(MPTOVAIOProfile, ReadsTheWiFiProfileFirstAndOnlyTheWPAKey)
{
    auto active = decode<MPTOVAIOProfile>(document("/IoMgmt/Adapters/Wifi0/Profiles/Active.xml"));
    ASSERT_TRUE(active && active->adapterProfile());
    auto profile = active->adapterProfile()->wirelessProfile();
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->isKindOfClass(MPTOVAIOWifiProfile::staticClass()));
    EXPECT_EQ(profile->encryptionType(), "WPA2");
    EXPECT_EQ(profile->authenticationMode(), "WPA_PSK");
    ASSERT_TRUE(profile->keyInfo() && profile->keyInfo()->wpaPassPhraseInfo());
    // The passphrase is kept as hexadecimal text like the SSID. These digits are the UTF-8 bytes
    // of "grüne Wiese 2024".
    EXPECT_EQ(profile->keyInfo()->wpaPassPhraseInfo()->passPhrase(), "6772C3BC6E652057696573652032303234");

    auto direct = decode<MPTOVAIOProfile>(document("/IoMgmt/Adapters/Wifi1/Profiles/Active.xml"));
    ASSERT_TRUE(direct && direct->adapterProfile() && direct->adapterProfile()->wirelessProfile());
    // The Wi-Fi profile class derives from the access point one, so a test for the access point
    // class would hold for both. Asking for the Wi-Fi class is what tells them apart.
    EXPECT_FALSE(direct->adapterProfile()->wirelessProfile()->isKindOfClass(MPTOVAIOWifiProfile::staticClass()));

    // The access point profile is placed first on purpose: taking the first child would give the
    // SSID 4150, while the expected 5746 comes from the Wi-Fi profile.
    auto both = decode<MPTOVAIOProfile>(R"(<Profile><AdapterProfile>
        <AccessPointProfile><SSID>4150</SSID></AccessPointProfile>
        <WifiProfile><SSID>5746</SSID><EncryptionType>WEP</EncryptionType>
          <KeyInfo><WepKeys><WepKey><WepKey>3132333435</WepKey></WepKey></WepKeys></KeyInfo></WifiProfile>
        </AdapterProfile></Profile>)");
    ASSERT_TRUE(both);
    auto wifi = both->adapterProfile()->wirelessProfile();
    EXPECT_TRUE(wifi->isKindOfClass(MPTOVAIOWifiProfile::staticClass()));
    EXPECT_EQ(wifi->SSID(), "5746");
    // The key information itself is present although neither kind of key is read from it, so its
    // presence doesn't mean that there is a key.
    ASSERT_TRUE(wifi->keyInfo());
    EXPECT_FALSE(wifi->keyInfo()->ioWepKeys()) << "WEP keys are not read back";
    EXPECT_FALSE(wifi->keyInfo()->wpaPassPhraseInfo());

    // An empty adapter profile is still an object, but it has no wireless profile. Both levels
    // need a check.
    auto none = decode<MPTOVAIOProfile>("<Profile><AdapterProfile/></Profile>");
    ASSERT_TRUE(none && none->adapterProfile());
    EXPECT_FALSE(none->adapterProfile()->wirelessProfile());
}

// Wraps a profile the way a request body needs it and serializes the result. The parameter has the
// base type so that both kinds can be passed, and the actual class of the object decides whether a
// WifiProfile or an AccessPointProfile element is written.
std::string profileBody(std::shared_ptr<MPTOVAIOAccessPointProfile> profile)
{
    MPTOVAIOProfile active(std::make_shared<MPTOVAIOWirelessAdapterProfile>(std::move(profile)));
    return written(active);
}

TEST(MPTOVAIOProfile, JoiningAWPANetworkWritesItsChildrenInOrder)
{
    auto profile = std::make_shared<MPTOVAIOWifiProfile>();
    profile->setSSID("4578616D706C6520436166C3A9");
    profile->setEncryptionType("WPA2");
    profile->setAuthenticationMode("WPA_PSK");
    // The passphrase goes in as hexadecimal text and is written unchanged. The RsnAuthorization
    // and RsnEncryption values expected below are not set in this test; they come with key
    // information made from a passphrase.
    profile->setKeyInfo(MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWpaPassPhrase("6772C3BC6E65"));
    std::string xml = profileBody(profile);
    const std::string dd = kSchemaHost + "/dictionaries/1.0/", io = kSchemaHost + "/tova/iomgmt/2008/11/30",
                      wifi = kSchemaHost + "/wifi/2009/06/26";
    EXPECT_NE(xml.find("<io:Profile xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:dd=\"" + dd + "\" xmlns:io=\""
                  + io + "\" xmlns:wifi=\"" + wifi + "\" xsi:schemaLocation=\"" + dd + " dd/DataDictionaryMasterTOVA.xsd " + io
                  + " IoMgmt.xsd " + wifi + " wifi/wifi.xsd\">"),
        std::string::npos)
        << xml;
    // The order of the children is fixed by the writer and not by the order of the setters: the
    // SSID is set first above and still comes last, and the key information stands between the
    // encryption type and the authentication mode.
    EXPECT_EQ(content(xml),
        "<io:AdapterProfile><io:WifiProfile>"
        "<wifi:EncryptionType>WPA2</wifi:EncryptionType>"
        "<io:KeyInfo><io:WpaPassPhraseInfo><wifi:PassPhrase>6772C3BC6E65</wifi:PassPhrase>"
        "<wifi:RsnAuthorization>autoWPA</wifi:RsnAuthorization><wifi:RsnEncryption>AESOrTKIP</wifi:RsnEncryption>"
        "</io:WpaPassPhraseInfo></io:KeyInfo>"
        "<wifi:AuthenticationMode>WPA_PSK</wifi:AuthenticationMode>"
        "<wifi:SSID>4578616D706C6520436166C3A9</wifi:SSID>"
        "</io:WifiProfile></io:AdapterProfile>");
}

TEST(MPTOVAIOProfile, AWEPKeyIsWrittenWithTheBitDepthOfItsLength)
{
    // Key as sent (characters, hexadecimal digits, or hexadecimal text of
    // either) and the bit depth a key of that size has.
    struct Case {
        std::string key;
        std::string depth;
    };
    // Lengths of 5 and 10 give WEP40, and lengths of 13, 26 and 52 give WEP104. Ten characters may
    // be five bytes or ten typed digits, but both mean the same depth, so they needn't be told
    // apart. The last key has 52 characters: the 26 digits of the case before it, each as a byte,
    // with 30 for '0' and 61 for 'a'.
    for (const auto& c : std::vector<Case> {
             { "abcde", "WEP40" },                                    // 5 characters
             { "6162636465", "WEP40" },                               // the same as bytes
             { "0123456789", "WEP40" },                               // 10 hexadecimal digits
             { "abcdefghijklm", "WEP104" },                           // 13 characters
             { "6162636465666768696A6B6C6D", "WEP104" },              // the same as bytes
             { "0123456789abcdef0123456789", "WEP104" },              // 26 hexadecimal digits
             { "3031323334353637383961626364656630313233343536373839", "WEP104" }, // those typed, as bytes
         }) {
        auto profile = std::make_shared<MPTOVAIOWifiProfile>();
        profile->setEncryptionType("WEP");
        profile->setKeyInfo(MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWepKey(c.key));
        // The key is written exactly as it was given; its length decides the bit depth only. The
        // array index 0 and the key index "auto" are the same for each case. No SSID or
        // authentication mode was set, so neither has an element.
        EXPECT_EQ(content(profileBody(profile)),
            "<io:AdapterProfile><io:WifiProfile><wifi:EncryptionType>WEP</wifi:EncryptionType>"
            "<io:KeyInfo><io:WepKeys><io:WepKey><wifi:WepKey>" + c.key + "</wifi:WepKey><wifi:WepArrayIndex>0</wifi:WepArrayIndex></io:WepKey>"
            "<wifi:WEPBitDepth>" + c.depth + "</wifi:WEPBitDepth><wifi:WEPKeyIndex>auto</wifi:WEPKeyIndex></io:WepKeys></io:KeyInfo>"
            "</io:WifiProfile></io:AdapterProfile>")
            << c.key;
    }
}

TEST(MPTOVAIOProfile, AnAccessPointProfileWritesOnlyItsSSID)
{
    auto profile = std::make_shared<MPTOVAIOAccessPointProfile>();
    // The é becomes its two UTF-8 bytes C3 A9, so the 11 characters give 12 bytes and 24
    // hexadecimal digits.
    profile->setSSID(MPTOVANetworkText::hexadecimalFromText("DIRECT-Café"));
    profile->setEncryptionType("WPA2");
    profile->setAuthenticationMode("WPA_PSK");
    profile->setKeyInfo(MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWpaPassPhrase("41"));
    // The encryption, authentication and key set above are dropped by the access point profile
    // when it is written, not refused by the setters.
    EXPECT_EQ(content(profileBody(profile)),
        "<io:AdapterProfile><io:AccessPointProfile><wifi:SSID>4449524543542D436166C3A9</wifi:SSID></io:AccessPointProfile></io:AdapterProfile>");

    // Unknown encryption: no encryption element and no key.
    auto open = std::make_shared<MPTOVAIOWifiProfile>();
    open->setSSID("4F");
    EXPECT_EQ(content(profileBody(open)),
        "<io:AdapterProfile><io:WifiProfile><wifi:SSID>4F</wifi:SSID></io:WifiProfile></io:AdapterProfile>");
}

TEST(MPTOVAIOWifiNetworks, ReadsTheVisibleNetworksInOrder)
{
    auto networks = decode<MPTOVAIOWifiNetworks>(document("/IoMgmt/Adapters/Wifi0/WifiNetworks.xml"));
    ASSERT_TRUE(networks);
    ASSERT_EQ(networks->networks().size(), 3u);
    EXPECT_EQ(networks->networks()[0]->authenticationMode(), "WPA_PSK");
    EXPECT_EQ(networks->networks()[1]->encryptionType(), "WEP");
    // The WEP network has no authentication mode, so code that looks at the mode must allow for
    // none being there.
    EXPECT_FALSE(networks->networks()[1]->authenticationMode());
    EXPECT_EQ(networks->networks()[2]->communicationMode(), "adhoc");
    EXPECT_EQ(networks->networks()[2]->signalInfo()->rank(), std::optional<std::int64_t>(3));
}

TEST(MPTOVANetworkText, NonASCIINamesReadAsTheyWereWritten)
{
    struct Case {
        std::string hex;
        std::string text;
    };
    // The bytes are read as UTF-8 where they form valid UTF-8. In "Old Cafe" followed by E9 the
    // last byte starts a sequence that never ends, so the name is read as Latin 1 and E9 comes out
    // as C3 A9. In these literals a hexadecimal escape takes in each hexadecimal digit after it;
    // the n in "ne" ends the one before it, but a letter from a to f would not.
    for (const auto& c : std::vector<Case> {
             { "4578616D706C6520436166C3A9", "Example Caf\xC3\xA9" },       // UTF-8
             { "6772C3BC6E652057696573652032303234", "gr\xC3\xBCne Wiese 2024" },
             { "E7BD91E7BB9C", "\xE7\xBD\x91\xE7\xBB\x9C" },                  // CJK
             { "4F6C642043616665E9", "Old Cafe\xC3\xA9" },                      // Latin 1 byte E9
             { "", "" },
         })
        EXPECT_EQ(MPTOVANetworkText::displayTextFromHexadecimal(c.hex), c.text) << c.hex;
    // The way back for the second case. It gives capital digits, which matter because the texts
    // are compared as strings.
    EXPECT_EQ(MPTOVANetworkText::hexadecimalFromText("gr\xC3\xBCne Wiese 2024"), "6772C3BC6E652057696573652032303234");
}

} // namespace tova_network_resources_test

namespace tova_network_resources_test {

TEST(MPTOVANetAppsCap, ReadsTheServiceNameLimitAndTheDirectPrintSwitch)
{
    auto cap = decode<MPTOVANetAppsCap>(document("/DevMgmt/NetAppsCap.xml"));
    ASSERT_TRUE(cap && cap->appServiceName() && cap->directPrintSupport());
    EXPECT_EQ(cap->appServiceName()->length(), 63u);
    EXPECT_EQ(cap->appServiceName()->type(), MPCapabilityTypeString);
    EXPECT_EQ(cap->directPrintSupport()->access(), MPCapabilityAccessReadWrite);

    // The element is there but has no access attribute. That gives a capability whose access is
    // Unknown, whereas the missing service name gives no capability at all.
    auto bare = decode<MPTOVANetAppsCap>("<NetAppsCap><DirectPrintSupport/></NetAppsCap>");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->appServiceName());
    ASSERT_TRUE(bare->directPrintSupport());
    EXPECT_EQ(bare->directPrintSupport()->access(), MPCapabilityAccessUnknown);

    // Another capability document gives the name limit several levels down, below the Bonjour
    // support, yet it is read through an accessor of the same name. Here 32 is the limit, against
    // 63 in the simulator's document, so the limit has to be taken from the printer and not
    // assumed.
    auto older = decode<MPTOVAIOConfigCap>(R"(<IOConfigCap><IOAdaptorConfigSupportCap><ApplicationConfigSupport>
        <BonjourConfigSupport><BonjourServiceName access="readWrite" typeof="dd:String" length="32"/></BonjourConfigSupport>
        </ApplicationConfigSupport></IOAdaptorConfigSupportCap></IOConfigCap>)");
    ASSERT_TRUE(older && older->appServiceName());
    EXPECT_EQ(older->appServiceName()->length(), 32u);
}

} // namespace tova_network_resources_test
