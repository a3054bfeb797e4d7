#pragma once
// The printer's network applications: the Bonjour (DNS-SD) service name and
// the wireless-direct switch (NetAppsDyn, written back with only what is
// set), the administrator switches (NetAppsSecureDyn, read only), and the
// application configurations of the IO configuration.
// Values: decoded on the data-model thread, then handed whole to the
// thread that asked; a body is changed only on the thread that sends it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

enum MPDirectConnectionState : std::uint32_t {
    MPDirectConnectionStateNone = 0,
    MPDirectConnectionStateEnabled = 1,
    MPDirectConnectionStateDisabled = 2,
};

class MPTOVADNSSDConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVADNSSDConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const std::optional<std::string>& applicationServiceName() const { return m_applicationServiceName; }
    void setApplicationServiceName(std::optional<std::string> name) { m_applicationServiceName = std::move(name); }

private:
    std::optional<std::string> m_applicationServiceName;
};

// An element of an IO adaptor configuration (MPTOVAIOConfig.h).
class MPTOVAApplicationConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAApplicationConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The application's name, then its service name when set.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    // The application, e.g. "Bonjour".
    const std::optional<std::string>& supportName() const { return m_supportName; }
    const std::optional<std::string>& appServiceName() const { return m_appServiceName; }
    void setAppServiceName(std::optional<std::string> name) { m_appServiceName = std::move(name); }

private:
    std::optional<std::string> m_supportName;
    std::optional<std::string> m_appServiceName;
};

class MPTOVANetAppsDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVANetAppsDyn, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The DNS-SD config only when it has a name; the direct-print switch
    // only when a state is set.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaNetAppsDyn"; }
    std::optional<std::string> name() const override { return "nadyn:NetAppsDyn"; }

    // Made empty on first use: never null.
    const std::shared_ptr<MPTOVADNSSDConfig>& DNSSDConfig();
    std::shared_ptr<MPTOVADNSSDConfig> DNSSDConfig() const { return m_DNSSDConfig; }
    void setDNSSDConfig(std::shared_ptr<MPTOVADNSSDConfig> config) { m_DNSSDConfig = std::move(config); }
    // Read: 1 for "enabled", 2 for anything else or no element. New: 0.
    MPDirectConnectionState directConnectionState() const { return m_directConnectionState; }
    void setDirectConnectionState(MPDirectConnectionState state) { m_directConnectionState = state; }

private:
    std::shared_ptr<MPTOVADNSSDConfig> m_DNSSDConfig;
    MPDirectConnectionState m_directConnectionState { MPDirectConnectionStateNone };
};

class MPTOVANetAppsSecureDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVANetAppsSecureDyn, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaNetAppsSecureManifest"; }
    std::optional<std::string> resourceType() const override { return "NetAppsSecureDyn"; }
    std::optional<std::string> name() const override { return "NetAppsSecureDyn"; }

    // Both true when the element is absent, else whether it says "enabled".
    bool remotelyInitiateScans() const { return m_remotelyInitiateScans; }
    bool SFSConfigEnabled() const { return m_SFSConfigEnabled; }

private:
    bool m_remotelyInitiateScans { true };
    bool m_SFSConfigEnabled { true };
};
