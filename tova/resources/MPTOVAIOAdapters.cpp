/*
 * Turns the IO management XML into adapter records and writes back the small body that switches an
 * adapter's power. Decoding runs top down: the adapter list decodes each adapter, which decodes
 * its hardware configuration, then the Wi-Fi network and its signal figures. Every initializer
 * here returns true, so an element that is absent shows up as an unset field and not as a failed
 * read. Keys are read without a namespace prefix but written with one.
 */
#include "tova/resources/MPTOVAIOAdapters.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/resources/MPTOVAIONamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAIOSignalInfo);
PLATFORM_DEFINE_CLASS(MPTOVAIOWiFiNetwork);
PLATFORM_DEFINE_CLASS(MPTOVAIOHardwareConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIOAdapter);
PLATFORM_DEFINE_CLASS(MPTOVAIOAdapters);

// Takes the coder's generic value and passes it on only if it is a number, so callers can tell a
// reported 0 from no figure at all.
std::optional<std::int64_t> MPTOVAIOReading::integerForKey(const MPXMLCoder& coder, std::string_view key)
{
    platform::Value number = coder.decodeNumberForKey(key);
    if (!number.isNumber())
        return std::nullopt;
    return number.integerValue();
}

bool MPTOVAIOSignalInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    m_minSignalStrength = MPTOVAIOReading::integerForKey(coder, "MinSignalStrength");
    m_signalStrength = MPTOVAIOReading::integerForKey(coder, "SignalStrength");
    m_maxSignalStrength = MPTOVAIOReading::integerForKey(coder, "MaxSignalStrength");
    m_dBm = MPTOVAIOReading::integerForKey(coder, "dBm");
    m_rank = MPTOVAIOReading::integerForKey(coder, "Rank");
    return true;
}

bool MPTOVAIOWiFiNetwork::initWithXMLCoder(MPXMLCoder& coder)
{
    m_SSID = coder.decodeStringForKey("SSID");
    m_BSSID = coder.decodeStringForKey("BSSID");
    m_communicationMode = coder.decodeStringForKey("CommunicationMode");
    m_channel = MPTOVAIOReading::integerForKey(coder, "Channel");
    m_signalInfo = coder.decodeObject<MPTOVAIOSignalInfo>("SignalInfo");
    m_encryptionType = coder.decodeStringForKey("EncryptionType");
    m_compatibility = coder.decodeStringForKey("Compatibility");
    m_WPSSupport = coder.decodeStringForKey("WpsSupport");
    m_authenticationMode = coder.decodeStringForKey("AuthenticationMode");
    return true;
}

bool MPTOVAIOHardwareConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_power = coder.decodeStringForKey("Power");
    // Comparing an absent string with "true" gives false, so a missing element reads as not
    // disabled. The match is case-sensitive: "TRUE" and "1" also give false.
    m_adminDisabled = coder.decodeStringForKey("AdminDisabled") == "true";
    m_name = coder.decodeStringForKey("Name");
    m_deviceConnectivityPortType = coder.decodeStringForKey("DeviceConnectivityPortType");
    m_wifiNetwork = coder.decodeObject<MPTOVAIOWiFiNetwork>("WifiNetwork");
    m_macAddress = coder.decodeStringForKey("MacAddress");
    // The test keeps three states apart: absent leaves the field unset, "true" gives true, and
    // other text gives false.
    if (auto connected = coder.decodeStringForKey("IsConnected"))
        m_connected = *connected == "true";
    return true;
}

void MPTOVAIOHardwareConfig::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The dd prefix is not declared here; it relies on the xmlns:dd attribute that the enclosing
    // adapter writes.
    coder.encodeString(m_power, "dd:Power");
}

bool MPTOVAIOAdapter::initWithXMLCoder(MPXMLCoder& coder)
{
    m_hardwareConfig = coder.decodeObject<MPTOVAIOHardwareConfig>("HardwareConfig");
    m_resourceNode = coder.decodeObject<MPTOVAResourceNode>("ResourceNode");
    return true;
}

void MPTOVAIOAdapter::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace ns = MPTOVAIONamespaces;
    const std::string io = MPTOVANamespace(ns::kIOManagement);
    // A schemaLocation value is a namespace and its schema file separated by a space, so the
    // leading space in the literal matters. The namespace must be the same string that is bound to
    // xmlns:io below.
    coder.encodeAttribute(io + " ../../schemas/IoMgmt.xsd", "xsi:schemaLocation");
    coder.encodeAttribute(MPTOVANamespace(ns::kSampleOtherNamespace), "xmlns:n1");
    coder.encodeAttribute(MPTOVANamespace(ns::kDictionary), "xmlns:dd");
    coder.encodeAttribute(io, "xmlns:io");
    coder.encodeAttribute(MPTOVANamespace(ns::kResourceMap), "xmlns:map");
    coder.encodeAttribute(MPTOVANamespace(ns::kWiFi), "xmlns:wifi");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeObject(m_hardwareConfig, "io:HardwareConfig");
}

bool MPTOVAIOAdapters::initWithXMLCoder(MPXMLCoder& coder)
{
    // If no array is decoded the list is left as it was, empty for a new object, so callers can
    // loop over it without a check.
    if (auto adapters = coder.decodeArrayOfObjects<MPTOVAIOAdapter>("Adapter"))
        m_adapters = std::move(*adapters);
    return true;
}

std::shared_ptr<MPTOVAIOAdapter> MPTOVAIOAdapters::adapterForResourceType(std::string_view type) const
{
    for (const auto& adapter : m_adapters) {
        // Adapters without a node, or whose node has no type, are passed over. With node types
        // none, "A", "B", "B", asking for "B" returns the third adapter and asking for "b" returns
        // null.
        const auto& node = adapter->resourceNode();
        if (node && node->resourceType() && *node->resourceType() == type)
            return adapter;
    }
    return nullptr;
}
