/*
 * Brings a printer's automatic firmware update setting to a wished state by a chain of requests:
 * read the manifest for the config's path, read the config, and write a new one if its flags
 * differ from the wish. send() stores the next step together with the request, and the provider's
 * callbacks run that step or finish with an error. Answers are matched against the stored request,
 * so one from a superseded run is ignored. start() may be called again to replace a run, while
 * cancel() ends the manager for good.
 */
#include "tools/settings/MPFWUpdateManager.h"

#include "tools/MPPrinterWriteGate.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAFirmwareUpdate.h"

PLATFORM_DEFINE_CLASS(MPFWUpdateManager);

// Returns null without a device or a provider for it. The delegate is set here rather than in the
// constructor because a shared pointer to the manager exists only once construction is done.
std::shared_ptr<MPFWUpdateManager> MPFWUpdateManager::managerForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    auto provider = MPTOVAProvider::TOVAProviderForDevice(*device);
    if (!provider)
        return nullptr;
    auto manager = std::make_shared<MPFWUpdateManager>(device, provider);
    provider->setDelegate(std::static_pointer_cast<MPTOVAProviderDelegate>(manager));
    return manager;
}

MPFWUpdateManager::MPFWUpdateManager(std::shared_ptr<MPDevice> device, std::shared_ptr<MPTOVAProvider> provider)
    : m_device(std::move(device))
    , m_TOVAProvider(std::move(provider))
{
}

MPFWUpdateManager::~MPFWUpdateManager()
{
    if (m_TOVAProvider) {
        // Detached before the cancel, so that nothing the cancel reports can call into an object
        // that is being destroyed.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

// Translates provider errors into this manager's domain and keeps the original as the underlying
// error. Errors from other domains stay MPFWUpdateErrorOther.
platform::Error MPFWUpdateManager::errorForProviderError(const platform::Error& error)
{
    int code = MPFWUpdateErrorOther;
    if (error.domain() == kMPTOVAProviderDomain) {
        switch (error.code()) {
        case kMPTOVAErrorDecoding:
        case kMPTOVAErrorResolving:
            code = MPFWUpdateErrorRequestFailed;
            break;
        case kMPTOVAErrorNoHost:
            code = MPFWUpdateErrorNoHost;
            break;
        default:
            // A refused authorisation left the setting as it was: a failure.
            code = MPFWUpdateErrorUnauthorized;
            break;
        }
    }
    return platform::Error(kMPFWUpdateErrorDomain, code).withUnderlyingError(error);
}

// Replaces a run in progress, whose completion is then not called. After cancel() it returns at
// once, also without calling the new completion.
void MPFWUpdateManager::start(bool wish, Completion completion)
{
    m_threadAffinity.check();
    if (m_cancelled)
        return;
    m_TOVAProvider->cancel();
    m_pendingRequest.reset();
    m_completion = std::move(completion);
    m_wishAutoupdateState = wish;
    scheduleToResolveManifestURL();
}

void MPFWUpdateManager::cancel()
{
    m_threadAffinity.check();
    m_cancelled = true;
    m_TOVAProvider->cancel();
    m_TOVAProvider->setDelegate({});
    m_pendingRequest.reset();
    m_action = nullptr;
    m_completion = nullptr;
}

// The step and the request are stored before scheduling, so an answer delivered during the call
// already finds them.
void MPFWUpdateManager::send(const std::shared_ptr<MPTOVARequest>& request, Step next)
{
    m_action = next;
    m_pendingRequest = request;
    m_TOVAProvider->scheduleRequest(request);
}

void MPFWUpdateManager::scheduleToResolveManifestURL()
{
    send(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateManifest::staticClass()),
        &MPFWUpdateManager::handleResolvingManifestURL);
}

// A missing manifest or node is not an error yet. The path stays empty, the config is then
// requested by its class alone, and the run can still succeed if the flags already match the wish.
void MPFWUpdateManager::handleResolvingManifestURL(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto manifest = response ? response->objectAs<MPTOVAFirmwareUpdateManifest>() : nullptr;
    auto node = manifest ? manifest->resourceNodeWithType(std::string_view("FirmwareUpdateConfig")) : nullptr;
    m_resolvedPath = node ? node->resourceURL().value_or("") : std::string();
    scheduleToGetFWUpdateConfigObject();
}

void MPFWUpdateManager::scheduleToGetFWUpdateConfigObject()
{
    auto request = m_resolvedPath.empty()
        ? MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateConfig::staticClass())
        : MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateConfig::staticClass(), m_resolvedPath);
    // The flags decide whether to write, so they must come from the printer; a cached copy could
    // hide a change and skip a needed write.
    request->setShouldBypassObjectCache(true);
    send(request, &MPFWUpdateManager::handleFWUpdateConfigObject);
}

void MPFWUpdateManager::handleFWUpdateConfigObject(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto config = response ? response->objectAs<MPTOVAFirmwareUpdateConfig>() : nullptr;
    if (!config) {
        // Built as a decoding error of the provider so that it takes the usual mapping and reaches
        // the caller as MPFWUpdateErrorRequestFailed.
        finish(errorForProviderError(platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorDecoding)));
        return;
    }
    // Either flag away from the wish means a write: a printer that checks
    // but does not update is switched off as well as on.
    if (config->automaticUpdate() == m_wishAutoupdateState && config->automaticCheck() == m_wishAutoupdateState) {
        finish(std::nullopt);
        return;
    }
    // Asked only once a write is needed, so a printer that already matches the wish finishes
    // without error even if it may not be written.
    if (!MPPrinterMayBeWritten(m_device)) {
        finish(platform::Error(kMPFWUpdateErrorDomain, MPFWUpdateErrorPrinterRefused));
        return;
    }
    scheduleToFWAutoupdate();
}

void MPFWUpdateManager::scheduleToFWAutoupdate()
{
    auto config = std::make_shared<MPTOVAFirmwareUpdateConfig>(m_wishAutoupdateState);
    // Without a path from the manifest there is nowhere known to write.
    if (m_resolvedPath.empty()) {
        finish(errorForProviderError(platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorResolving)));
        return;
    }
    send(MPTOVARequest::requestToUpdateObject(config, m_resolvedPath, nullptr), &MPFWUpdateManager::handleFWAutoupdateChangeState);
}

// The content of the answer is not examined: a response means success, and failures arrive through
// TOVAProviderDidFailWithError.
void MPFWUpdateManager::handleFWAutoupdateChangeState(const std::shared_ptr<MPTOVAResponse>&)
{
    finish(std::nullopt);
}

// The step is cleared first, so further answers are ignored and the completion may itself call
// start(). The completion is copied, and the manager held by keep, because the callback may call
// cancel() or release the last outside reference while it runs.
void MPFWUpdateManager::finish(const std::optional<platform::Error>& error)
{
    m_action = nullptr;
    m_pendingRequest.reset();
    auto keep = shared_from_this();
    if (auto completion = m_completion)
        completion(error);
}

void MPFWUpdateManager::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    // Comparing the request objects themselves tells apart two runs that ask for the same thing.
    if (!m_action || request != m_pendingRequest)
        return; // an answer of a superseded run
    (this->*m_action)(response);
}

void MPFWUpdateManager::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!m_action || request != m_pendingRequest)
        return;
    finish(errorForProviderError(error));
}
