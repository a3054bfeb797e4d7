/*
 * Reads a printer's adapters list and sends a power change for one of its adapters. Finding an
 * adapter by type and switching it both begin with the same list read, each wrapping the caller's
 * completion in a block of its own. Switching then sends a second request, built from the node URL
 * of the adapter that the list held. Errors from the provider reach the caller unchanged, and an
 * empty completion is skipped.
 */
#include "tova/resources/MPAdaptersHandler.h"

#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"

MPAdaptersHandler::~MPAdaptersHandler()
{
    // The provider is shared through TOVAProvider(), so letting go of the pointer would not by
    // itself end its requests.
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
}

void MPAdaptersHandler::scheduleRetrievingAdaptersWithCompletion(AdaptersCompletion completion)
{
    if (!m_TOVAProvider)
        return;
    // The path is looked at when the call is made, so setting it later affects only later reads.
    auto request = m_adaptersPath ? MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIOAdapters::staticClass(), *m_adaptersPath)
                                  : MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIOAdapters::staticClass());
    m_TOVAProvider->scheduleRequest(request,
        [completion = std::move(completion)](const platform::Value& values, const std::optional<platform::Error>& error) {
            if (!completion)
                return;
            if (error) {
                completion(nullptr, error);
                return;
            }
            auto response = values[kMPTOVAResponseValueKey].as<MPTOVAResponse>();
            auto object = response ? response->object() : nullptr;
            // The class is compared for identity, which is what makes the static cast below valid.
            // An object of any other class, even a derived one, counts as an answer that is not an
            // adapters list.
            if (object && &object->objectClass() == &MPTOVAIOAdapters::staticClass())
                completion(std::static_pointer_cast<MPTOVAIOAdapters>(object), std::nullopt);
            else
                completion(nullptr, std::nullopt);
        });
}

void MPAdaptersHandler::scheduleRetrievingAdapterOfType(const std::string& type, AdapterCompletion completion)
{
    scheduleRetrievingAdaptersWithCompletion(
        [type, completion = std::move(completion)](std::shared_ptr<MPTOVAIOAdapters> adapters, std::optional<platform::Error> error) {
            if (!completion)
                return;
            // An answer that was not an adapters list arrives without an error, so the caller
            // cannot tell it from a printer that lacks the type.
            if (!adapters || error)
                completion(nullptr, std::move(error));
            else
                completion(adapters->adapterForResourceType(type), std::nullopt);
        });
}

void MPAdaptersHandler::scheduleTurningAdapterOfType(const std::string& type, bool powerOn, PowerCompletion completion)
{
    // The completion of the adapters read holds the provider weakly: the
    // handler owns it, and a handler that is gone sends nothing more.
    std::weak_ptr<MPTOVAProvider> weakProvider = m_TOVAProvider;
    scheduleRetrievingAdaptersWithCompletion([type, powerOn, weakProvider, completion = std::move(completion)](
                                                 std::shared_ptr<MPTOVAIOAdapters> adapters, std::optional<platform::Error> error) {
        // The error can be nothing here too, so callers must judge by the flag and not by the
        // presence of an error.
        if (!adapters || error) {
            if (completion)
                completion(false, std::move(error));
            return;
        }
        auto adapter = adapters->adapterForResourceType(type);
        // An adapter that is missing and one that has no node URL end in the same resolving error.
        auto request = adapter ? requestToTurnAdapter(*adapter, powerOn) : nullptr;
        if (!request) {
            if (completion)
                completion(false, MPTOVAError(kMPTOVAErrorResolving));
            return;
        }
        auto provider = weakProvider.lock();
        if (!provider)
            return;
        provider->scheduleRequest(request, [completion](const platform::Value&, const std::optional<platform::Error>& failure) {
            if (completion)
                completion(!failure, failure);
        });
    });
}

std::shared_ptr<MPTOVARequest> MPAdaptersHandler::requestToTurnAdapter(const MPTOVAIOAdapter& adapter, bool powerOn)
{
    auto url = adapter.resourceNode() ? adapter.resourceNode()->resourceURL() : std::nullopt;
    if (!url)
        return nullptr;
    // The body is a new adapter rather than the one just read, so the PUT does not send the
    // adapter's other fields back. With powerOn false it holds a hardware configuration whose
    // power is "off" and nothing more.
    auto config = std::make_shared<MPTOVAIOHardwareConfig>();
    config->setPower(powerOn ? "on" : "off");
    auto body = std::make_shared<MPTOVAIOAdapter>();
    body->setHardwareConfig(config);
    return MPTOVARequest::requestToUpdateObject(body, MPTOVAPathOfURL(*url), nullptr);
}
