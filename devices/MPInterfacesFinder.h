#pragma once
// Works out a device's traits once, from its first discovered service:
// reads the printer's data-model discovery tree for known manifests, then,
// unless scanning over the data model was found or the printer is the
// virtual demo printer, pings the printer's SOAP (WS-Scan) endpoint with a
// scan provider (port 8289, 5 s time-out); an answer of any "PingResponse"
// gives the SOAP scan trait. Failures are not reported: they only leave
// traits out; the completion always gets a traits object.
//
// Lives on the thread that made it (the main thread), whose run loop runs.

#include <functional>
#include <memory>

#include "devices/MPDeviceTraits.h"
#include "discovery/service/MPService.h"
#include "platform/foundation/ThreadAffinity.h"
#include "scanning/soap/MPSOAPProvider.h"
#include "tova/MPTOVAProvider.h"

class MPInterfacesFinder : public platform::Object, public MPTOVAProviderDelegate, public MPSOAPProviderDelegate {
    PLATFORM_CLASS(MPInterfacesFinder, platform::Object)
public:
    using CompletionHandler = std::function<void(MPInterfacesFinder& finder, const std::shared_ptr<MPDeviceTraits>& traits)>;

    // Seconds.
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
    const std::shared_ptr<MPSOAPScanProvider>& SOAPProvider() const { return m_SOAPProvider; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // MPSOAPProviderDelegate.
    void SOAPProviderDidReceiveResponse(MPSOAPProvider* provider, const std::shared_ptr<platform::Object>& response,
        const std::shared_ptr<const MPSOAPObject>& request) override;
    void SOAPProviderDidFailWithError(MPSOAPProvider* provider, const platform::Error& error,
        const std::shared_ptr<const MPSOAPObject>& request) override;

private:
    void startSOAPStep();
    void dropSOAPProvider();
    void finish();

    bool m_started { false };
    std::shared_ptr<MPService> m_service;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::shared_ptr<MPSOAPScanProvider> m_SOAPProvider;
    CompletionHandler m_completionHandler;
    std::shared_ptr<MPMutableDeviceTraits> m_deviceTraits;
    platform::ThreadAffinity m_threadAffinity;
};
