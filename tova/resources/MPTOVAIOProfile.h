#pragma once
// A wireless adapter's active profile: the network the Wi-Fi station joins
// (name, encryption, key, authentication mode) or the network the
// wireless-direct access point offers. Read to show the current network;
// written to join a network during set-up or to rename the direct network.
// Values: decoded on the data-model thread, then handed whole to the
// thread that asked; a body is built on the thread that sends it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVAIOWpaPassPhraseInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOWpaPassPhraseInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The pass phrase, then the fixed "autoWPA" and "AESOrTKIP".
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    // As the printer stores it: hexadecimal text of its bytes.
    const std::optional<std::string>& passPhrase() const { return m_passPhrase; }
    void setPassPhrase(std::optional<std::string> passPhrase) { m_passPhrase = std::move(passPhrase); }

private:
    std::optional<std::string> m_passPhrase;
};

// Written only; never read back.
class MPTOVAIOWepKey : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOWepKey, platform::Object)
public:
    // The key, then array index 0.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const std::optional<std::string>& wepKey() const { return m_wepKey; }
    void setWepKey(std::optional<std::string> key) { m_wepKey = std::move(key); }

private:
    std::optional<std::string> m_wepKey;
};

// Written only; never read back.
class MPTOVAIOWepKeys : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOWepKeys, platform::Object)
public:
    // The key, its bit depth, then key index "auto".
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const std::shared_ptr<MPTOVAIOWepKey>& ioWepKey() const { return m_ioWepKey; }
    void setIoWepKey(std::shared_ptr<MPTOVAIOWepKey> key) { m_ioWepKey = std::move(key); }

    // The bit depth a key needs: "WEP104" for a 13-byte key (13 characters,
    // or 26 hexadecimal digits typed as characters), "WEP40" for a 5-byte
    // one and for any other length. A key given as hexadecimal text of its
    // bytes (an even number of hexadecimal digits) is measured in the bytes
    // it stands for.
    static std::string bitDepthForKey(const std::optional<std::string>& key);

private:
    std::shared_ptr<MPTOVAIOWepKey> m_ioWepKey;
};

class MPTOVAIOWirelessAdapterProfileKeyInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOWirelessAdapterProfileKeyInfo, platform::Object)
public:
    static std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo> keyInfoWithWepKey(std::optional<std::string> key);
    static std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo> keyInfoWithWpaPassPhrase(std::optional<std::string> passPhrase);

    // Reads the WPA part only.
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The WEP keys, then the WPA pass phrase.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    const std::shared_ptr<MPTOVAIOWpaPassPhraseInfo>& wpaPassPhraseInfo() const { return m_wpaPassPhraseInfo; }
    void setWpaPassPhraseInfo(std::shared_ptr<MPTOVAIOWpaPassPhraseInfo> info) { m_wpaPassPhraseInfo = std::move(info); }
    const std::shared_ptr<MPTOVAIOWepKeys>& ioWepKeys() const { return m_ioWepKeys; }
    void setIoWepKeys(std::shared_ptr<MPTOVAIOWepKeys> keys) { m_ioWepKeys = std::move(keys); }

private:
    std::shared_ptr<MPTOVAIOWpaPassPhraseInfo> m_wpaPassPhraseInfo;
    std::shared_ptr<MPTOVAIOWepKeys> m_ioWepKeys;
};

// The wireless-direct access point's profile; written as its SSID only.
class MPTOVAIOAccessPointProfile : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOAccessPointProfile, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // Hexadecimal text of the network name's bytes.
    const std::optional<std::string>& SSID() const { return m_SSID; }
    void setSSID(std::optional<std::string> ssid) { m_SSID = std::move(ssid); }
    // "none", "WEP", "WPA_PSK", "WPA2" as the printer writes them.
    const std::optional<std::string>& encryptionType() const { return m_encryptionType; }
    void setEncryptionType(std::optional<std::string> type) { m_encryptionType = std::move(type); }
    const std::optional<std::string>& authenticationMode() const { return m_authenticationMode; }
    void setAuthenticationMode(std::optional<std::string> mode) { m_authenticationMode = std::move(mode); }
    const std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo>& keyInfo() const { return m_keyInfo; }
    void setKeyInfo(std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo> info) { m_keyInfo = std::move(info); }

protected:
    std::optional<std::string> m_SSID;
    std::optional<std::string> m_encryptionType;
    std::optional<std::string> m_authenticationMode;
    std::shared_ptr<MPTOVAIOWirelessAdapterProfileKeyInfo> m_keyInfo;
};

// The Wi-Fi station's profile: written as encryption, key info,
// authentication mode and SSID, in that order.
class MPTOVAIOWifiProfile : public MPTOVAIOAccessPointProfile {
    PLATFORM_CLASS(MPTOVAIOWifiProfile, MPTOVAIOAccessPointProfile)
public:
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
};

class MPTOVAIOWirelessAdapterProfile : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOWirelessAdapterProfile, platform::Object)
public:
    MPTOVAIOWirelessAdapterProfile() = default;
    explicit MPTOVAIOWirelessAdapterProfile(std::shared_ptr<MPTOVAIOAccessPointProfile> profile)
        : m_wirelessProfile(std::move(profile)) { }

    // "WifiProfile", and only without it "AccessPointProfile".
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // "io:WifiProfile" for exactly a Wi-Fi profile, else "io:AccessPointProfile".
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const std::shared_ptr<MPTOVAIOAccessPointProfile>& wirelessProfile() const { return m_wirelessProfile; }
    void setWirelessProfile(std::shared_ptr<MPTOVAIOAccessPointProfile> profile) { m_wirelessProfile = std::move(profile); }

private:
    std::shared_ptr<MPTOVAIOAccessPointProfile> m_wirelessProfile;
};

class MPTOVAIOProfile : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOProfile, platform::Object)
public:
    MPTOVAIOProfile() = default;
    explicit MPTOVAIOProfile(std::shared_ptr<MPTOVAIOWirelessAdapterProfile> profile)
        : m_adapterProfile(std::move(profile)) { }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> resourceType() const override { return "ActiveProfile"; }
    std::optional<std::string> name() const override { return "io:Profile"; }

    const std::shared_ptr<MPTOVAIOWirelessAdapterProfile>& adapterProfile() const { return m_adapterProfile; }

private:
    std::shared_ptr<MPTOVAIOWirelessAdapterProfile> m_adapterProfile;
};
