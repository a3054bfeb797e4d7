/*
 * Converts wireless profiles to and from XML. On writing, the outermost object declares the
 * namespaces and hands its child to the coder, and each level below adds its own elements down to
 * the key. Reading follows the same nesting with unprefixed names, but takes in less than is
 * written: WEP keys are left out. The initialisers return true whatever they find, so a caller has
 * to check the members and not the result.
 */
#include "tova/resources/MPTOVAIOProfile.h"

#include <algorithm>
#include <cctype>

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/resources/MPTOVAIONamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAIOWpaPassPhraseInfo);
PLATFORM_DEFINE_CLASS(MPTOVAIOWepKey);
PLATFORM_DEFINE_CLASS(MPTOVAIOWepKeys);
PLATFORM_DEFINE_CLASS(MPTOVAIOWirelessAdapterProfileKeyInfo);
PLATFORM_DEFINE_CLASS(MPTOVAIOAccessPointProfile);
PLATFORM_DEFINE_CLASS(MPTOVAIOWifiProfile);
PLATFORM_DEFINE_CLASS(MPTOVAIOWirelessAdapterProfile);
PLATFORM_DEFINE_CLASS(MPTOVAIOProfile);

bool MPTOVAIOWpaPassPhraseInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    m_passPhrase = coder.decodeStringForKey("PassPhrase");
    return true;
}

void MPTOVAIOWpaPassPhraseInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_passPhrase, "wifi:PassPhrase");
    // Neither value is kept on reading, so a decoded object that is written again gets these two,
    // whatever its document said.
    coder.encodeString("autoWPA", "wifi:RsnAuthorization");
    coder.encodeString("AESOrTKIP", "wifi:RsnEncryption");
}

void MPTOVAIOWepKey::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_wepKey, "wifi:WepKey");
    coder.encodeNumber(platform::Value(0), "wifi:WepArrayIndex");
}

std::string MPTOVAIOWepKeys::bitDepthForKey(const std::optional<std::string>& key)
{
    if (!key)
        return "WEP40";
    std::size_t length = key->size();
    // An empty key passes this test too, with length 0, and ends as "WEP40". The lambda takes
    // unsigned char because isxdigit is undefined for negative values, which a plain char above
    // 127 can be.
    const bool hexadecimal = length % 2 == 0
        && std::all_of(key->begin(), key->end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    // Two digits stand for one byte: 26 digits count as 13 and give "WEP104", 10 digits count as 5
    // and give "WEP40". A 13-character key has an odd length, is never halved, and gives "WEP104".
    // With 52 digits the halved length is 26, the other accepted value.
    if (hexadecimal)
        length /= 2;
    // 13 bytes, or 26 hexadecimal digits typed as characters, make a 104-bit key.
    return length == 13 || length == 26 ? "WEP104" : "WEP40";
}

void MPTOVAIOWepKeys::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeObject(m_ioWepKey, "io:WepKey");
    // Without a key object the depth is still written, as "WEP40".
    coder.encodeString(bitDepthForKey(m_ioWepKey ? m_ioWepKey->wepKey() : std::nullopt), "wifi:WEPBitDepth");
    coder.encodeString("auto", "wifi:WEPKeyIndex");
}

std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo> MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWepKey(std::optional<std::string> key)
{
    // The key is wrapped in the two inner objects that the nested elements need; the WPA part of
    // the result stays null.
    auto wepKey = std::make_shared<MPTOVAIOWepKey>();
    wepKey->setWepKey(std::move(key));
    auto keys = std::make_shared<MPTOVAIOWepKeys>();
    keys->setIoWepKey(wepKey);
    auto info = std::make_shared<MPTOVAIOWirelessAdapterProfileKeyInfo>();
    info->setIoWepKeys(keys);
    return info;
}

std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo> MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWpaPassPhrase(
    std::optional<std::string> passPhrase)
{
    // The counterpart for WPA has one wrapper less, and leaves the WEP part null.
    auto wpa = std::make_shared<MPTOVAIOWpaPassPhraseInfo>();
    wpa->setPassPhrase(std::move(passPhrase));
    auto info = std::make_shared<MPTOVAIOWirelessAdapterProfileKeyInfo>();
    info->setWpaPassPhraseInfo(wpa);
    return info;
}

