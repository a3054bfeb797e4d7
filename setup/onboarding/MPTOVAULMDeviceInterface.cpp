/*
 * Hands out the five onboarding commands for one printer and implements the one that gathers its
 * facts. That command schedules a request for each resource class in a fixed list, copies whatever
 * decodes into a shared table of facts, and counts the answers down to a single completion. A
 * stored completion is the sign that a run is active: finishing, cancelling and destroying all
 * clear it, and answers that come later are dropped. A transport error ends the run at once, while
 * other errors only leave facts out. Apart from the addresses, the commands share no state through
 * the interface.
 */
#include "setup/onboarding/MPTOVAULMDeviceInterface.h"

#include <span>
#include <string_view>

#include "platform/net/URLError.h"
#include "setup/onboarding/MPTOVAULMPrinterCommands.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"
#include "tova/resources/MPTOVAConsumableSubscription.h"
#include "tova/resources/MPTOVADiskClaimState.h"
#include "tova/resources/MPTOVAEnumeratedText.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"
#include "tova/resources/MPTOVAProductUsageDyn.h"
#include "tova/resources/MPTOVAWendraClaimStatus.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"
#include "tova/resources/MPTOVAWendraUsageDataCollectionSetting.h"

namespace {

// A missing text becomes a null value, so "not given" stays distinct from an empty text.
platform::Value text(const std::optional<std::string>& value)
{
    return value ? platform::Value(*value) : platform::Value();
}

// The last text of the table that stands for the number.
platform::Value lastText(std::span<const MPTOVAEnumeratedTextRow> table, std::int64_t value)
{
    // The search does not stop at the first match: if two rows share a number, the later row's
    // text wins. A number without a row gives null.
    std::optional<std::string_view> found;
    for (const auto& row : table)
        if (row.value == value)
            found = row.text;
    return found ? platform::Value(std::string(*found)) : platform::Value();
}

// Gives 1 or 0 as a number, not a boolean, and null when the printer does not say.
platform::Value flag(const std::optional<bool>& value)
{
    return value ? platform::Value(*value ? 1 : 0) : platform::Value();
}

// The nine resources, in the order they are asked for.
std::span<const platform::ClassObject* const> factClasses()
{
    // The array is static, so the returned span stays valid. A class added here also needs a
    // branch in copyFacts(), or its answer is counted but its facts are lost.
    static const platform::ClassObject* const classes[] = {
        &MPTOVAProductConfigDyn::staticClass(),
        &MPTOVAWendraUsageDataCollectionSetting::staticClass(),
        &MPTOVAWendraConfigDyn::staticClass(),
        &MPTOVAWendraClaimStatus::staticClass(),
        &MPTOVADiskClaimState::staticClass(),
        &MPTOVAConsumableSubscription::staticClass(),
        &MPTOVAConsumableSubscriptionUnSecureConfig::staticClass(),
        &MPTOVAConsumableConfigDyn::staticClass(),
        &MPTOVAProductUsageDyn::staticClass(),
    };
    return classes;
}

} // namespace

std::shared_ptr<MPTOVAULMDeviceInterface> MPTOVAULMDeviceInterface::initWithDeviceURIs(std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    if (URIs.empty())
        return nullptr;
    return std::make_shared<MPTOVAULMDeviceInterface>(std::move(URIs));
}

MPTOVAULMDeviceInterface::MPTOVAULMDeviceInterface(std::vector<std::shared_ptr<MPIPAddress>> URIs)
    : m_deviceURIs(std::move(URIs))
{
}

// Each call makes a new command with its own client, facts and completion. It can be null, since
// the command needs a client for the addresses.
std::shared_ptr<IULMRetrieveDeviceInfoCommand> MPTOVAULMDeviceInterface::provideRetrieveDeviceInfoCommand()
{
    return MPTOVAULMRetrieveDeviceInfoCommand::initWithDeviceURIs(m_deviceURIs);
}

std::shared_ptr<IULMConfigAutoFWUpdateCommand> MPTOVAULMDeviceInterface::provideConfigAutoFWUpdateCommand()
{
    return MPTOVAULMConfigAutoFWUpdateCommand::initWithDeviceURIs(m_deviceURIs);
}

std::shared_ptr<IULMEnableWebServicesCommand> MPTOVAULMDeviceInterface::provideEnableWebServicesCommand()
{
    return MPTOVAULMEnableWebServicesCommand::initWithDeviceURIs(m_deviceURIs);
}

std::shared_ptr<IULMConfigDeviceAnalyticsCommand> MPTOVAULMDeviceInterface::provideConfigDeviceAnalyticsCommand()
{
    return MPTOVAULMConfigDeviceAnalyticsCommand::initWithDeviceURIs(m_deviceURIs);
}

