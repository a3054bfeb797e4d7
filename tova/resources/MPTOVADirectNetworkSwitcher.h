#pragma once
// Switches the printer's wireless-direct network (its own access point for
// direct printing) on or off through the network application resources:
// reads NetAppsCap, resolves the NetAppsDyn path and PUTs the wanted state
// alone. One switch at a time; the delegate hears the outcome.
//
// Lives on the thread that made it, whose run loop must run: the provider
// answers there.

#include <functional>
#include <memory>

#include "platform/foundation/Error.h"
#include "tova/MPTOVAProvider.h"
#include "tova/resources/MPTOVANetApps.h"

class MPDevice;
class MPTOVADirectNetworkSwitcher;

inline constexpr const char* kMPDirectNetworkSwitcherErrorDomain = "MPDirectNetworkSwitcherErrorDomain";
enum MPDirectNetworkSwitcherErrorCode : int {
    // The device is not available, or known only through the cloud e-mail-print service.
    MPDirectNetworkSwitcherErrorDeviceUnavailable = -1,
    // The printer offers no wireless-direct switch.
    MPDirectNetworkSwitcherErrorNotSupported = -2,
};

class IMPDirectNetworkSwitcherDelegate {
public:
    virtual ~IMPDirectNetworkSwitcherDelegate() = default;
    virtual void directNetworkSwitcherDidFinish(MPTOVADirectNetworkSwitcher& switcher) = 0;
    virtual void directNetworkSwitcherDidFailed(MPTOVADirectNetworkSwitcher& switcher, const platform::Error& error) = 0;
};

class MPTOVADirectNetworkSwitcher : public MPTOVAProviderDelegate, public std::enable_shared_from_this<MPTOVADirectNetworkSwitcher> {
public:
    // Null without a device.
    static std::shared_ptr<MPTOVADirectNetworkSwitcher> initWithDevice(std::shared_ptr<MPDevice> device);
    explicit MPTOVADirectNetworkSwitcher(std::shared_ptr<MPDevice> device) : m_device(std::move(device)) { }
    // Cancels the provider's requests and stops being its delegate.
    ~MPTOVADirectNetworkSwitcher() override;
    MPTOVADirectNetworkSwitcher(const MPTOVADirectNetworkSwitcher&) = delete;
    MPTOVADirectNetworkSwitcher& operator=(const MPTOVADirectNetworkSwitcher&) = delete;

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // Made on first use from the device, with this switcher as its delegate.
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();
    std::shared_ptr<IMPDirectNetworkSwitcherDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<IMPDirectNetworkSwitcherDelegate>& delegate) { m_delegate = delegate; }
    MPDirectConnectionState destinationDirectNetworkState() const { return m_destinationDirectNetworkState; }
    void setDestinationDirectNetworkState(MPDirectConnectionState state) { m_destinationDirectNetworkState = state; }

    void switchDirectNetworkToState(MPDirectConnectionState state);

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    using Step = void (MPTOVADirectNetworkSwitcher::*)(const std::shared_ptr<MPTOVAResponse>&);
    void send(const std::shared_ptr<MPTOVARequest>& request);
    void handleNetAppsCap(const std::shared_ptr<MPTOVAResponse>& response);
    void handleDidResolveNetAppsURL(const std::shared_ptr<MPTOVAResponse>& response);
    void fail(int code);

    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::weak_ptr<IMPDirectNetworkSwitcherDelegate> m_delegate;
    MPDirectConnectionState m_destinationDirectNetworkState { MPDirectConnectionStateNone };
    Step m_action { nullptr };
};
