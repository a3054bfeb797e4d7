/*
 * Answers a printer alert through a chain of requests to the data-model provider, each sent when
 * the response to the one before arrives. resolveAlert picks the resource from the alert and asks
 * for its path. A product-status alert then goes straight to the write, while a consumable alert
 * first reads the current configuration to find its entry. m_action records which response is
 * awaited and m_kind which branch to take, so both must be set before a request is scheduled.
 */
#include "tova/resources/MPTOVADeviceAskResolver.h"

#include "devices/MPDevice.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"
#include "tova/resources/MPTOVAUserAction.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDeviceAskResolver);
PLATFORM_DEFINE_CLASS(MPTOVADeviceAskResolver);

namespace tova_ask_resolver_detail {

constexpr const char* kConsumableConfigDynType = "tova:vqTovaConsumableConfigDyn";
constexpr const char* kProductStatusDynType = "tova:vqTovaProductStatusDyn";

} // namespace tova_ask_resolver_detail

std::shared_ptr<MPDeviceAskResolver> MPDeviceAskResolver::deviceAskResolverWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    return std::make_shared<MPTOVADeviceAskResolver>(device);
}

// The provider is shared and can outlive the resolver, so its work is cancelled and its delegate
// cleared before the members go.
MPTOVADeviceAskResolver::~MPTOVADeviceAskResolver()
{
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
}

platform::Error MPTOVADeviceAskResolver::error(MPDeviceAskResolverErrorCode code)
{
    return platform::Error(kMPDeviceAskResolverErrorDomain, code);
}

void MPTOVADeviceAskResolver::setProvider(std::shared_ptr<MPTOVAProvider> provider)
{
    // Setting the same provider again leaves its running request and its delegate alone.
    if (m_provider == provider)
        return;
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
    // The delegate below comes from shared_from_this, which needs the resolver to be held by a
    // shared_ptr already, so a provider must not be set from a constructor.
    m_provider = std::move(provider);
    if (m_provider)
        m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
}

void MPTOVADeviceAskResolver::resolveAlert(const std::shared_ptr<IMPDeviceAlertInfo>& alert,
    const std::shared_ptr<MPUserAction>& action, Completion completion)
{
    namespace detail = tova_ask_resolver_detail;
    // The refused caller's block is called directly, because m_completionBlock still belongs to
    // the answer under way.
    if (m_resolving) {
        if (completion)
            completion(error(kMPDeviceAskResolverBusyErrorCode));
        return;
    }
    m_completionBlock = std::move(completion);
    m_alertInfo = alert;
    m_actionType = action ? action->type() : 0;
    m_resolveTOVAPath.reset();

    // A null alert gives no type, matches neither constant and ends as an unsupported resource.
    const auto type = alert ? alert->resourceType() : std::nullopt;
    const platform::ClassObject* cls = nullptr;
    if (type == detail::kConsumableConfigDynType) {
        m_kind = Kind::Consumables;
        cls = &MPTOVAConsumableConfigDyn::staticClass();
    } else if (type == detail::kProductStatusDynType) {
        m_kind = Kind::ProductStatus;
        cls = &MPTOVAProductStatusDyn::staticClass();
    } else {
        notifyCompletionWithError(error(kMPDeviceAskResolverUnsupportedResourceErrorCode));
        return;
    }
    setProvider(device() ? MPTOVAProvider::TOVAProviderForDevice(*device()) : nullptr);
    if (!m_provider) {
        notifyCompletionWithError(error(kMPDeviceAskResolverRequestErrorCode));
        return;
    }
    // Both are set before scheduling, because TOVAProviderDidReceiveResponse decides by m_action
    // and ignores a response while it is None.
    m_resolving = true;
    m_action = Step::ResolvePath;
    m_provider->scheduleRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(*cls));
}