std::shared_ptr<IULMInkSubscriptionDeclareCommand> MPTOVAULMDeviceInterface::provideInkSubscriptionDeclareCommand()
{
    return MPTOVAULMSetInkSubscriptionDeclareCommand::initWithDeviceURIs(m_deviceURIs);
}

std::shared_ptr<MPTOVAULMRetrieveDeviceInfoCommand> MPTOVAULMRetrieveDeviceInfoCommand::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    auto provider = MPTOVAProvider::TOVAProviderForDeviceURIs(std::move(URIs));
    if (!provider)
        return nullptr;
    return std::make_shared<MPTOVAULMRetrieveDeviceInfoCommand>(std::move(provider));
}

// The table of facts exists from the start, so deviceInfo() is not null even before a run, and it
// fills in place as answers arrive.
MPTOVAULMRetrieveDeviceInfoCommand::MPTOVAULMRetrieveDeviceInfoCommand(std::shared_ptr<MPTOVAProvider> provider)
    : m_provider(std::move(provider))
    , m_deviceInfo(std::make_shared<ULMDeviceInfo>())
{
}

// Drops the completion without calling it: a command released in mid-run ends silently.
MPTOVAULMRetrieveDeviceInfoCommand::~MPTOVAULMRetrieveDeviceInfoCommand()
{
    m_completion = nullptr;
    m_provider->cancel();
}

void MPTOVAULMRetrieveDeviceInfoCommand::cancel()
{
    m_thread.check();
    // Cleared before the client is cancelled, so an answer that arrives during or after the cancel
    // finds no completion and is ignored. The caller hears nothing more.
    m_completion = nullptr;
    m_provider->cancel();
}

void MPTOVAULMRetrieveDeviceInfoCommand::executeWithCompletion(Completion completion)
{
    m_thread.check();
    // A run without a completion could not be told from no run at all, so nothing is scheduled.
    if (!completion)
        return;
    m_completion = std::move(completion);
    m_numberOfNotCompletedRequests = 0;
    // The blocks hold the command weakly, so a pending request does not keep it alive after its
    // owner lets go.
    std::weak_ptr<MPTOVAULMRetrieveDeviceInfoCommand> weakSelf = weak_from_this();
    for (const auto* resourceClass : factClasses()) {
        // Counted before the request is handed over, so an answer finds its own request in the
        // count.
        ++m_numberOfNotCompletedRequests;
        m_provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(*resourceClass),
            [weakSelf](const platform::Value& values, const std::optional<platform::Error>& error) {
                auto self = weakSelf.lock();
                // The run has already ended, or the command is gone, so neither the facts nor the
                // count may change.
                if (!self || !self->m_completion)
                    return;
                if (!error)
                    if (auto response = values[kMPTOVAResponseValueKey].as<MPTOVAResponse>())
                        self->copyFacts(response->object());
                // Comes after the copying, so the facts of the last answer are in place when the
                // completion runs. Failed answers are counted too, or the run would never end.
                self->handleDidReceiveResponseWithError(error);
            });
    }
}

void MPTOVAULMRetrieveDeviceInfoCommand::handleDidReceiveResponseWithError(const std::optional<platform::Error>& error)
{
    // The count is unsigned and must not wrap below zero.
    if (m_numberOfNotCompletedRequests > 0)
        --m_numberOfNotCompletedRequests;
    const bool unreachable = error && error->domain() == platform::kURLErrorDomain;
    // With nine requests, the first eight answers return here and the ninth goes on to the
    // completion. A transport error goes on straight away, however many are pending.
    if (!unreachable && m_numberOfNotCompletedRequests > 0)
        return;
    m_provider->cancel();
    // Moved out and cleared before the call, so the completion may start a new run without having
    // its new block wiped afterwards. The explicit clearing is needed because a moved-from
    // function is not sure to be empty.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (unreachable)
        completion(platform::Error(ULMDeviceInterfaceError::kDomain, ULMDeviceInterfaceError::kUnreachable));
    else
        completion(std::nullopt);
}

