#pragma once
// Finds the current printer's cloud print service through the printer on
// the local network: its e-mail printing state (MPWendraDeviceInfo) gives
// the beacon state and, once the beacon is "enabled", the cloud
// identifier, from which the service is made and resolved. A beacon that
// is not enabled, or an answer that fails, is asked again 10 s later; after
// `maximumRetries` such retries the search ends as not found. A service
// that does not resolve is reported as not found and the search goes on,
// so a later resolution still registers it.

#include <optional>
#include <string>

#include "cloudprint/MPWendraDeviceInfo.h"
#include "cloudprint/browsers/MPCPServiceProvider.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "devices/MPInfo.h"
#include "discovery/service/MPService.h"

class MPWiFiCPServiceProvider : public MPCPServiceProvider, public MPInfoDelegate, public MPServiceDelegate {
    PLATFORM_CLASS(MPWiFiCPServiceProvider, MPCPServiceProvider)
public:
    static constexpr double kRetryInterval = 10.0;
    static constexpr unsigned kDefaultMaximumRetries = 30;

    enum BeaconStateRetrievingStatus { kBeaconStateUnknown = 0, kBeaconStateRetrieving = 1, kBeaconStateEnabled = 2 };

    MPWiFiCPServiceProvider() = default;
    ~MPWiFiCPServiceProvider() override;

    int providerType() const override { return 1; }

    // Retries of 10 s before the search ends as not found.
    unsigned maximumRetries { kDefaultMaximumRetries };

    [[nodiscard]] const std::shared_ptr<GBCPPrintService>& printService() const { return m_printService; }
    void setPrintService(std::shared_ptr<GBCPPrintService> service);
    [[nodiscard]] const std::shared_ptr<MPWendraDeviceInfo>& WendraDeviceInfo() const { return m_deviceInfo; }
    void setWendraDeviceInfo(std::shared_ptr<MPWendraDeviceInfo> info);
    [[nodiscard]] const std::optional<std::string>& deviceID() const { return m_deviceID; }
    // A new identifier (not none) runs resolve.
    void setDeviceID(std::optional<std::string> deviceID);
    [[nodiscard]] int beaconStateRetrievingStatus() const { return m_beaconStatus; }
    [[nodiscard]] unsigned retries() const { return m_retries; }

    void start() override;
    void cancel() override;
    void resolve();

    // MPInfoDelegate.
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;
    // MPServiceDelegate.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;

private:
    // A new attempt 10 s later, or the end of the search past the bound.
    void retryLater();

    std::shared_ptr<GBCPPrintService> m_printService;
    std::shared_ptr<MPWendraDeviceInfo> m_deviceInfo;
    std::optional<std::string> m_deviceID;
    int m_beaconStatus { kBeaconStateUnknown };
    unsigned m_retries { 0 };
};
