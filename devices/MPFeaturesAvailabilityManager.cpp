/*
 * Answers whether a printer feature may be used by fetching a resource from the printer and
 * judging its fields. availabilityWithType() keeps the caller's completion, request() keeps an
 * action and schedules the fetch, and the provider's reply runs that action, which leads to
 * notifyAvailabilityFlag(). One question is open at a time, and the answer to a replaced request
 * is ignored. Data that is missing counts as available, a refusal by the printer as not available.
 * Separately, it shows an alert for disabled features and takes it down when the application
 * enters the background.
 */
#include "devices/MPFeaturesAvailabilityManager.h"

#include "devices/MPDevice.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLError.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAIOAdapters.h"
#include "tova/resources/MPTOVANetApps.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"
#include "tova/resources/MPTOVAWendraUsageDataCollectionSetting.h"
#include "tova/resources/MPTOVAeSCLConfig.h"

PLATFORM_DEFINE_CLASS(MPFeaturesAvailabilityManager);

namespace features_availability_detail {

// Gives null both for a missing answer and for an object of another class, so the callers treat
// the two alike as no data.
template <class T>
std::shared_ptr<T> answerAs(const std::shared_ptr<platform::Object>& answer)
{
    return std::dynamic_pointer_cast<T>(answer);
}

} // namespace features_availability_detail

// Returns null without a device or without a provider for it, so callers have to check the result.
std::shared_ptr<MPFeaturesAvailabilityManager> MPFeaturesAvailabilityManager::initWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    auto provider = MPTOVAProvider::TOVAProviderForDevice(*device);
    if (!provider)
        return nullptr;
    auto manager = std::make_shared<MPFeaturesAvailabilityManager>();
    manager->m_provider = provider;
    // Done here and not in a constructor, because the delegate is passed as a shared pointer,
    // which exists only once the object has been made.
    provider->setDelegate(manager);
    return manager;
}

MPFeaturesAvailabilityManager::~MPFeaturesAvailabilityManager()
{
    stopObservingBackground();
    if (m_provider) {
        // The delegate is cleared before cancel(), so that cancelling cannot call back into an
        // object that is being destroyed.
        m_provider->setDelegate({});
        m_provider->cancel();
    }
}

void MPFeaturesAvailabilityManager::request(const platform::ClassObject& cls, bool bypassCache, Action action)
{
    m_action = std::move(action);
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(cls);
    request->setShouldBypassObjectCache(bypassCache);
    // Recorded before the request is scheduled, so a reply that comes during scheduleRequest() is
    // already recognised as the one awaited.
    m_pendingRequest = request;
    m_provider->scheduleRequest(request);
}

