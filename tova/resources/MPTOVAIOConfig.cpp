/*
 * Decodes the host name record and the per-port configuration, and encodes the per-port one for
 * sending back. Reading fills the whole nested tree, from ports through network settings to the
 * addresses of each IP version, while writing covers a subset of it. Every initializer returns
 * true, so callers must look at the individual fields to learn what the printer reported. The
 * top-level encoder declares the namespace prefixes that the nested records use when they write
 * their own elements.
 */
#include "tova/resources/MPTOVAIOConfig.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/resources/MPTOVAIONamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAIODeviceConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIOConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIOIPConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIOIPVersionConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIONetworkAdaptorConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIOAdaptorConfig);
PLATFORM_DEFINE_CLASS(MPTOVAIOConfigDyn);

bool MPTOVAIODeviceConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_hostname = coder.decodeStringForKey("Hostname");
    m_defaultHostname = coder.decodeStringForKey("DefaultHostname");
    m_currentConfigMethod = coder.decodeStringForKey("CurrentHostnameConfigByMethod");
    return true;
}

bool MPTOVAIOConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_deviceConfig = coder.decodeObject<MPTOVAIODeviceConfig>("IoDeviceConfig");
    return true;
}

bool MPTOVAIOIPConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_IPAddress = coder.decodeStringForKey("IPAddress");
    m_IPConfigMethod = coder.decodeStringForKey("IPConfigMethod");
    m_defaultGateway = coder.decodeStringForKey("DefaultGateway");
    m_hostName = coder.decodeStringForKey("Hostname");
    m_subnetMask = coder.decodeStringForKey("SubnetMask");
    m_WINSServerName = coder.decodeStringForKey("WINSServerName");
    return true;
}

bool MPTOVAIOIPVersionConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_IPVersionSupport = coder.decodeStringForKey("IPVersionSupport");
    m_IPConfig = coder.decodeObject<MPTOVAIOIPConfig>("IPConfig");
    return true;
}

bool MPTOVAIONetworkAdaptorConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_currentHostName = coder.decodeStringForKey("CurrentHostname");
    m_hardwareAddress = coder.decodeStringForKey("HardwareAddress");
    // A printer that lists no IP versions leaves this vector empty, so an absent list and an empty
    // one look the same to callers.
    if (auto configs = coder.decodeArrayOfObjects<MPTOVAIOIPVersionConfig>("IPVersionConfig"))
        m_IPVersionConfigs = std::move(*configs);
    return true;
}

bool MPTOVAIOAdaptorConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    // The optional is stored as it comes, unlike the other lists here, because the encoder needs
    // to know whether the list was present.
    m_appConfigs = coder.decodeArrayOfObjects<MPTOVAApplicationConfig>("ApplicationConfig");
    m_deviceConnectivityPortType = coder.decodeStringForKey("DeviceConnectivityPortType");
    m_networkAdaptorConfig = coder.decodeObject<MPTOVAIONetworkAdaptorConfig>("NetworkAdaptorConfig");
    return true;
}

void MPTOVAIOAdaptorConfig::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // An unset list writes nothing at all, whereas a list that is set but empty still reaches the
    // coder.
    if (m_appConfigs)
        coder.encodeArrayOfObjects(*m_appConfigs, "dd3:ApplicationConfig");
    // The port type goes out next to the application configurations, which keeps each written
    // entry tied to its port. The network settings read above are not sent.
    coder.encodeString(m_deviceConnectivityPortType, "dd:DeviceConnectivityPortType");
}

bool MPTOVAIOConfigDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    if (auto configs = coder.decodeArrayOfObjects<MPTOVAIOAdaptorConfig>("IOAdaptorConfig"))
        m_adaptorConfigs = std::move(*configs);
    return true;
}

void MPTOVAIOConfigDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace ns = MPTOVAIONamespaces;
    // Each namespace is held in a local because it is used twice, once for its prefix and once in
    // the schema locations, and the two must agree.
    const std::string dd = MPTOVANamespace(ns::kDictionary);
    const std::string dd2 = MPTOVANamespace(ns::kDictionary2);
    const std::string dd3 = MPTOVANamespace(ns::kDictionary3);
    const std::string iocfgdyn = MPTOVANamespace(ns::kIOConfigDyn);
    const std::string iocfgdyn2 = MPTOVANamespace(ns::kIOConfigDyn2);
    const std::string tova = MPTOVANamespace(ns::kTOVA);
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(dd, "xmlns:dd");
    coder.encodeAttribute(dd2, "xmlns:dd2");
    coder.encodeAttribute(dd3, "xmlns:dd3");
    coder.encodeAttribute(iocfgdyn, "xmlns:iocfgdyn");
    coder.encodeAttribute(iocfgdyn2, "xmlns:iocfgdyn2");
    coder.encodeAttribute(tova, "xmlns:tova");
    // Six pairs of namespace and schema file in one space-separated string. The spaces inside the
    // literals separate the twelve items; losing one would merge two items and shift every pair
    // after it.
    coder.encodeAttribute(dd + " dd/DataDictionaryMasterTOVA.xsd " + dd2 + " dd2/DataDictionaryMasterTOVA.xsd " + dd3
            + " dd3/DataDictionaryMasterTOVA.xsd " + iocfgdyn + " IOConfigDyn.xsd " + iocfgdyn2 + " tova2/IOConfigDyn.xsd "
            + tova + " TOVA.xsd",
        "xsi:schemaLocation");
    // Each entry writes its elements with the dd and dd3 prefixes declared above, so those
    // declarations must stay even though the entries are encoded elsewhere.
    coder.encodeArrayOfObjects(m_adaptorConfigs, "dd3:IOAdaptorConfig");
}
