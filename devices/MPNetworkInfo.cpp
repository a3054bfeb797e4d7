/*
 * Turns the stored facts about one network connection into text for people and logs: names,
 * status, icon names and a description. The methods read the members and change none of them, so
 * they can be called in any order. Values that have no text come back as nullopt, which the
 * description then leaves out.
 */
#include "devices/MPNetworkInfo.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Value.h"

PLATFORM_DEFINE_CLASS(MPNetworkInfo);

std::optional<std::string> MPNetworkInfo::stringFromEncryptionType(std::int32_t type)
{
    switch (type) {
    case MPEncryptionTypeNone: return "none";
    case MPEncryptionTypeWEP: return "WEP";
    case MPEncryptionTypeWPAPSK: return "WPA_PSK";
    case MPEncryptionTypeWPA2: return "WPA2";
    default: return std::nullopt;
    }
}

// The match is exact and case-sensitive: "wpa2" gives the unknown type, and so does an absent
// text, since an empty optional equals none of the literals.
MPEncryptionType MPNetworkInfo::encryptionTypeFromString(const std::optional<std::string>& text)
{
    if (text == "none")
        return MPEncryptionTypeNone;
    if (text == "WEP")
        return MPEncryptionTypeWEP;
    if (text == "WPA_PSK")
        return MPEncryptionTypeWPAPSK;
    if (text == "WPA2")
        return MPEncryptionTypeWPA2;
    return MPEncryptionTypeUnknown;
}

std::optional<std::string> MPNetworkInfo::humanReadableHardwareAddress() const
{
    // With fewer than three characters there is no second pair to set apart.
    if (!m_hardwareAddress || m_hardwareAddress->size() < 3)
        return std::nullopt;
    std::string text = *m_hardwareAddress;
    // Puts a colon after each pair of characters, stepping by three to pass the pair and the colon
    // just added. "A1B2C3" becomes "A1:B2C3" at index 2 and "A1:B2:C3" at index 5; index 8 equals
    // the new length and ends the loop. The size must be read anew each time because the text
    // grows. The stored address is expected without separators.
    for (std::size_t index = 2; index < text.size(); index += 3)
        text.insert(index, 1, ':');
    return text;
}

std::optional<std::string> MPNetworkInfo::displayName() const
{
    switch (m_networkType) {
    case MPNetworkTypeWired: return platform::localized("cWiredNetwork");
    case MPNetworkTypeWireless: return platform::localized("cWirelessNetwork");
    case MPNetworkTypeWirelessDirect: return platform::localized("cVQWirelessDirect");
    default: return std::nullopt;
    }
}

std::string MPNetworkInfo::status() const
{
    // A direct connection is spoken of as enabled or disabled, the other types as connected or
    // not.
    const bool direct = m_networkType == MPNetworkTypeWirelessDirect;
    if (m_connected)
        return platform::localized(direct ? "cEnabled" : "cConnected");
    return platform::localized(direct ? "cDisabled" : "cNotConnected");
}

std::string MPNetworkInfo::iconName() const
{
    if (m_networkType == MPNetworkTypeWired)
        return m_connected ? "WiredConnected" : "WiredNotConnected";
    // Reached by each type but wired, and the connected flag plays no part here. Strength 1 or
    // less gives the first icon, 2 and 3 the second, 4 and up the third.
    if (m_signalStrength <= 1)
        return "Wi-Fi-Signal-1";
    if (m_signalStrength <= 3)
        return "Wi-Fi-Signal-2";
    return "Wi-Fi-Signal-3";
}

std::string MPNetworkInfo::description() const
{
    platform::Value fields = platform::Value::dictionary({
        { "powerOn", m_powerOn },
        { "connected", m_connected },
        { "signalStrength", m_signalStrength },
    });
    // Leaves an absent text out altogether instead of showing an empty field.
    auto setText = [&](const char* key, const std::optional<std::string>& text) {
        if (text)
            fields.set(key, *text);
    };
    setText("name", m_name);
    setText("hostName", m_hostName);
    setText("IPAddress", m_IPAddress);
    setText("IPv6Address", m_IPv6Address);
    setText("hardwareAddress", m_hardwareAddress);
    // The SSID object may be missing, so it is tested before its value is read.
    if (m_SSID)
        setText("SSID", m_SSID->value());
    setText("humanReadableSSID", m_humanReadableSSID);
    setText("authenticationMode", m_authenticationMode);
    // Descriptions reach logs: a secret shows only as being there.
    if ((m_passPhrase && m_passPhrase->value()) || m_humanReadablePassPhrase)
        fields.set("passPhrase", "<set>");
    // An encryption type without a text, such as the unknown one, adds no field.
    setText("encryptionType", stringFromEncryptionType(m_encryptionType));
    return platform::Object::description() + " " + fields.description();
}
