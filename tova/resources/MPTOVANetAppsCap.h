#pragma once
// What the printer allows of its network applications: the limits of the
// Bonjour service name (NetAppsCap, or IOConfigCap on older printers that
// keep the name in the IO configuration) and whether wireless direct can
// be switched.
// Values: decoded on the data-model thread, then handed whole to the
// thread that asked.

#include <memory>
#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVACapability.h"

class MPTOVANetAppsCap : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVANetAppsCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaNetAppsCap"; }
    std::optional<std::string> name() const override { return "nacap:NetAppsCap"; }

    const std::shared_ptr<MPTOVAStringCapability>& appServiceName() const { return m_appServiceName; }
    void setAppServiceName(std::shared_ptr<MPTOVAStringCapability> capability) { m_appServiceName = std::move(capability); }
    const std::shared_ptr<MPTOVACapabilityImpl>& directPrintSupport() const { return m_directPrintSupport; }
    void setDirectPrintSupport(std::shared_ptr<MPTOVACapabilityImpl> capability) { m_directPrintSupport = std::move(capability); }

private:
    std::shared_ptr<MPTOVAStringCapability> m_appServiceName;
    std::shared_ptr<MPTOVACapabilityImpl> m_directPrintSupport;
};

class MPTOVAIOConfigCap : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOConfigCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaIoConfigCap"; }
    std::optional<std::string> name() const override { return "iocfgcap2:IOConfigCap"; }

    const std::shared_ptr<MPTOVAStringCapability>& appServiceName() const { return m_appServiceName; }

private:
    std::shared_ptr<MPTOVAStringCapability> m_appServiceName;
};
