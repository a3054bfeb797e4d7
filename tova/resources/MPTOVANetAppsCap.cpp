/*
 * Reads the limits of the service name from either of two capability documents into the same
 * capability type, so both sources can be used alike, and from the first also the direct-print
 * support.
 */
#include "tova/resources/MPTOVANetAppsCap.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVANetAppsCap);
PLATFORM_DEFINE_CLASS(MPTOVAIOConfigCap);

bool MPTOVANetAppsCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_appServiceName = coder.decodeObject<MPTOVAStringCapability>("DNSSDConfigSupport/ApplicationServiceName");
    m_directPrintSupport = coder.decodeObject<MPTOVACapabilityImpl>("DirectPrintSupport");
    return true;
}

bool MPTOVAIOConfigCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_appServiceName = coder.decodeObject<MPTOVAStringCapability>(
        "IOAdaptorConfigSupportCap/ApplicationConfigSupport/BonjourConfigSupport/BonjourServiceName");
    return true;
}
