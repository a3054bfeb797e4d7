#pragma once
// Whether the printer's administrator allows a feature (scanning from
// phones, ink subscription, settings changes, shop for supplies, e-mail
// printing, wireless direct, Wi-Fi, usage data, web services). Fetches the
// one data-model resource that decides it, bypassing the caches, and
// answers yes or no. A resource the printer does not have, or an answer
// that does not decode, reads as "available"; a printer that refuses the
// question for want of credentials (HTTP 401) does not allow the feature.
// One question at a time: a second replaces the first's completion. It
// also shows the alert that tells the user the feature is switched off;
// the alert goes away when the application enters the background.
//
// Lives on the thread that asks, whose run loop runs (the main thread).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/ui/AlertView.h"
#include "tova/MPTOVAProvider.h"

class MPDevice;

inline constexpr const char* kMPFeaturesAvailabilityErrorDomain = "com.vq.featureavailabilitymanager.error.domain";

enum MPFeatureType : unsigned {
    MPFeatureTypeScan = 0,
    MPFeatureTypeConsumableSubscription = 1,
    MPFeatureTypeDeviceSettings = 2,
    MPFeatureTypeShopForSupplies = 3,
    MPFeatureTypeWendraEmail = 4,
    MPFeatureTypeWirelessDirect = 5,
    MPFeatureTypeWireless = 6,
    MPFeatureTypeUsageDataCollection = 7,
    MPFeatureTypeWebServices = 8,
};

class MPFeaturesAvailabilityManager : public platform::Object, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPFeaturesAvailabilityManager, platform::Object)
public:
    using Completion = std::function<void(bool available, const std::optional<platform::Error>& error)>;

    // Null for a device without an address (no provider).
    static std::shared_ptr<MPFeaturesAvailabilityManager> initWithDevice(const std::shared_ptr<MPDevice>& device);
    MPFeaturesAvailabilityManager() = default;
    ~MPFeaturesAvailabilityManager() override;

    // Without a completion nothing happens.
    void availabilityWithType(unsigned type, Completion completion);
    void notifyAvailabilityFlag(bool available, const std::optional<platform::Error>& error);
    const std::shared_ptr<MPTOVAProvider>& provider() const { return m_provider; }

    // Tells the user the feature is switched off (one "OK" button, no
    // delegate). While the alert exists the manager watches for the
    // application entering the background, which dismisses it.
    void showFeatureDisabledAlert();
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& featureDisabledAlert() const { return m_featureDisabledAlert; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // A failure that means the printer withholds the resource from us.
    static bool isRefusal(const platform::Error& error);

private:
    // Gets the answer's object, or null for no answer.
    using Action = std::function<void(const std::shared_ptr<platform::Object>& answer)>;

    void request(const platform::ClassObject& cls, bool bypassCache, Action action);
    void applicationDidEnterBackground();
    void stopObservingBackground();

    std::shared_ptr<MPTOVAProvider> m_provider;
    Completion m_completionBlock;
    std::optional<std::string> m_adapterType;
    Action m_action;
    std::shared_ptr<MPTOVARequest> m_pendingRequest;
    std::shared_ptr<platform::AlertView> m_featureDisabledAlert;
    bool m_observingBackground { false };
    platform::ThreadAffinity m_threadAffinity;
};
