#pragma once
// Works out a device's traits once, from its first discovered service:
// reads the printer's data-model discovery tree for known manifests, then,
// unless scanning over the data model was found or the printer is the
// virtual demo printer, pings the printer's SOAP (WS-Scan) endpoint.
// Failures are not reported: they only leave traits out; the completion
// always gets a traits object.
//
// The SOAP ping belongs to the scanning subsystem, which installs it with
// setSOAPScanPing at load time; without one the SOAP step finds nothing.
//
// Lives on the thread that made it (the main thread), whose run loop runs.

#include <functional>
#include <memory>

#include "devices/MPDeviceTraits.h"
#include "discovery/service/MPService.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

class MPInterfacesFinder : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPInterfacesFinder, platform::Object)
public:
    using CompletionHandler = std::function<void(MPInterfacesFinder& finder, const std::shared_ptr<MPDeviceTraits>& traits)>;

    // The SOAP scan ping of a printer: sends one ping to the addresses with
    // the time-out in seconds and calls `done` on the calling thread with
    // whether it was answered. Returns how to withdraw it (`done` is then
    // not called); may be empty.
    using SOAPPingCanceller = std::function<void()>;
    using SOAPScanPing = std::function<SOAPPingCanceller(const MPService::IPAddressList& addresses, double timeout,
        std::function<void(bool answered)> done)>;
    static void setSOAPScanPing(SOAPScanPing ping);
    static constexpr double kSOAPTimeout = 5;

    // Null when the service has no IP addresses.
    static std::shared_ptr<MPInterfacesFinder> initWithService(std::shared_ptr<MPService> service);
    MPInterfacesFinder() = default;
    ~MPInterfacesFinder() override;

    // Ignored while started.
    void startWithCompletionHandler(CompletionHandler completion);
    // No completion is called afterwards.
    void cancel();

    bool isStarted() const { return m_started; }
    const std::shared_ptr<MPService>& service() const { return m_service; }
    const std::shared_ptr<MPMutableDeviceTraits>& deviceTraits() const { return m_deviceTraits; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    void startSOAPStep();
    void finish();

    bool m_started { false };
    std::shared_ptr<MPService> m_service;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    SOAPPingCanceller m_SOAPPingCanceller;
    bool m_SOAPPingRunning { false };
    CompletionHandler m_completionHandler;
    std::shared_ptr<MPMutableDeviceTraits> m_deviceTraits;
    platform::ThreadAffinity m_threadAffinity;
};
