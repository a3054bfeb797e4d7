#pragma once
// The printer's ink-subscription status as an information holder with one
// attribute, "consumableSubscriptionState": the Status text of the
// printer's ConsumableSubscriptionInfo resource, absent while there is no
// answer or it carries no status. The first answer is kept for the
// holder's life.
// Lives on the main thread; the provider answers there.

#include <memory>
#include <optional>
#include <string>

#include "devices/MPInfo.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAConsumableSubscription;

inline constexpr const char* kMPConsumableSubscriptionStateKey = "consumableSubscriptionState";

class MPDeviceConsumableSubscriptionInfo : public MPInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPDeviceConsumableSubscriptionInfo, MPInfo)
public:
    // Nothing for no device.
    static std::shared_ptr<MPDeviceConsumableSubscriptionInfo> create(const std::shared_ptr<MPDevice>& device);
    MPDeviceConsumableSubscriptionInfo() = default;
    ~MPDeviceConsumableSubscriptionInfo() override;

    bool isLoading() const override { return m_loading; }
    std::optional<AttributeNames> supportedAttributeNames() const override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;
    // Other names are ignored; without an address it fails ("MPInfoDomain", 0).
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void scheduleRetrievingAllAttributes();
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAllAttributes() override;

    std::optional<std::string> consumableSubscriptionState() const;

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAProvider>& provider();

    std::shared_ptr<MPTOVAProvider> m_provider;
    std::shared_ptr<MPTOVAConsumableSubscription> m_consumableSubscription;
    bool m_loading { false };
};