void MPFeaturesAvailabilityManager::availabilityWithType(unsigned type, Completion completion)
{
    m_threadAffinity.check();
    // Returns before anything is stored, so a call without a completion leaves an open question
    // untouched.
    if (!completion)
        return;
    m_completionBlock = std::move(completion);
    // The type is unsigned, so one upper bound is enough to reject values outside the cases below.
    // The completion was stored first, because this error goes out through it.
    if (type > MPFeatureTypeWebServices) {
        notifyAvailabilityFlag(false, platform::Error(kMPFeaturesAvailabilityErrorDomain, 0));
        return;
    }
    using features_availability_detail::answerAs;
    // The actions are stored in this object, so a strong reference in them would form a cycle and
    // the manager would never be destroyed.
    std::weak_ptr<MPFeaturesAvailabilityManager> weakSelf = std::static_pointer_cast<MPFeaturesAvailabilityManager>(shared_from_this());
    auto answer = [weakSelf](bool available) {
        if (auto self = weakSelf.lock())
            self->notifyAvailabilityFlag(available, std::nullopt);
    };
    m_adapterType.reset();
    switch (static_cast<MPFeatureType>(type)) {
    case MPFeatureTypeScan:
        // Scanning takes two requests. If the first resource reports its state as off, the answer
        // is no and the second is not sent. With the state on, or with no usable first answer, the
        // second resource decides.
        request(MPTOVAeSCLConfig::staticClass(), true, [weakSelf, answer](const std::shared_ptr<platform::Object>& object) {
            auto config = answerAs<MPTOVAeSCLConfig>(object);
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (config && !config->state()) {
                answer(false);
                return;
            }
            // The second step does not bypass the cache.
            self->request(MPTOVANetAppsSecureDyn::staticClass(), false, [answer](const std::shared_ptr<platform::Object>& secureObject) {
                auto secure = answerAs<MPTOVANetAppsSecureDyn>(secureObject);
                answer(!secure || secure->remotelyInitiateScans());
            });
        });
        break;
    case MPFeatureTypeConsumableSubscription:
        request(MPTOVAWendraConfigDyn::staticClass(), true, [answer](const std::shared_ptr<platform::Object>& object) {
            auto config = answerAs<MPTOVAWendraConfigDyn>(object);
            // Each missing level counts as available; only an allowed-services entry that switches
            // the subscription off gives no.
            answer(!config || !config->allowedServices() || config->allowedServices()->consumableSubscription());
        });
        break;
    case MPFeatureTypeDeviceSettings:
        request(MPTOVAProductConfigDyn::staticClass(), true, [answer](const std::shared_ptr<platform::Object>& object) {
            auto config = answerAs<MPTOVAProductConfigDyn>(object);
            if (!config) {
                answer(true);
                return;
            }
            // Absent product settings are taken as open access, in keeping with the rule that
            // missing data does not block a feature.
            auto access = config->productSettings() ? config->productSettings()->controlPanelAccess() : kMPTOVAControlPanelAccessOpen;
            bool passwordSet = config->productInformation() && config->productInformation()->isPasswordStateSet();
            // Both conditions have to hold: open access together with a set password still gives
            // no, and so does mostly restricted access without a password.
            answer(access < kMPTOVAControlPanelAccessMostlyRestricted && !passwordSet);
        });
        break;
    case MPFeatureTypeShopForSupplies:
        request(MPTOVANetAppsSecureDyn::staticClass(), true, [answer](const std::shared_ptr<platform::Object>& object) {
            auto secure = answerAs<MPTOVANetAppsSecureDyn>(object);
            answer(!secure || secure->SFSConfigEnabled());
        });
        break;
    case MPFeatureTypeWendraEmail:
        request(MPTOVAWendraConfigDyn::staticClass(), true, [answer](const std::shared_ptr<platform::Object>& object) {
            auto config = answerAs<MPTOVAWendraConfigDyn>(object);
            answer(!config || !config->allowedServices() || config->allowedServices()->emailService());
        });
        break;
    case MPFeatureTypeWirelessDirect:
    case MPFeatureTypeWireless: {
        m_adapterType = type == MPFeatureTypeWirelessDirect ? "AccessPointAdapter" : "WifiAdapter";
        // The action gets its own copy, since the member is reset or overwritten by the next
        // question.
        std::string adapterType = *m_adapterType;
        request(MPTOVAIOAdapters::staticClass(), true, [answer, adapterType](const std::shared_ptr<platform::Object>& object) {
            auto adapters = answerAs<MPTOVAIOAdapters>(object);
            auto adapter = adapters ? adapters->adapterForResourceType(adapterType) : nullptr;
            // Only an adapter that is present, has a hardware configuration and is disabled there
            // by the administrator gives no. A printer that lists no such adapter therefore counts
            // as available.
            answer(!(adapter && adapter->hardwareConfig() && adapter->hardwareConfig()->adminDisabled()));
        });
        break;
    }
    case MPFeatureTypeUsageDataCollection:
        request(MPTOVAWendraUsageDataCollectionSetting::staticClass(), true, [answer](const std::shared_ptr<platform::Object>& object) {
            auto setting = answerAs<MPTOVAWendraUsageDataCollectionSetting>(object);
            answer(!setting || setting->adminSetting() == 0);
        });
        break;
    case MPFeatureTypeWebServices:
        request(MPTOVAWendraConfigDyn::staticClass(), true, [answer](const std::shared_ptr<platform::Object>& object) {
            auto config = answerAs<MPTOVAWendraConfigDyn>(object);
            answer(!config || !config->allowedServices() || config->allowedServices()->optIn());
        });
        break;
    }
}

