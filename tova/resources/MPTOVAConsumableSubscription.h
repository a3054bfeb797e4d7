#pragma once
// What the printer says about the ink subscription service (Tindle),
// through the consumable subscription manifest: whether it is subscribed
// (read only) and the state of the subscription offer it holds during its
// first setup (read and written).
// Decoded on the data-model thread and handed whole to the sender's
// thread; the one written is made and sent on its caller's thread.

#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVAConsumableSubscription : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAConsumableSubscription, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaConsumableSubscriptionManifest"; }
    std::optional<std::string> resourceType() const override { return "ConsumableSubscriptionInfo"; }
    std::optional<std::string> name() const override { return "ConsumableSubscriptionInfo"; }

    const std::optional<std::string>& subscriptionState() const { return m_subscriptionState; }

private:
    std::optional<std::string> m_subscriptionState;
};

class MPTOVAConsumableSubscriptionUnSecureConfig : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAConsumableSubscriptionUnSecureConfig, platform::Object)
public:
    // The offer status lower-cased.
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The offer status as set; left out when none.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaConsumableSubscriptionManifest"; }
    std::optional<std::string> resourceType() const override { return "ConsumableSubscriptionUnsecureConfig"; }
    std::optional<std::string> name() const override { return "ConsumableSubscriptionUnsecureConfig"; }

    const std::optional<std::string>& tindleOfferStatus() const { return m_tindleOfferStatus; }
    void setTindleOfferStatus(std::optional<std::string> status) { m_tindleOfferStatus = std::move(status); }

private:
    std::optional<std::string> m_tindleOfferStatus;
};
