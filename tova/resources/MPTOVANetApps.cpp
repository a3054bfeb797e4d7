/*
 * Reads and writes the network application resources. Reading looks elements up by their bare
 * names, while writing uses prefixed names whose namespaces the root element declares first. An
 * update body is made by setting members on a new object and encoding it, so members left unset
 * produce no element. The secure switches are only read, and there a missing element counts as on,
 * whereas a missing direct-print element counts as disabled.
 */
#include "tova/resources/MPTOVANetApps.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/NSString+TOVAExtension.h"
#include "tova/resources/MPTOVAIONamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVADNSSDConfig);
PLATFORM_DEFINE_CLASS(MPTOVAApplicationConfig);
PLATFORM_DEFINE_CLASS(MPTOVANetAppsDyn);
PLATFORM_DEFINE_CLASS(MPTOVANetAppsSecureDyn);

namespace tova_net_apps_detail {

// True when absent, else "enabled" exactly.
bool enabledUnlessSaidOtherwise(const std::optional<std::string>& text)
{
    // Absence is tested first because isEnabled alone would make it false. No element gives true,
    // "disabled" gives false.
    return !text || NSString_TOVAExtension::isEnabled(text);
}

} // namespace tova_net_apps_detail

bool MPTOVADNSSDConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_applicationServiceName = coder.decodeStringForKey("ApplicationServiceName");
    return true;
}

void MPTOVADNSSDConfig::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_applicationServiceName, "dd:ApplicationServiceName");
}

bool MPTOVAApplicationConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_supportName = coder.decodeStringForKey("ApplicationSupport");
    m_appServiceName = coder.decodeStringForKey("ApplicationServiceName");
    return true;
}

void MPTOVAApplicationConfig::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_supportName, "dd:ApplicationSupport");
    coder.encodeString(m_appServiceName, "dd:ApplicationServiceName");
}

bool MPTOVANetAppsDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_DNSSDConfig = coder.decodeObject<MPTOVADNSSDConfig>("DNSSDConfig");
    // A document without DirectPrint decodes as Disabled, not None, so an object that was read and
    // is encoded again writes the switch.
    m_directConnectionState = NSString_TOVAExtension::isEnabled(coder.decodeStringForKey("DirectPrint"))
        ? MPDirectConnectionStateEnabled
        : MPDirectConnectionStateDisabled;
    return true;
}

const std::shared_ptr<MPTOVADNSSDConfig>& MPTOVANetAppsDyn::DNSSDConfig()
{
    // Creating the config on a mere read adds nothing to a later body: encoding skips a config
    // that has no service name.
    if (!m_DNSSDConfig)
        m_DNSSDConfig = std::make_shared<MPTOVADNSSDConfig>();
    return m_DNSSDConfig;
}

void MPTOVANetAppsDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace ns = MPTOVAIONamespaces;
    const std::string nadyn = MPTOVANamespace(ns::kNetAppsDyn);
    coder.encodeAttribute(MPTOVANamespace(ns::kDictionary), "xmlns:dd");
    coder.encodeAttribute(MPTOVANamespace(ns::kDictionary3), "xmlns:dd3");
    coder.encodeAttribute(nadyn, "xmlns:nadyn");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(nadyn + " ../schemas/NetAppsDyn.xsd", "xsi:schemaLocation");
    if (m_DNSSDConfig && m_DNSSDConfig->applicationServiceName())
        coder.encodeObject(m_DNSSDConfig, "nadyn:DNSSDConfig");
    if (m_directConnectionState != MPDirectConnectionStateNone)
        coder.encodeString(m_directConnectionState == MPDirectConnectionStateEnabled ? "enabled" : "disabled",
            "nadyn:DirectPrint");
}

bool MPTOVANetAppsSecureDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_remotelyInitiateScans = tova_net_apps_detail::enabledUnlessSaidOtherwise(coder.decodeStringForKey("RemotelyInitiatedScans"));
    m_SFSConfigEnabled = tova_net_apps_detail::enabledUnlessSaidOtherwise(coder.decodeStringForKey("SolutionsSettings/SFSConfig/State"));
    return true;
}
