/*
 * Decodes the WifiNetwork elements into m_networks; when the coder yields no array, the list keeps
 * its earlier content.
 */
#include "tova/resources/MPTOVAIOWifiNetworks.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAIOWifiNetworks);

bool MPTOVAIOWifiNetworks::initWithXMLCoder(MPXMLCoder& coder)
{
    if (auto networks = coder.decodeArrayOfObjects<MPTOVAIOWiFiNetwork>("WifiNetwork"))
        m_networks = std::move(*networks);
    return true;
}