// The class of the object selects the branch. A null object or another class matches none and
// changes nothing.
void MPTOVAULMRetrieveDeviceInfoCommand::copyFacts(const std::shared_ptr<platform::Object>& resource)
{
    auto& info = *m_deviceInfo;
    if (auto product = std::dynamic_pointer_cast<MPTOVAProductConfigDyn>(resource)) {
        // If this part is missing, its facts are not set at all; if only a field is missing, that
        // fact is set to null.
        if (const auto& information = product->productInformation()) {
            info.setFact("productNumber", text(information->productNumber()));
            info.setFact("skuIdentifier", text(information->SKUIdentifier()));
            info.setFact("modelName", text(information->makeAndModel()));
            info.setFact("serviceID", text(information->serviceID()));
            info.setFact("serialNumber", text(information->serialNumber()));
        }
        if (const auto& settings = product->productSettings()) {
            info.setFact("country", text(settings->region()));
            info.setFact("language", settings->productLanguage() ? text(settings->productLanguage()->deviceLanguage()) : platform::Value());
            info.setFact("oobePhase", text(settings->oobePhase()));
        }
    } else if (auto setting = std::dynamic_pointer_cast<MPTOVAWendraUsageDataCollectionSetting>(resource)) {
        using Setting = MPTOVAWendraUsageDataCollectionSetting;
        // The resource keeps the consent as a number, and the table turns it back into the text
        // that the service knows.
        info.setFact("usageTrackingUserConsent", lastText(Setting::userConsentMap(), setting->userConsent()));
        info.setFact("usageTrackingDevicePurpose", lastText(Setting::devicePurposeMap(), setting->devicePurpose()));
        info.setFact("usageTrackingNumberOfEmployeesMin", setting->numberOfEmployeesMin());
        info.setFact("usageTrackingNumberOfEmployeesMax", setting->numberOfEmployeesMax());
        info.setFact("usageTrackingCollectedBy", lastText(Setting::collectedByMap(), setting->collectedBy()));
    } else if (auto configuration = std::dynamic_pointer_cast<MPTOVAWendraConfigDyn>(resource)) {
        auto state = MPTOVAWendraConfigDyn::descriptionWithRegistrationState(configuration->registrationState());
        info.setFact("registrationState", text(state));
        info.setFact("cloudID", text(configuration->printerID()));
    } else if (auto claim = std::dynamic_pointer_cast<MPTOVAWendraClaimStatus>(resource)) {
        info.setFact("claimStatus", lastText(MPTOVAWendraClaimStatus::claimStateMap(), claim->claimStatus()));
    } else if (auto disk = std::dynamic_pointer_cast<MPTOVADiskClaimState>(resource)) {
        info.setFact("hddID", text(disk->deviceID()));
        // Three outcomes: null when absent, true for exactly "true", and false for any other text,
        // such as "TRUE".
        info.setFact("hddClaimStatus", disk->claimStatus() ? platform::Value(*disk->claimStatus() == "true") : platform::Value());
        info.setFact("hddSupportsNeat", disk->scanToNC() ? platform::Value(*disk->scanToNC() == "true") : platform::Value());
    } else if (auto subscription = std::dynamic_pointer_cast<MPTOVAConsumableSubscription>(resource)) {
        info.setFact("inkSubscriptionStatus", text(subscription->subscriptionState()));
    } else if (auto offer = std::dynamic_pointer_cast<MPTOVAConsumableSubscriptionUnSecureConfig>(resource)) {
        info.setFact("inkSubscriptionDeclaration", text(offer->tindleOfferStatus()));
    } else if (auto consumables = std::dynamic_pointer_cast<MPTOVAConsumableConfigDyn>(resource)) {
        auto isSetup = platform::Value::array();
        auto isTrial = platform::Value::array();
        auto levels = platform::Value::array();
        auto states = platform::Value::array();
        for (const auto& consumable : consumables->consumableInfos()) {
            // Skipped for all four lists together, so they keep the same length.
            if (!consumable)
                continue;
            // A cartridge without a life state gets null in three lists, isTrial included; the 0
            // for a silent cartridge applies only when the life state is there.
            const auto& life = consumable->consumableLifeState();
            isSetup.append(life ? flag(life->isSetup()) : platform::Value());
            // A cartridge that does not say it is a trial one is not.
            isTrial.append(life ? platform::Value(life->isTrial().value_or(false) ? 1 : 0) : platform::Value());
            // The level belongs to the cartridge itself, so it is kept even without a life state.
            levels.append(consumable->percentageLevelRemaining());
            states.append(life ? text(life->consumableState()) : platform::Value());
        }
        // Set even when there are no cartridges, which gives empty lists, not missing facts.
        info.setFact("isSETUP", isSetup);
        info.setFact("isTrial", isTrial);
        info.setFact("supplyLevels", levels);
        info.setFact("supplyStates", states);
    } else if (auto usage = std::dynamic_pointer_cast<MPTOVAProductUsageDyn>(resource)) {
        info.setFact("unenrolledPages", usage->trialUnenrolledImpressions());
    }
}
