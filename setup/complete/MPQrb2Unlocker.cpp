/*
 * Reads and lifts a printer's offer lock, each as a chain of two requests through one shared
 * provider. The read fetches the consumable configuration and goes on to the offer status only if
 * a trial cartridge is found. The write resolves the path of the status resource and then sends
 * the new value there. The first callback of each chain holds the unlocker weakly, so if its owner
 * lets go between the steps, the chain ends without calling the handler.
 */
#include "setup/complete/MPQrb2Unlocker.h"

#include "platform/foundation/Value.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAConsumableSubscription.h"

namespace {

std::shared_ptr<MPTOVAResponse> responseOf(const platform::Value& values)
{
    return values[kMPTOVAResponseValueKey].as<MPTOVAResponse>();
}

} // namespace

std::shared_ptr<MPQrb2Unlocker> MPQrb2Unlocker::initWithDeviceURIs(std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    auto provider = MPTOVAProvider::TOVAProviderForDeviceURIs(std::move(URIs));
    // The other methods and the destructor use the provider without a null check, so no unlocker
    // is made without one.
    if (!provider)
        return nullptr;
    return std::make_shared<MPQrb2Unlocker>(std::move(provider));
}

MPQrb2Unlocker::MPQrb2Unlocker(std::shared_ptr<MPTOVAProvider> provider)
    : m_provider(std::move(provider))
{
}

MPQrb2Unlocker::~MPQrb2Unlocker()
{
    // `TOVAProvider()` hands out shared ownership, so the provider may outlive the unlocker and
    // its requests would not end by themselves.
    m_provider->cancel();
}

void MPQrb2Unlocker::cancel()
{
    m_thread.check();
    m_provider->cancel();
}

// One trial cartridge is enough. Null entries, a missing life state and an unset trial flag count
// as not trial, so a null, a regular and a trial entry give true, and an empty list gives false.
bool MPQrb2Unlocker::isQRB2CapableForConsumableInfos(const std::vector<std::shared_ptr<MPTOVAConsumableInfo>>& infos)
{
    for (const auto& info : infos)
        if (info && info->consumableLifeState() && info->consumableLifeState()->isTrial().value_or(false))
            return true;
    return false;
}

void MPQrb2Unlocker::retrieveQrb2LockState(LockStateHandler handler)
{
    m_thread.check();
    m_provider->cancel();
    // This works only for an unlocker owned by a shared pointer; otherwise the lock below fails
    // and the handler is never called.
    std::weak_ptr<MPQrb2Unlocker> weakSelf = weak_from_this();
    m_provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAConsumableConfigDyn::staticClass()),
        [weakSelf, handler](const platform::Value& values, const std::optional<platform::Error>& error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            auto response = responseOf(values);
            auto configuration = response ? response->objectAs<MPTOVAConsumableConfigDyn>() : nullptr;
            // A reply without a configuration also ends here, in which case the handler may get
            // false with no error.
            if (error || !configuration) {
                handler(false, error);
                return;
            }
            if (!isQRB2CapableForConsumableInfos(configuration->consumableInfos())) {
                handler(false, std::nullopt);
                return;
            }
            self->m_provider->scheduleRequest(
                MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAConsumableSubscriptionUnSecureConfig::staticClass()),
                [handler](const platform::Value& offerValues, const std::optional<platform::Error>& offerError) {
                    auto offer = responseOf(offerValues);
                    auto status = offer ? offer->objectAs<MPTOVAConsumableSubscriptionUnSecureConfig>() : nullptr;
                    // Unlike the first read, a failure here is reported as not locked, without its
                    // error.
                    if (offerError || !status) {
                        handler(false, std::nullopt);
                        return;
                    }
                    // The match is exact: a missing status or "declined" gives false.
                    handler(status->tindleOfferStatus() == std::optional<std::string>(kMPQrb2OfferStatusUndeclared), std::nullopt);
                });
        });
}

void MPQrb2Unlocker::unlockQrb2WithCompletionHandler(Completion handler)
{
    unlockQrb2WithSubscriptionDeclareValue(kMPQrb2OfferStatusOverridden, std::move(handler));
}

void MPQrb2Unlocker::unlockQrb2WithSubscriptionDeclareValue(const std::string& value, Completion handler)
{
    m_thread.check();
    m_provider->cancel();
    // The callback shares this object, which keeps the value alive until the path is known and the
    // write can be built.
    auto status = std::make_shared<MPTOVAConsumableSubscriptionUnSecureConfig>();
    status->setTindleOfferStatus(value);
    std::weak_ptr<MPQrb2Unlocker> weakSelf = weak_from_this();
    m_provider->scheduleRequest(
        MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAConsumableSubscriptionUnSecureConfig::staticClass()),
        [weakSelf, status, handler](const platform::Value& values, const std::optional<platform::Error>& error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            auto response = responseOf(values);
            if (error || !response || !response->resolvedPath()) {
                // A path that could not be found is a failure even when no
                // error came with it: nothing was written.
                handler(error ? *error : MPTOVAError(kMPTOVAErrorResolving));
                return;
            }
            // The path exists only in this reply, so the write has to be scheduled from inside the
            // callback. The handler gets the write's own error, or none on success.
            self->m_provider->scheduleRequest(MPTOVARequest::requestToUpdateObject(status, *response->resolvedPath(), nullptr),
                [handler](const platform::Value&, const std::optional<platform::Error>& writeError) { handler(writeError); });
        });
}
