#pragma once
// What the scan services that live in a printer's data-model tree share:
// they resolve by reading the product configuration and then their own
// capabilities document, take the printer's name and serial number from
// the product configuration, and keep a persistent connection to the
// printers that want one. Each service names its capabilities document
// and keeps it typed.
// Lives on the main thread; the data-model answers arrive there.

#include <memory>
#include <optional>
#include <string>

#include "scanning/MPScanServiceBase.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAProductConfigDyn;

class MPTOVAResolvingScanService : public MPScanServiceBase, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVAResolvingScanService, MPScanServiceBase)

public:
    ~MPTOVAResolvingScanService() override;

    void resolve() override;
    bool isResolving() const override { return m_resolving; }
    std::optional<std::string> humanReadableName() const override;
    std::optional<std::string> serialNumber() const override;
    bool attemptPersistentConnection() const override;
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

protected:
    // The class of the service's capabilities document.
    [[nodiscard]] virtual const platform::ClassObject& capabilitiesClass() const = 0;
    // Keeps the object when it is the capabilities document; false otherwise.
    virtual bool takeCapabilities(const std::shared_ptr<platform::Object>& object) = 0;
    virtual void forgetCapabilities() = 0;

    std::shared_ptr<MPTOVAProductConfigDyn> m_productConfig;

private:
    bool m_resolving { false };
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
};
