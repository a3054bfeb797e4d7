#pragma once
// The Wi-Fi networks a printer's Wi-Fi adapter can see (the adapter's
// WifiNetworks resource), in the printer's order.
// A value: decoded on the data-model thread, then handed whole to the
// thread that asked.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAIOAdapters.h"

class MPTOVAIOWifiNetworks : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOWifiNetworks, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    std::optional<std::string> resourceType() const override { return "WifiNetworks"; }
    std::optional<std::string> name() const override { return "WifiNetworks"; }

    const std::vector<std::shared_ptr<MPTOVAIOWiFiNetwork>>& networks() const { return m_networks; }
    void setNetworks(std::vector<std::shared_ptr<MPTOVAIOWiFiNetwork>> networks) { m_networks = std::move(networks); }

private:
    std::vector<std::shared_ptr<MPTOVAIOWiFiNetwork>> m_networks;
};
