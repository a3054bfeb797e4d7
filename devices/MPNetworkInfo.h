#pragma once
// The record of one printer network adapter (wired, Wi-Fi station,
// wireless direct), or of one Wi-Fi network the printer can see, with what
// the connection screens show of it. A plain mutable value: whoever builds
// it sets the fields one by one.
// Not thread-safe: used on one thread at a time (the main thread in
// practice).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "tova/resources/IMPCapability.h"

enum MPNetworkType : std::uint32_t {
    MPNetworkTypeUnknown = 0,
    MPNetworkTypeWired = 1,
    MPNetworkTypeWireless = 2,
    MPNetworkTypeWirelessDirect = 3,
};

enum MPEncryptionType : std::int32_t {
    MPEncryptionTypeNone = 0,
    MPEncryptionTypeWEP = 1,
    MPEncryptionTypeWPAPSK = 2,
    MPEncryptionTypeWPA2 = 3,
    MPEncryptionTypeUnknown = 4,
};

class MPNetworkInfo : public platform::Object {
    PLATFORM_CLASS(MPNetworkInfo, platform::Object)
public:
    // 0 "none", 1 "WEP", 2 "WPA_PSK", 3 "WPA2"; nothing for any other value.
    static std::optional<std::string> stringFromEncryptionType(std::int32_t type);
    // The reverse, exact and case-sensitive; anything else (and nothing) is 4.
    static MPEncryptionType encryptionTypeFromString(const std::optional<std::string>& text);

    bool isConnected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    bool isPowerOn() const { return m_powerOn; }
    void setPowerOn(bool on) { m_powerOn = on; }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    const std::optional<std::string>& hostName() const { return m_hostName; }
    void setHostName(std::optional<std::string> name) { m_hostName = std::move(name); }
    const std::optional<std::string>& IPAddress() const { return m_IPAddress; }
    void setIPAddress(std::optional<std::string> address) { m_IPAddress = std::move(address); }
    const std::optional<std::string>& hardwareAddress() const { return m_hardwareAddress; }
    void setHardwareAddress(std::optional<std::string> address) { m_hardwareAddress = std::move(address); }
    std::uint32_t networkType() const { return m_networkType; }
    void setNetworkType(std::uint32_t type) { m_networkType = type; }
    std::uint32_t signalStrength() const { return m_signalStrength; }
    void setSignalStrength(std::uint32_t strength) { m_signalStrength = strength; }
    const std::shared_ptr<IMPStringValue>& bonjourName() const { return m_bonjourName; }
    void setBonjourName(std::shared_ptr<IMPStringValue> name) { m_bonjourName = std::move(name); }
    const std::optional<std::string>& IPv6Address() const { return m_IPv6Address; }
    void setIPv6Address(std::optional<std::string> address) { m_IPv6Address = std::move(address); }
    // Hexadecimal text of the name's bytes, checked against the SSID capability.
    const std::shared_ptr<IMPStringValue>& SSID() const { return m_SSID; }
    void setSSID(std::shared_ptr<IMPStringValue> ssid) { m_SSID = std::move(ssid); }
    std::int32_t encryptionType() const { return m_encryptionType; }
    void setEncryptionType(std::int32_t type) { m_encryptionType = type; }
    const std::optional<std::string>& authenticationMode() const { return m_authenticationMode; }
    void setAuthenticationMode(std::optional<std::string> mode) { m_authenticationMode = std::move(mode); }
    // The WEP key or WPA pass phrase as the printer stores it (hexadecimal text).
    const std::shared_ptr<IMPStringValue>& passPhrase() const { return m_passPhrase; }
    void setPassPhrase(std::shared_ptr<IMPStringValue> passPhrase) { m_passPhrase = std::move(passPhrase); }
    const std::optional<std::string>& humanReadableSSID() const { return m_humanReadableSSID; }
    void setHumanReadableSSID(std::optional<std::string> ssid) { m_humanReadableSSID = std::move(ssid); }
    const std::optional<std::string>& humanReadablePassPhrase() const { return m_humanReadablePassPhrase; }
    void setHumanReadablePassPhrase(std::optional<std::string> passPhrase) { m_humanReadablePassPhrase = std::move(passPhrase); }

    // "02005E10000A" → "02:00:5E:10:00:0A"; nothing for an address shorter
    // than 3 characters.
    std::optional<std::string> humanReadableHardwareAddress() const;
    // The localised name of the adapter kind; nothing for an unknown kind.
    std::optional<std::string> displayName() const;
    // Connected or not, enabled or disabled for wireless direct (localised).
    std::string status() const;
    // The name of the image that shows the adapter: wired connected or not,
    // else signal bars.
    std::string iconName() const;
    // The default description and the fields that are set. The pass phrase
    // is never written out, only whether there is one.
    std::string description() const override;

private:
    bool m_connected { false };
    bool m_powerOn { false };
    std::optional<std::string> m_name;
    std::optional<std::string> m_hostName;
    std::optional<std::string> m_IPAddress;
    std::optional<std::string> m_hardwareAddress;
    std::uint32_t m_networkType { MPNetworkTypeUnknown };
    std::uint32_t m_signalStrength { 0 };
    std::shared_ptr<IMPStringValue> m_bonjourName;
    std::optional<std::string> m_IPv6Address;
    std::shared_ptr<IMPStringValue> m_SSID;
    std::int32_t m_encryptionType { MPEncryptionTypeNone };
    std::optional<std::string> m_authenticationMode;
    std::shared_ptr<IMPStringValue> m_passPhrase;
    std::optional<std::string> m_humanReadableSSID;
    std::optional<std::string> m_humanReadablePassPhrase;
};