bool MPTOVAIOWirelessAdapterProfileKeyInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    // Info read for a WEP network therefore carries no key, and writing it back cannot restore
    // one.
    m_wpaPassPhraseInfo = coder.decodeObject<MPTOVAIOWpaPassPhraseInfo>("WpaPassPhraseInfo");
    return true;
}

void MPTOVAIOWirelessAdapterProfileKeyInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeObject(m_ioWepKeys, "io:WepKeys");
    coder.encodeObject(m_wpaPassPhraseInfo, "io:WpaPassPhraseInfo");
}

bool MPTOVAIOAccessPointProfile::initWithXMLCoder(MPXMLCoder& coder)
{
    // MPTOVAIOWifiProfile inherits this decoder unchanged, so both kinds of profile read the same
    // four fields although they write different ones.
    m_SSID = coder.decodeStringForKey("SSID");
    m_encryptionType = coder.decodeStringForKey("EncryptionType");
    m_authenticationMode = coder.decodeStringForKey("AuthenticationMode");
    m_keyInfo = coder.decodeObject<MPTOVAIOWirelessAdapterProfileKeyInfo>("KeyInfo");
    return true;
}

void MPTOVAIOAccessPointProfile::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_SSID, "wifi:SSID");
}

void MPTOVAIOWifiProfile::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_encryptionType, "wifi:EncryptionType");
    coder.encodeObject(m_keyInfo, "io:KeyInfo");
    coder.encodeString(m_authenticationMode, "wifi:AuthenticationMode");
    // The base class adds the SSID, and calling it last is what puts the SSID after the
    // authentication mode. Fields added to the base encoder would show up in Wi-Fi profiles as
    // well.
    MPTOVAIOAccessPointProfile::encodeWithXMLCoder(coder);
}

bool MPTOVAIOWirelessAdapterProfile::initWithXMLCoder(MPXMLCoder& coder)
{
    // Both kinds land in one base-class pointer; the object's own class later decides which
    // element name it is written under.
    m_wirelessProfile = coder.decodeObject<MPTOVAIOWifiProfile>("WifiProfile");
    if (!m_wirelessProfile)
        m_wirelessProfile = coder.decodeObject<MPTOVAIOAccessPointProfile>("AccessPointProfile");
    return true;
}

void MPTOVAIOWirelessAdapterProfile::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    if (!m_wirelessProfile)
        return;
    // Comparing class objects is an exact test: a class derived from MPTOVAIOWifiProfile would be
    // written as "io:AccessPointProfile".
    const bool wifi = &m_wirelessProfile->objectClass() == &MPTOVAIOWifiProfile::staticClass();
    coder.encodeObject(m_wirelessProfile, wifi ? "io:WifiProfile" : "io:AccessPointProfile");
}

bool MPTOVAIOProfile::initWithXMLCoder(MPXMLCoder& coder)
{
    m_adapterProfile = coder.decodeObject<MPTOVAIOWirelessAdapterProfile>("AdapterProfile");
    return true;
}

void MPTOVAIOProfile::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace ns = MPTOVAIONamespaces;
    // Each namespace is built once because it is used twice, in its prefix declaration and in the
    // schema location, and the two have to agree.
    const std::string dd = MPTOVANamespace(ns::kDictionary);
    const std::string io = MPTOVANamespace(ns::kIOManagement);
    const std::string wifi = MPTOVANamespace(ns::kWiFi);
    // The declarations belong on this outer element so that the io: and wifi: names nested below
    // it resolve; xsi is needed for the schemaLocation attribute itself.
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(dd, "xmlns:dd");
    coder.encodeAttribute(io, "xmlns:io");
    coder.encodeAttribute(wifi, "xmlns:wifi");
    // The value is a space-separated list of pairs, a namespace followed by its schema file, so
    // the spaces inside the literals matter.
    coder.encodeAttribute(dd + " dd/DataDictionaryMasterTOVA.xsd " + io + " IoMgmt.xsd " + wifi + " wifi/wifi.xsd",
        "xsi:schemaLocation");
    coder.encodeObject(m_adapterProfile, "io:AdapterProfile");
}
