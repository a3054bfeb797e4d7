/*
 * Carries a rename through a chain of requests in which m_action holds the handler of the next
 * answer. The capabilities choose the road, a path is resolved, the IOConfig road also retrieves
 * the present configuration, and the update comes last. A null m_action marks that last request,
 * whose answer goes to the base class and ends the write. The name, the paths and m_action live in
 * the writer between answers, so it carries one write at a time.
 */
#include "tools/names/MPPrinterNameWriter.h"

#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAIOConfig.h"
#include "tova/resources/MPTOVANetApps.h"
#include "tova/resources/MPTOVANetAppsCap.h"

PLATFORM_DEFINE_CLASS(MPPrinterNameWriter);

void MPPrinterNameWriter::writeName(const std::string& name)
{
    m_threadAffinity.check();
    m_name = name;
    // Set before the request goes out, so that its answer finds the right handler.
    m_action = &MPPrinterNameWriter::handleNetAppsCap;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVANetAppsCap::staticClass());
    request->setShouldBypassObjectCache(true);
    scheduleRequest(request);
}

void MPPrinterNameWriter::TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!m_action) {
        MPNetworkNameWriter::TOVAProviderDidReceiveResponse(provider, response, request);
        return;
    }
    // A handler may tell the delegate that the write is over, and the delegate may then drop the
    // last reference to the writer; this one keeps it alive until the handler returns.
    auto keep = shared_from_this();
    (this->*m_action)(response);
}

void MPPrinterNameWriter::handleNetAppsCap(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto capabilities = response ? response->objectAs<MPTOVANetAppsCap>() : nullptr;
    // A missing answer or object counts as a capability that is not listed and leads to the
    // IOConfig road.
    if (capabilities && capabilities->appServiceName()) {
        m_action = &MPPrinterNameWriter::didResolveNetAppsURL;
        sendRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVANetAppsDyn::staticClass()));
        return;
    }
    m_action = &MPPrinterNameWriter::didResolveIOConfigURL;
    sendRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAIOConfigDyn::staticClass()));
}

void MPPrinterNameWriter::didResolveNetAppsURL(const std::shared_ptr<MPTOVAResponse>& response)
{
    m_netAppsDynPath = response ? response->resolvedPath() : std::nullopt;
    // Cleared before the update is sent, so its answer ends the write.
    m_action = nullptr;
    if (!m_netAppsDynPath) {
        notifyDidFinishWithError(platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorResolving));
        return;
    }
    sendRequest(requestToUpdateNetAppsTree());
}

std::shared_ptr<MPTOVARequest> MPPrinterNameWriter::requestToUpdateNetAppsTree() const
{
    auto netApps = std::make_shared<MPTOVANetAppsDyn>();
    // The object is new and gets the name alone, so the printer's other settings are not sent.
    netApps->DNSSDConfig()->setApplicationServiceName(m_name);
    return MPTOVARequest::requestToUpdateObject(netApps, m_netAppsDynPath.value_or(""), nullptr);
}

void MPPrinterNameWriter::didResolveIOConfigURL(const std::shared_ptr<MPTOVAResponse>& response)
{
    m_IOConfigDynPath = response ? response->resolvedPath() : std::nullopt;
    // A path that was not resolved is not reported yet: handleIOConfigDyn checks it together with
    // the configuration.
    m_action = &MPPrinterNameWriter::handleIOConfigDyn;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIOConfigDyn::staticClass());
    // The retrieved object is sent back with the names changed, so an old cached copy could bring
    // back old settings.
    request->setShouldBypassObjectCache(true);
    sendRequest(request);
}

void MPPrinterNameWriter::handleIOConfigDyn(const std::shared_ptr<MPTOVAResponse>& response)
{
    m_action = nullptr;
    auto config = response ? response->objectAs<MPTOVAIOConfigDyn>() : nullptr;
    if (!config || !m_IOConfigDynPath) {
        notifyDidFinishWithError(platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorResolving));
        return;
    }
    // Names are replaced in place, and an application without one gets none.
    for (const auto& adaptor : config->adaptorConfigs()) {
        if (!adaptor || !adaptor->appConfigs())
            continue;
        for (const auto& application : *adaptor->appConfigs())
            if (application && application->appServiceName())
                application->setAppServiceName(m_name);
    }
    sendRequest(requestToUpdateIOConfigTree(config));
}

std::shared_ptr<MPTOVARequest> MPPrinterNameWriter::requestToUpdateIOConfigTree(const std::shared_ptr<MPTOVAIOConfigDyn>& config) const
{
    return MPTOVARequest::requestToUpdateObject(config, m_IOConfigDynPath.value_or(""), nullptr);
}
