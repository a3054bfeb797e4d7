/*
 * Resolves a scan service through two requests in a row: the product configuration first, then the
 * capabilities document whose class the subclass names. resolve starts the chain, the delegate
 * methods carry it on or end it, and m_resolving marks it as running, so answers that come when it
 * is not are dropped. The stored configuration then supplies the serial number and, where it has
 * one, the name.
 */
#include "scanning/MPTOVAResolvingScanService.h"

#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPTOVAResolvingScanService);

MPTOVAResolvingScanService::~MPTOVAResolvingScanService()
{
    if (m_TOVAProvider) {
        // The delegate goes first, so nothing that cancel sets off can call into an object already
        // being destroyed.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

const std::shared_ptr<MPTOVAProvider>& MPTOVAResolvingScanService::TOVAProvider()
{
    if (!m_TOVAProvider) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForService(*this);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::static_pointer_cast<MPTOVAResolvingScanService>(shared_from_this()));
    }
    return m_TOVAProvider;
}

void MPTOVAResolvingScanService::resolve()
{
    if (m_resolving)
        return;
    m_productConfig.reset();
    forgetCapabilities();
    if (IPAddresses().empty() || !TOVAProvider()) {
        notifyDidNotResolve(std::nullopt);
        return;
    }
    // Set before the request is scheduled, because the answer handlers ignore everything while it
    // is false.
    m_resolving = true;
    TOVAProvider()->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass()));
}

void MPTOVAResolvingScanService::TOVAProviderDidReceiveResponse(MPTOVAProvider*,
    const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>&)
{
    if (!m_resolving)
        return;
    auto object = response ? response->object() : nullptr;
    if (!object) {
        m_resolving = false;
        notifyDidNotResolve(std::nullopt);
        return;
    }
    if (auto config = std::dynamic_pointer_cast<MPTOVAProductConfigDyn>(object)) {
        // A repeated configuration must not request the capabilities a second time.
        if (m_productConfig)
            return;
        m_productConfig = config;
        TOVAProvider()->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(capabilitiesClass()));
        return;
    }
    if (takeCapabilities(object)) {
        // Cleared before the notice, so a listener that calls resolve from it starts a new round
        // instead of returning at once.
        m_resolving = false;
        notifyDidResolve();
    }
}

void MPTOVAResolvingScanService::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    if (!m_resolving)
        return;
    m_resolving = false;
    notifyDidNotResolve(error);
}

std::optional<std::string> MPTOVAResolvingScanService::humanReadableName() const
{
    if (m_productConfig && m_productConfig->productInformation()) {
        const auto& information = m_productConfig->productInformation();
        if (information->makeAndModel())
            return information->makeAndModel();
        if (information->makeAndModelBase())
            return information->makeAndModelBase();
    }
    return MPScanServiceBase::humanReadableName();
}

std::optional<std::string> MPTOVAResolvingScanService::serialNumber() const
{
    if (m_productConfig && m_productConfig->productInformation())
        return m_productConfig->productInformation()->serialNumber();
    return std::nullopt;
}

bool MPTOVAResolvingScanService::attemptPersistentConnection() const
{
    auto name = humanReadableName();
    return name && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*name);
}