void MPFeaturesAvailabilityManager::notifyAvailabilityFlag(bool available, const std::optional<platform::Error>& error)
{
    // The completion stays stored after an answer.
    auto completion = m_completionBlock;
    // Called through the local copy, so the function stays alive even if the caller asks the next
    // question from inside it and so replaces the stored completion.
    if (completion)
        completion(available, error);
}

void MPFeaturesAvailabilityManager::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (request != m_pendingRequest || !m_action)
        return; // an answer to a question that was replaced
    // Cleared before the action runs, because the action may schedule a follow-up request, as
    // scanning does; clearing afterwards would wipe out that new request.
    m_pendingRequest.reset();
    // The copy keeps the running function alive while request() overwrites m_action from within
    // it.
    auto action = m_action;
    action(response ? response->object() : nullptr);
}

void MPFeaturesAvailabilityManager::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (request != m_pendingRequest || !m_action)
        return;
    m_pendingRequest.reset();
    // A refusal ends the question with no and without an error for the caller. Another failure,
    // such as a lost connection, goes on as an empty answer: for scanning the first step then
    // still moves on to the second.
    if (isRefusal(error)) {
        notifyAvailabilityFlag(false, std::nullopt);
        return;
    }
    auto action = m_action;
    action(nullptr);
}

// Takes either form in which a refusal can arrive: the provider's own unauthorized error, or a URL
// error whose code is the HTTP status 401.
bool MPFeaturesAvailabilityManager::isRefusal(const platform::Error& error)
{
    return error.is(kMPTOVAProviderDomain, kMPTOVAErrorUnauthorized) || error.is(platform::kURLErrorDomain, 401)
       ;
}

void MPFeaturesAvailabilityManager::showFeatureDisabledAlert()
{
    m_threadAffinity.check();
    // Takes down an alert that is still showing, so that repeated calls do not stack several on
    // top of each other.
    if (m_featureDisabledAlert && m_featureDisabledAlert->isVisible())
        m_featureDisabledAlert->dismissWithClickedButtonIndex(m_featureDisabledAlert->cancelButtonIndex(), false);
    m_featureDisabledAlert = std::make_shared<platform::AlertView>(platform::localized("cFeatureDisabled"),
        platform::localized("cYouCannotUseThisFeature_Message"), std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    // The flag keeps a second call from registering another observer while the first is still in
    // place.
    if (!m_observingBackground) {
        m_observingBackground = true;
        std::weak_ptr<MPFeaturesAvailabilityManager> weakSelf = std::static_pointer_cast<MPFeaturesAvailabilityManager>(shared_from_this());
        platform::NotificationCenter::defaultCenter().addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr,
            [weakSelf](const platform::Notification&) {
                if (auto self = weakSelf.lock())
                    self->applicationDidEnterBackground();
            });
    }
    m_featureDisabledAlert->show();
}

void MPFeaturesAvailabilityManager::applicationDidEnterBackground()
{
    // An alert the user already closed needs nothing more; either way the
    // manager is done with it.
    auto alert = std::move(m_featureDisabledAlert);
    if (alert && alert->isVisible())
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    // The observer is needed only as long as there is an alert; the next
    // showFeatureDisabledAlert() registers it again.
    stopObservingBackground();
}

void MPFeaturesAvailabilityManager::stopObservingBackground()
{
    // Makes repeated calls harmless: the destructor calls this also when no alert was ever shown
    // or the background handler has already removed the observer.
    if (!m_observingBackground)
        return;
    m_observingBackground = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::kApplicationDidEnterBackgroundNotification);
}
