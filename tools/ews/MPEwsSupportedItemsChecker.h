#pragma once
// The facts behind a supported printer's web pages: from the model's
// capabilities (energy saving, automatic power-off, screen contrast,
// advanced network settings) and from the printer's data model (a
// discovery tree without the fax interfaces means automatic power-off; the
// control panel's display says whether contrast can be set; the port types
// say whether it has wired and wireless pages). Waits for the device to be
// available, then reports once all its reads have answered or failed.
// Main thread (Debug builds check).

#include <cstdint>
#include <memory>

#include "devices/MPDevice.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVAProvider.h"

class MPEwsSupportedItemsChecker;

class MPEwsSupportedItemsCheckerDelegate {
public:
    virtual ~MPEwsSupportedItemsCheckerDelegate() = default;
    virtual void EWSSupportedItemsCheckerDidResolve(MPEwsSupportedItemsChecker&) = 0;
};

class MPEwsSupportedItemsChecker : public platform::Object, public MPTOVAProviderDelegate, public MPDeviceDelegate {
    PLATFORM_CLASS(MPEwsSupportedItemsChecker, platform::Object)
public:
    static std::shared_ptr<MPEwsSupportedItemsChecker> ewsSupportedItemsCheckerForDevice(const std::shared_ptr<MPDevice>& device);
    explicit MPEwsSupportedItemsChecker(std::shared_ptr<MPDevice> device);
    ~MPEwsSupportedItemsChecker() override;

    void setDelegate(std::weak_ptr<MPEwsSupportedItemsCheckerDelegate> delegate) { m_delegate = std::move(delegate); }
    void resolve();

    bool isScreenContrastSupported() const { return m_screenContrastSupported; }
    bool isAdvancedNetworkSupported() const { return m_advancedNetworkSupported; }
    bool isWiredSettingsSupported() const { return m_wiredSettingsSupported; }
    bool isWirelessSettingsSupported() const { return m_wirelessSettingsSupported; }
    bool isEnergySaveSettingsSupported() const { return m_energySaveSettingsSupported; }
    bool isAutoOffSupported() const { return m_autoOffSupported; }
    bool shouldResolve() const { return m_shouldResolve; }
    std::uint32_t requests() const { return m_requests; }

    // MPDeviceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    void setupInternalCapabilities();
    void startResolving();
    void schedule(const std::shared_ptr<MPTOVARequest>& request);
    void notifyDidResolve();
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::weak_ptr<MPEwsSupportedItemsCheckerDelegate> m_delegate;
    bool m_registered { false };
    bool m_screenContrastSupported { false };
    bool m_advancedNetworkSupported { false };
    bool m_wiredSettingsSupported { false };
    bool m_wirelessSettingsSupported { false };
    bool m_energySaveSettingsSupported { false };
    bool m_autoOffSupported { false };
    bool m_shouldResolve { false };
    std::uint32_t m_requests { 0 };
    platform::ThreadAffinity m_threadAffinity;
};
