#pragma once
// Sends the user's answer to a printer alert. A product-status alert is
// written back with the chosen action as its only user action; a
// consumable alert is answered by writing the consumable's configuration
// back with the printer's default action selected. One answer at a time:
// a second resolveAlert while one is under way is refused (its block gets
// kMPDeviceAskResolverBusyErrorCode) and the answer under way goes on.
// Lives on the main thread; the provider answers there.

#include <memory>
#include <optional>
#include <string>

#include "tova/MPTOVAProvider.h"
#include "tova/resources/MPDeviceAskResolver.h"

inline constexpr const char* kMPDeviceAskResolverErrorDomain = "com.vq.deviceaskresolver";
enum MPDeviceAskResolverErrorCode : int {
    // The alert's resource is neither the consumables nor the product status.
    kMPDeviceAskResolverUnsupportedResourceErrorCode = 1,
    // No data-model provider (no address), or a request failed (underlying error attached).
    kMPDeviceAskResolverRequestErrorCode = 2,
    // No consumable for the alert's last marker colour, or no marker colour.
    kMPDeviceAskResolverNoConsumableErrorCode = 3,
    // Another answer is under way.
    kMPDeviceAskResolverBusyErrorCode = 4,
};

class MPTOVADeviceAskResolver : public MPDeviceAskResolver, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVADeviceAskResolver, MPDeviceAskResolver)
public:
    MPTOVADeviceAskResolver() = default;
    explicit MPTOVADeviceAskResolver(std::shared_ptr<MPDevice> device) : MPDeviceAskResolver(std::move(device)) { }
    ~MPTOVADeviceAskResolver() override;

    void resolveAlert(const std::shared_ptr<IMPDeviceAlertInfo>& alert, const std::shared_ptr<MPUserAction>& action,
        Completion completion) override;

    const std::shared_ptr<MPTOVAProvider>& provider() const { return m_provider; }
    // Cancels the old provider and moves the delegate to the new one.
    void setProvider(std::shared_ptr<MPTOVAProvider> provider);
    bool isResolving() const { return m_resolving; }
    const std::optional<std::string>& resolveTOVAPath() const { return m_resolveTOVAPath; }

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    enum class Step { None, ResolvePath, ReadConsumables, Write };
    enum class Kind { ProductStatus, Consumables };

    void resolveProductStatus();
    void readConsumables();
    void resolveConsumables(const std::shared_ptr<MPTOVAResponse>& response);
    void notifyCompletionWithError(const std::optional<platform::Error>& error);
    static platform::Error error(MPDeviceAskResolverErrorCode code);

    std::shared_ptr<MPTOVAProvider> m_provider;
    std::shared_ptr<IMPDeviceAlertInfo> m_alertInfo;
    Completion m_completionBlock;
    std::optional<std::string> m_resolveTOVAPath;
    int m_actionType { 0 };
    Kind m_kind { Kind::ProductStatus };
    Step m_action { Step::None };
    bool m_resolving { false };
};