void MPTOVADeviceAskResolver::resolveProductStatus()
{
    auto answer = MPTOVAAlert::stateInfoWithName(m_alertInfo->name(), 0);
    // Starts from the alert's own details so that its other keys go along, then replaces the user
    // actions with a list of at most one. The list stays empty when initWithType gives nothing for
    // the type.
    platform::Value details = m_alertInfo->details().isDictionary() ? m_alertInfo->details() : platform::Value::dictionary();
    platform::Value chosen = platform::Value::array();
    if (auto action = MPTOVAUserAction::initWithType(m_actionType))
        chosen.append(platform::Value(std::static_pointer_cast<platform::Object>(action)));
    details.set(kMPTOVAAlertDetailsUserAction, std::move(chosen));
    answer->setDetails(std::move(details));
    auto document = MPTOVAProductStatusDyn::initWithStatusList(std::nullopt,
        std::make_shared<MPTOVAAlertTable>(std::vector<std::shared_ptr<MPTOVAAlert>> { answer }));
    m_action = Step::Write;
    m_provider->scheduleRequest(MPTOVARequest::requestToUpdateObject(document, *m_resolveTOVAPath, nullptr));
}

void MPTOVADeviceAskResolver::readConsumables()
{
    m_action = Step::ReadConsumables;
    m_provider->scheduleRequest(
        MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAConsumableConfigDyn::staticClass(), m_resolveTOVAPath));
}

void MPTOVADeviceAskResolver::resolveConsumables(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto config = response ? response->objectAs<MPTOVAConsumableConfigDyn>() : nullptr;
    std::shared_ptr<MPTOVAMarkerColor> color;
    // An alert can name several colours, and the last one counts. A missing, empty or non-array
    // list leaves color null, which ends as no consumable.
    const platform::Value& details = m_alertInfo->details();
    if (details.isDictionary() && details.contains(kMPTOVAAlertDetailsMarkerColor))
        if (const auto* colors = details[kMPTOVAAlertDetailsMarkerColor].asArray(); colors && !colors->empty())
            color = colors->back().as<MPTOVAMarkerColor>();
    auto found = config && color ? config->consumableInfoForMarkerColor(color.get()) : nullptr;
    if (!found) {
        m_resolving = false;
        notifyCompletionWithError(error(kMPDeviceAskResolverNoConsumableErrorCode));
        return;
    }
    auto entry = MPTOVAConsumableInfo::initWithLabelCode(found->labelCode());
    const auto& offered = found->availableActions();
    // Without a default action, actions is null and the entry goes out with its label code alone.
    // A non-null actions means that offered was not null either, which is why it is dereferenced
    // below without a second check.
    auto actions = MPTOVAConsumableStateAvailableActions::initWithSelectedAction(offered ? offered->defaultAction() : std::nullopt);
    if (actions)
        actions->setConsumableState(offered->consumableState());
    entry->setAvailableActions(actions);
    m_action = Step::Write;
    m_provider->scheduleRequest(MPTOVARequest::requestToUpdateObject(
        std::make_shared<MPTOVAConsumableConfigDyn>(std::vector { entry }), *m_resolveTOVAPath, nullptr));
}

void MPTOVADeviceAskResolver::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    switch (m_action) {
    case Step::ResolvePath:
        m_resolveTOVAPath = response ? response->resolvedPath() : std::nullopt;
        if (!m_resolveTOVAPath) {
            m_resolving = false;
            notifyCompletionWithError(error(kMPDeviceAskResolverRequestErrorCode));
            return;
        }
        if (m_kind == Kind::ProductStatus)
            resolveProductStatus();
        else
            readConsumables();
        return;
    case Step::ReadConsumables:
        resolveConsumables(response);
        return;
    case Step::Write:
        // The state is cleared before the block runs, so the block may start the next answer with
        // resolveAlert and not be refused as busy.
        m_action = Step::None;
        m_resolving = false;
        notifyCompletionWithError(std::nullopt);
        return;
    // Reached after a finished write or a failed request, when no response is awaited.
    case Step::None:
        return;
    }
}

void MPTOVADeviceAskResolver::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& failure,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_action = Step::None;
    m_resolving = false;
    notifyCompletionWithError(error(kMPDeviceAskResolverRequestErrorCode).withUnderlyingError(failure));
}

void MPTOVADeviceAskResolver::notifyCompletionWithError(const std::optional<platform::Error>& failure)
{
    // The member is emptied before the call because the block may call resolveAlert, which stores
    // a new block there; clearing it afterwards would lose that one. It also keeps a block from
    // being called twice.
    auto block = std::move(m_completionBlock);
    m_completionBlock = nullptr;
    if (block)
        block(failure);
}
