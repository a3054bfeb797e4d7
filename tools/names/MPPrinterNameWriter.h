#pragma once
// Writes the printer's Bonjour service name: through the network
// applications configuration (NetAppsDyn) when the printer's capabilities
// list the service name there, else into every application configuration
// of the input/output configuration (IOConfigDyn) that already has one.
// Main thread (Debug builds check).

#include <memory>
#include <optional>
#include <string>

#include "tools/names/MPNetworkNameWriter.h"

class MPTOVAIOConfigDyn;

class MPPrinterNameWriter : public MPNetworkNameWriter {
    PLATFORM_CLASS(MPPrinterNameWriter, MPNetworkNameWriter)
public:
    void writeName(const std::string& name) override;

    const std::string& name() const { return m_name; }
    const std::optional<std::string>& netAppsDynPath() const { return m_netAppsDynPath; }
    const std::optional<std::string>& IOConfigDynPath() const { return m_IOConfigDynPath; }

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    using Step = void (MPPrinterNameWriter::*)(const std::shared_ptr<MPTOVAResponse>& response);

    void handleNetAppsCap(const std::shared_ptr<MPTOVAResponse>& response);
    void didResolveNetAppsURL(const std::shared_ptr<MPTOVAResponse>& response);
    void didResolveIOConfigURL(const std::shared_ptr<MPTOVAResponse>& response);
    void handleIOConfigDyn(const std::shared_ptr<MPTOVAResponse>& response);
    std::shared_ptr<MPTOVARequest> requestToUpdateNetAppsTree() const;
    std::shared_ptr<MPTOVARequest> requestToUpdateIOConfigTree(const std::shared_ptr<MPTOVAIOConfigDyn>& config) const;

    std::string m_name;
    Step m_action { nullptr };
    std::optional<std::string> m_netAppsDynPath;
    std::optional<std::string> m_IOConfigDynPath;
};
