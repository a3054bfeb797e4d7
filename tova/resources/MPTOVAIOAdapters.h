#pragma once
// The printer's network adapters (the Adapters resource of the IO
// management manifest): each adapter's hardware configuration and the
// resource node through which it is reached. An adapter alone is the body
// that switches its power.
// Values: decoded on the data-model thread, then handed whole to the
// thread that asked; not changed afterwards (request bodies are built on
// the thread that sends them).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVATree.h"

class MPTOVAIOSignalInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOSignalInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::int64_t>& minSignalStrength() const { return m_minSignalStrength; }
    const std::optional<std::int64_t>& signalStrength() const { return m_signalStrength; }
    const std::optional<std::int64_t>& maxSignalStrength() const { return m_maxSignalStrength; }
    const std::optional<std::int64_t>& dBm() const { return m_dBm; }
    const std::optional<std::int64_t>& rank() const { return m_rank; }

private:
    std::optional<std::int64_t> m_minSignalStrength;
    std::optional<std::int64_t> m_signalStrength;
    std::optional<std::int64_t> m_maxSignalStrength;
    std::optional<std::int64_t> m_dBm;
    std::optional<std::int64_t> m_rank;
};

// One Wi-Fi network: the one an adapter is on, or one the printer sees.
class MPTOVAIOWiFiNetwork : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOWiFiNetwork, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // Hexadecimal text of the name's bytes.
    const std::optional<std::string>& SSID() const { return m_SSID; }
    const std::optional<std::string>& BSSID() const { return m_BSSID; }
    const std::optional<std::string>& communicationMode() const { return m_communicationMode; }
    const std::optional<std::int64_t>& channel() const { return m_channel; }
    const std::shared_ptr<MPTOVAIOSignalInfo>& signalInfo() const { return m_signalInfo; }
    const std::optional<std::string>& encryptionType() const { return m_encryptionType; }
    const std::optional<std::string>& compatibility() const { return m_compatibility; }
    const std::optional<std::string>& WPSSupport() const { return m_WPSSupport; }
    const std::optional<std::string>& authenticationMode() const { return m_authenticationMode; }

private:
    std::optional<std::string> m_SSID;
    std::optional<std::string> m_BSSID;
    std::optional<std::string> m_communicationMode;
    std::optional<std::int64_t> m_channel;
    std::shared_ptr<MPTOVAIOSignalInfo> m_signalInfo;
    std::optional<std::string> m_encryptionType;
    std::optional<std::string> m_compatibility;
    std::optional<std::string> m_WPSSupport;
    std::optional<std::string> m_authenticationMode;
};

// Written with its power only.
class MPTOVAIOHardwareConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOHardwareConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // "on" or "off" as the printer writes it.
    const std::optional<std::string>& power() const { return m_power; }
    void setPower(std::optional<std::string> power) { m_power = std::move(power); }
    // "true" exactly.
    bool adminDisabled() const { return m_adminDisabled; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& deviceConnectivityPortType() const { return m_deviceConnectivityPortType; }
    const std::shared_ptr<MPTOVAIOWiFiNetwork>& wifiNetwork() const { return m_wifiNetwork; }
    const std::optional<std::string>& macAddress() const { return m_macAddress; }
    // "true" exactly; nothing when the element is absent.
    const std::optional<bool>& connected() const { return m_connected; }

private:
    std::optional<std::string> m_power;
    bool m_adminDisabled { false };
    std::optional<std::string> m_name;
    std::optional<std::string> m_deviceConnectivityPortType;
    std::shared_ptr<MPTOVAIOWiFiNetwork> m_wifiNetwork;
    std::optional<std::string> m_macAddress;
    std::optional<bool> m_connected;
};

// Read inside Adapters; written alone at its node's URL to switch its power.
class MPTOVAIOAdapter : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOAdapter, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // Root "io:Adapter" with its namespaces, then the hardware config's power.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return "io:Adapter"; }

    const std::shared_ptr<MPTOVAIOHardwareConfig>& hardwareConfig() const { return m_hardwareConfig; }
    void setHardwareConfig(std::shared_ptr<MPTOVAIOHardwareConfig> config) { m_hardwareConfig = std::move(config); }
    const std::shared_ptr<MPTOVAResourceNode>& resourceNode() const { return m_resourceNode; }

private:
    std::shared_ptr<MPTOVAIOHardwareConfig> m_hardwareConfig;
    std::shared_ptr<MPTOVAResourceNode> m_resourceNode;
};

class MPTOVAIOAdapters : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOAdapters, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> resourceType() const override { return "Adapters"; }
    std::optional<std::string> name() const override { return "Adapters"; }

    const std::vector<std::shared_ptr<MPTOVAIOAdapter>>& adapters() const { return m_adapters; }
    // The first adapter, in document order, whose node type is exactly `type`.
    std::shared_ptr<MPTOVAIOAdapter> adapterForResourceType(std::string_view type) const;

private:
    std::vector<std::shared_ptr<MPTOVAIOAdapter>> m_adapters;
};

// Reading helpers shared by the IO management records.
namespace MPTOVAIOReading {
// The element's number, or nothing when it is absent.
std::optional<std::int64_t> integerForKey(const MPXMLCoder& coder, std::string_view key);
} // namespace MPTOVAIOReading
