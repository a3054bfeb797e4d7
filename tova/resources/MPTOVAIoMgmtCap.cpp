/*
 * Decodes the text limits for SSIDs, WEP key and pass phrase, each from its own path in the
 * element, and folds the listed connection ports into one bit mask.
 */
#include "tova/resources/MPTOVAIoMgmtCap.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/resources/MPTOVACapability.h"

PLATFORM_DEFINE_CLASS(MPTOVAIoMgmtCap);

bool MPTOVAIoMgmtCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_directSSIDCap = coder.decodeObject<MPTOVAStringCapability>("AccessPointProfileSupport/SSID");
    m_wifiSSIDCap = coder.decodeObject<MPTOVAStringCapability>("WifiProfileSupport/SSID");
    // Each text adds its bit with OR, so repeats and order do not matter and unknown texts add 0:
    // "ethernet" and "wifiEmbedded" give 1 | 2 = 3.
    std::uint32_t ports = 0;
    for (const auto& text :
        coder.decodeArrayOfStringsforKey("HardwareConfigSupport/DeviceConnectivityPortTypeSupport/DeviceConnectivityPortType"))
        ports |= portTypeFromString(text);
    setPortType(ports);
    m_wepKeyCap = coder.decodeObject<MPTOVAStringCapability>("WifiProfileSupport/KeyInfoSupport/WepKeysSupport/WepKeySupport/WepKey");
    m_wpaPassPhraseCap = coder.decodeObject<MPTOVAStringCapability>("WifiProfileSupport/KeyInfoSupport/WpaPassPhraseInfoSupport/PassPhrase");
    return true;
}

std::uint32_t MPTOVAIoMgmtCap::portTypeFromString(std::string_view text)
{
    if (text == "ethernet")
        return MPPortTypeEthernet;
    if (text == "wifiEmbedded")
        return MPPortTypeWifiEmbedded;
    return 0;
}
