#pragma once
// Finds the current printer's cloud print service by the printer e-mail
// address the user typed ("ManualWendraerEmail" keeps the last one): the
// service made from the address is resolved once; found when it resolves
// to the current device's serial number. The address goes to the service
// as typed (escaped as one query value).

#include <optional>
#include <string>

#include "cloudprint/browsers/MPCPServiceProvider.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "discovery/service/MPService.h"

inline constexpr const char* kMPManualWendraerEmailDefaultsKey = "ManualWendraerEmail";

class MPEmailCPServiceProvider : public MPCPServiceProvider, public MPServiceDelegate {
    PLATFORM_CLASS(MPEmailCPServiceProvider, MPCPServiceProvider)
public:
    MPEmailCPServiceProvider() = default;
    ~MPEmailCPServiceProvider() override;

    int providerType() const override { return 2; }
    bool isAbleToWorkInDeviceOfflineState() const override { return true; }

    [[nodiscard]] const std::optional<std::string>& email() const { return m_email; }
    void setEmail(std::optional<std::string> email) { m_email = std::move(email); }
    [[nodiscard]] const std::shared_ptr<GBCPPrintService>& printService() const { return m_printService; }

    void start() override;
    void cancel() override;

    // MPServiceDelegate.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;

private:
    void leavePrintService();

    std::optional<std::string> m_email;
    std::shared_ptr<GBCPPrintService> m_printService;
};
