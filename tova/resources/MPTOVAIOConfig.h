/*
 * Declares two separate resource trees that share the same decoding pattern. The first is shallow,
 * one record holding the host names. The second nests from the list of ports to a port's network
 * settings, then its IP versions, then the addresses of each version. Parents hold their children
 * through shared pointers, so copying a list copies the pointers and both copies refer to the same
 * records. Getters return references to the members, which stay valid only while the owning object
 * lives and which show any later change made through a setter.
 */
#pragma once
// The printer's IO configuration: IoConfig (host names, in the IO
// management manifest) and IOConfigDyn (per port its network configuration
// and application configurations, the Bonjour service name among them).
// IOConfigDyn is written back with only its port types and application
// configurations.
// Values: decoded on the data-model thread, then handed whole to the
// thread that asked; a body is changed only on the thread that sends it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVANetApps.h"

// Read-only: it has no setters and does not override the encoder. Each field is unset when its
// element is absent, which differs from an element that is present but empty.
class MPTOVAIODeviceConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIODeviceConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& hostname() const { return m_hostname; }
    const std::optional<std::string>& defaultHostname() const { return m_defaultHostname; }
    const std::optional<std::string>& currentConfigMethod() const { return m_currentConfigMethod; }

private:
    std::optional<std::string> m_hostname;
    std::optional<std::string> m_defaultHostname;
    std::optional<std::string> m_currentConfigMethod;
};

// A thin root whose only content is the device record, so callers reach the host names through
// deviceConfig().
class MPTOVAIOConfig : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    // The adapters resource returns this same manifest type, so resourceType() is what tells the
    // two apart.
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> resourceType() const override { return "IoConfig"; }
    std::optional<std::string> name() const override { return "IoConfig"; }

    const std::shared_ptr<MPTOVAIODeviceConfig>& deviceConfig() const { return m_deviceConfig; }

private:
    std::shared_ptr<MPTOVAIODeviceConfig> m_deviceConfig;
};

// Addresses and masks are kept as the text the printer sent; nothing here parses or checks them,
// so a caller that needs numeric addresses must validate them first.
class MPTOVAIOIPConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOIPConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& IPAddress() const { return m_IPAddress; }
    const std::optional<std::string>& IPConfigMethod() const { return m_IPConfigMethod; }
    const std::optional<std::string>& defaultGateway() const { return m_defaultGateway; }
    // Host name held with this IP configuration, separate from the device-wide one in the IoConfig
    // record and from the current one on the network adaptor.
    const std::optional<std::string>& hostName() const { return m_hostName; }
    const std::optional<std::string>& subnetMask() const { return m_subnetMask; }
    const std::optional<std::string>& WINSServerName() const { return m_WINSServerName; }

private:
    std::optional<std::string> m_IPAddress;
    std::optional<std::string> m_IPConfigMethod;
    std::optional<std::string> m_defaultGateway;
    std::optional<std::string> m_hostName;
    std::optional<std::string> m_subnetMask;
    std::optional<std::string> m_WINSServerName;
};

// Joins one IP configuration to the text that says which IP version it belongs to. The text is
// stored unchanged, so telling versions apart is left to the caller.
class MPTOVAIOIPVersionConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOIPVersionConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& IPVersionSupport() const { return m_IPVersionSupport; }
    const std::shared_ptr<MPTOVAIOIPConfig>& IPConfig() const { return m_IPConfig; }

private:
    std::optional<std::string> m_IPVersionSupport;
    std::shared_ptr<MPTOVAIOIPConfig> m_IPConfig;
};

class MPTOVAIONetworkAdaptorConfig : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIONetworkAdaptorConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& currentHostName() const { return m_currentHostName; }
    const std::optional<std::string>& hardwareAddress() const { return m_hardwareAddress; }
    // In document order, with one entry for each decoded element. Empty when the printer reported
    // none.
    const std::vector<std::shared_ptr<MPTOVAIOIPVersionConfig>>& IPVersionConfigs() const { return m_IPVersionConfigs; }

private:
    std::optional<std::string> m_currentHostName;
    std::optional<std::string> m_hardwareAddress;
    std::vector<std::shared_ptr<MPTOVAIOIPVersionConfig>> m_IPVersionConfigs;
};

// Written as its application configs (when set) and its port type.
class MPTOVAIOAdaptorConfig : public platform::Object, public MPXMLCoding {
    // Only the application configurations have a setter. The port type comes from decoding alone,
    // so an entry meant for sending should start from one that was read, or it will carry no port
    // type.
    PLATFORM_CLASS(MPTOVAIOAdaptorConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // Unset and empty are different states, so test the optional before reading the list.
    const std::optional<std::vector<std::shared_ptr<MPTOVAApplicationConfig>>>& appConfigs() const { return m_appConfigs; }
    // Replaces the whole list. Passing nothing leaves the application configurations out of the
    // written entry; to change one and keep the rest, pass the full list with that one altered.
    void setAppConfigs(std::optional<std::vector<std::shared_ptr<MPTOVAApplicationConfig>>> configs) { m_appConfigs = std::move(configs); }
    // "ethernet" for the wired port.
    const std::optional<std::string>& deviceConnectivityPortType() const { return m_deviceConnectivityPortType; }
    // Read from the printer but never encoded, so a change made through this pointer does not
    // reach the body that is sent.
    const std::shared_ptr<MPTOVAIONetworkAdaptorConfig>& networkAdaptorConfig() const { return m_networkAdaptorConfig; }

private:
    std::optional<std::vector<std::shared_ptr<MPTOVAApplicationConfig>>> m_appConfigs;
    std::optional<std::string> m_deviceConnectivityPortType;
    std::shared_ptr<MPTOVAIONetworkAdaptorConfig> m_networkAdaptorConfig;
};

// Root of the per-port tree, used in both directions: decoded from the printer, then narrowed or
// edited and encoded as a request body.
class MPTOVAIOConfigDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOConfigDyn, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // No manifest type here, unlike IoConfig; this resource is identified by resourceType() alone.
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaIoConfigDyn"; }
    // The iocfgdyn2 prefix in this name has to match the one declared by encodeWithXMLCoder(), so
    // change both together.
    std::optional<std::string> name() const override { return "iocfgdyn2:IOConfigDyn"; }

    // The list cannot be changed through this reference, but the records it points to can: calling
    // setAppConfigs() on an entry alters what this object will encode.
    const std::vector<std::shared_ptr<MPTOVAIOAdaptorConfig>>& adaptorConfigs() const { return m_adaptorConfigs; }
    // Replaces the list outright. Whatever is set here is what gets encoded, so passing a single
    // port produces a body with just that port.
    void setAdaptorConfigs(std::vector<std::shared_ptr<MPTOVAIOAdaptorConfig>> configs) { m_adaptorConfigs = std::move(configs); }

private:
    std::vector<std::shared_ptr<MPTOVAIOAdaptorConfig>> m_adaptorConfigs;
};
