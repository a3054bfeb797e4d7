#pragma once
// The IO management capabilities (IoMgmtCap, in the IO management
// manifest): the limits of the wireless-direct and Wi-Fi SSIDs, the WEP key
// and the WPA pass phrase, and which connection ports the printer has.
// Decoded on the data-model thread and handed whole to the sender's
// thread; not changed afterwards except through setPortType.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/IMPCapability.h"

enum MPPortType : std::uint32_t {
    MPPortTypeEthernet = 1,
    MPPortTypeWifiEmbedded = 2,
};

class MPTOVAIoMgmtCap : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIoMgmtCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> resourceType() const override { return "IoMgmtCap"; }
    std::optional<std::string> name() const override { return "iocap:IoCapabilities"; }

    const std::shared_ptr<IMPStringCapability>& directSSIDCap() const { return m_directSSIDCap; }
    const std::shared_ptr<IMPStringCapability>& wifiSSIDCap() const { return m_wifiSSIDCap; }
    // MPPortType bits.
    std::uint32_t portType() const { return m_portType; }
    void setPortType(std::uint32_t portType)
    {
        if (portType != m_portType)
            m_portType = portType;
    }
    const std::shared_ptr<IMPStringCapability>& wepKeyCap() const { return m_wepKeyCap; }
    const std::shared_ptr<IMPStringCapability>& wpaPassPhraseCap() const { return m_wpaPassPhraseCap; }

    // "ethernet" and "wifiEmbedded" to their bits; 0 for other texts.
    static std::uint32_t portTypeFromString(std::string_view text);

private:
    std::shared_ptr<IMPStringCapability> m_directSSIDCap;
    std::shared_ptr<IMPStringCapability> m_wifiSSIDCap;
    std::uint32_t m_portType { 0 };
    std::shared_ptr<IMPStringCapability> m_wepKeyCap;
    std::shared_ptr<IMPStringCapability> m_wpaPassPhraseCap;
};
