#pragma once
// What the stages of one wireless set-up share: the phone's Wi-Fi network
// when the run started, the network the printer is to join (with the pass
// phrase as typed), the printer's service name and device once found, and
// how the connecting went. Observers hear of a change of the device, the
// destination or the source network. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "devices/MPDevice.h"
#include "devices/MPNetworkInfo.h"
#include "platform/foundation/Object.h"

class MPWSOWContext;

class IMPWSOWContextObserver {
public:
    virtual ~IMPWSOWContextObserver() = default;
    virtual void WSOWContextDidChange(MPWSOWContext& context) = 0;
};

class MPWSOWContext : public platform::Object {
    PLATFORM_CLASS(MPWSOWContext, platform::Object)
public:
    const std::optional<std::string>& sourceWiFiNetworkSSID() const { return m_sourceWiFiNetworkSSID; }
    void setSourceWiFiNetworkSSID(std::optional<std::string> ssid);
    const std::shared_ptr<MPNetworkInfo>& destinationWiFiNetwork() const { return m_destinationWiFiNetwork; }
    void setDestinationWiFiNetwork(std::shared_ptr<MPNetworkInfo> network);
    const std::optional<std::string>& setupServiceName() const { return m_setupServiceName; }
    void setSetupServiceName(std::optional<std::string> name) { m_setupServiceName = std::move(name); }
    const std::shared_ptr<MPDevice>& setupDevice() const { return m_setupDevice; }
    void setSetupDevice(std::shared_ptr<MPDevice> device);
    bool wifiSetupedSuccessfully() const { return m_wifiSetupedSuccessfully; }
    void setWifiSetupedSuccessfully(bool value) { m_wifiSetupedSuccessfully = value; }
    bool didRetryConnecting() const { return m_didRetryConnecting; }
    void setDidRetryConnecting(bool value) { m_didRetryConnecting = value; }
    unsigned connectToPrinterAttemptsCount() const { return m_connectToPrinterAttemptsCount; }
    void setConnectToPrinterAttemptsCount(unsigned count) { m_connectToPrinterAttemptsCount = count; }

    void addObserver(const std::shared_ptr<IMPWSOWContextObserver>& observer) { m_observers.addDelegate(observer); }
    void removeObserver(const IMPWSOWContextObserver* observer) { m_observers.removeDelegate(observer); }

    // Never the pass phrase.
    std::string description() const override;

private:
    void notifyChange();

    std::optional<std::string> m_sourceWiFiNetworkSSID;
    std::shared_ptr<MPNetworkInfo> m_destinationWiFiNetwork;
    std::optional<std::string> m_setupServiceName;
    std::shared_ptr<MPDevice> m_setupDevice;
    bool m_wifiSetupedSuccessfully { false };
    bool m_didRetryConnecting { false };
    unsigned m_connectToPrinterAttemptsCount { 0 };
    GBDelegateMultiplexer<IMPWSOWContextObserver> m_observers;
};
