#pragma once
// The data-model realisation of a device's e-mail printing state: besides
// what MPWendraDeviceInfo answers from the print interface, the printer's
// cloud identifier ("deviceID"), whether e-mail printing is registered on
// it ("isEmailActivated") and its beacon state ("beaconState"), read from
// the printer's e-mail printing configuration (the older resource when the
// current one fails). Registered at load as the holder
// MPWendraDeviceInfo::WendraDeviceInfoForDevice gives.
//
// Names asked for while the configuration is on its way wait for the same
// answer, which reports every supported name. A device without an address
// has no data-model provider: its names are answered at once from what is
// known. A device that loses its addresses drops its provider, and a read
// under way reports its names as unavailable.
//
// Lives on the main thread; the provider answers there.

#include <memory>
#include <optional>
#include <string>

#include "cloudprint/MPWendraDeviceInfo.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"

class MPTOVAWendraDeviceInfo : public MPWendraDeviceInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVAWendraDeviceInfo, MPWendraDeviceInfo)
public:
    // Listens to the device and its print interface. Null without a device.
    [[nodiscard]] static std::shared_ptr<MPTOVAWendraDeviceInfo> create(const std::shared_ptr<MPDevice>& device);
    MPTOVAWendraDeviceInfo() = default;
    ~MPTOVAWendraDeviceInfo() override;

    // "deviceID", "isEmailActivated", "beaconState".
    static const AttributeNames& internalSupportedAttributeNames();

    std::optional<AttributeNames> supportedAttributeNames() const override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;
    // Drop the read under way without an answer; a later retrieval sends anew.
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAllAttributes() override;
    bool isLoading() const override { return m_loading; }
    void resetCachedData() override;

    std::optional<std::string> deviceID() const override { return m_deviceID; }
    std::optional<std::string> beaconState() const override { return m_beaconState; }
    bool isEmailActivated() const { return m_emailActivated; }

    // Made on first use; null while the device has no address.
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();
    const std::shared_ptr<MPTOVARequest>& WendraCapabilitiesRequest();
    const std::shared_ptr<MPTOVARequest>& WendraCapabilitiesDeprecatedRequest();

    // MPDeviceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    void dropProvider();
    void reportEveryAttribute(const std::optional<platform::Error>& failure);

    std::optional<std::string> m_deviceID;
    std::optional<std::string> m_beaconState;
    bool m_emailActivated { false };
    bool m_loading { false };
    std::shared_ptr<MPTOVAProvider> m_provider;
    std::shared_ptr<MPTOVARequest> m_capabilitiesRequest;
    std::shared_ptr<MPTOVARequest> m_deprecatedCapabilitiesRequest;
};
