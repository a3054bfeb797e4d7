/*
 * Fetches the subscription resource through a lazily made provider and keeps the answer in
 * m_consumableSubscription. A schedule call ends in one of four ways: the kept answer is posted at
 * once, a running request is left to finish, the base class reports a failure when there is no
 * provider, or a new request is sent. The provider's callbacks clear m_loading and pass the
 * outcome to the delegates.
 */
#include "supplies/consumables/MPDeviceConsumableSubscriptionInfo.h"

#include "devices/MPDevice.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAConsumableSubscription.h"

PLATFORM_DEFINE_CLASS(MPDeviceConsumableSubscriptionInfo);

std::shared_ptr<MPDeviceConsumableSubscriptionInfo> MPDeviceConsumableSubscriptionInfo::create(const std::shared_ptr<MPDevice>& device)
{
    auto holder = std::make_shared<MPDeviceConsumableSubscriptionInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    return holder;
}

// The provider may outlive this object, so its request is stopped and its delegate cleared.
MPDeviceConsumableSubscriptionInfo::~MPDeviceConsumableSubscriptionInfo()
{
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
}

// Made on first use, not in the constructor, since shared_from_this needs an owning shared_ptr. A
// null result is not remembered, so a later call tries again, for example once the device has an
// address.
const std::shared_ptr<MPTOVAProvider>& MPDeviceConsumableSubscriptionInfo::provider()
{
    if (!m_provider && device()) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*device());
        // The dynamic cast reaches the delegate interface, which is a base separate from MPInfo.
        if (m_provider)
            m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_provider;
}

std::optional<MPInfo::AttributeNames> MPDeviceConsumableSubscriptionInfo::supportedAttributeNames() const
{
    return AttributeNames { kMPConsumableSubscriptionStateKey };
}

std::optional<std::string> MPDeviceConsumableSubscriptionInfo::consumableSubscriptionState() const
{
    return m_consumableSubscription ? m_consumableSubscription->subscriptionState() : std::nullopt;
}

platform::Value MPDeviceConsumableSubscriptionInfo::attributeWithName(const std::optional<std::string>& name) const
{
    if (name != kMPConsumableSubscriptionStateKey)
        return {};
    auto state = consumableSubscriptionState();
    return state ? platform::Value(*state) : platform::Value();
}

void MPDeviceConsumableSubscriptionInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    if (name != kMPConsumableSubscriptionStateKey)
        return;
    if (m_consumableSubscription) {
        postDidRetrieveAttributeWithName(name);
        return;
    }
    if (m_loading)
        return;
    if (!provider()) {
        MPInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    // Set before the request is handed over, so that an answer arriving inside scheduleRequest
    // would not have its reset overwritten.
    m_loading = true;
    m_provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAConsumableSubscription::staticClass()));
}

void MPDeviceConsumableSubscriptionInfo::scheduleRetrievingAllAttributes()
{
    scheduleRetrievingAttributeWithName(std::string(kMPConsumableSubscriptionStateKey));
}

void MPDeviceConsumableSubscriptionInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    if (name == kMPConsumableSubscriptionStateKey)
        cancelRetrievingAllAttributes();
}

// Clearing the flag lets a later schedule call send a new request; an answer already kept stays.
void MPDeviceConsumableSubscriptionInfo::cancelRetrievingAllAttributes()
{
    m_loading = false;
    if (m_provider)
        m_provider->cancel();
}

void MPDeviceConsumableSubscriptionInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*,
    const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>&)
{
    m_loading = false;
    auto subscription = response ? response->objectAs<MPTOVAConsumableSubscription>() : nullptr;
    // A response without the object is stored as an empty subscription, so it still counts as the
    // answer and is not asked for again.
    m_consumableSubscription = subscription ? subscription : std::make_shared<MPTOVAConsumableSubscription>();
    postDidRetrieveAttributeWithName(std::string(kMPConsumableSubscriptionStateKey));
}

// Nothing is stored here, so the next schedule call asks the printer again.
void MPDeviceConsumableSubscriptionInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_loading = false;
    postDidFailWithError(error, std::string(kMPConsumableSubscriptionStateKey));
}
