/*
 * Switches the direct network in three requests: read the capability, resolve the path of the
 * resource, then write the wanted state. m_action holds the handler for the next answer, and each
 * handler sets its successor before it sends. A null m_action means the next answer completes the
 * switch and the delegate is told. A failure at any step clears m_action, which ends the chain.
 */
#include "tova/resources/MPTOVADirectNetworkSwitcher.h"

#include "devices/MPDevice.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVANetAppsCap.h"

std::shared_ptr<MPTOVADirectNetworkSwitcher> MPTOVADirectNetworkSwitcher::initWithDevice(std::shared_ptr<MPDevice> device)
{
    if (!device)
        return nullptr;
    return std::make_shared<MPTOVADirectNetworkSwitcher>(std::move(device));
}

MPTOVADirectNetworkSwitcher::~MPTOVADirectNetworkSwitcher()
{
    if (m_TOVAProvider) {
        m_TOVAProvider->cancel();
        m_TOVAProvider->setDelegate({});
    }
}

// Needs the switcher to be owned by a shared pointer already, since shared_from_this supplies the
// delegate.
const std::shared_ptr<MPTOVAProvider>& MPTOVADirectNetworkSwitcher::TOVAProvider()
{
    if (!m_TOVAProvider && m_device) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::static_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_TOVAProvider;
}

void MPTOVADirectNetworkSwitcher::switchDirectNetworkToState(MPDirectConnectionState state)
{
    m_destinationDirectNetworkState = state;
    m_action = &MPTOVADirectNetworkSwitcher::handleNetAppsCap;
    send(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVANetAppsCap::staticClass()));
}

void MPTOVADirectNetworkSwitcher::send(const std::shared_ptr<MPTOVARequest>& request)
{
    // Tested before the first request and again before the write, as the device may have gone away
    // in between.
    if (!m_device->isAvailable() || m_device->isOnlyWendraActivated()) {
        m_action = nullptr;
        fail(MPDirectNetworkSwitcherErrorDeviceUnavailable);
        return;
    }
    if (const auto& provider = TOVAProvider())
        provider->scheduleRequest(request);
}

void MPTOVADirectNetworkSwitcher::fail(int code)
{
    // The delegate may drop its last reference to the switcher during the call; this keeps the
    // object alive until the call returns.
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->directNetworkSwitcherDidFailed(*this, platform::Error(kMPDirectNetworkSwitcherErrorDomain, code));
}

void MPTOVADirectNetworkSwitcher::handleNetAppsCap(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto cap = response ? response->objectAs<MPTOVANetAppsCap>() : nullptr;
    // A capability that is present but has unknown access counts as unsupported, just like a
    // missing one.
    if (!cap || !cap->directPrintSupport() || cap->directPrintSupport()->access() == MPCapabilityAccessUnknown) {
        m_action = nullptr;
        fail(MPDirectNetworkSwitcherErrorNotSupported);
        return;
    }
    m_action = &MPTOVADirectNetworkSwitcher::handleDidResolveNetAppsURL;
    // A path-only request goes straight to the provider.
    if (const auto& provider = TOVAProvider())
        provider->scheduleRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVANetAppsDyn::staticClass()));
}

void MPTOVADirectNetworkSwitcher::handleDidResolveNetAppsURL(const std::shared_ptr<MPTOVAResponse>& response)
{
    // Cleared before the write is sent, so that its answer is taken as the end of the switch.
    m_action = nullptr;
    auto body = std::make_shared<MPTOVANetAppsDyn>();
    // The wanted state is read only now, so a change made through the setter during the earlier
    // steps is what gets written.
    body->setDirectConnectionState(m_destinationDirectNetworkState);
    auto path = response ? response->resolvedPath() : std::nullopt;
    send(MPTOVARequest::requestToUpdateObject(body, path.value_or(std::string()), nullptr));
}

void MPTOVADirectNetworkSwitcher::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    auto keep = shared_from_this();
    // Works on a copy, because the handler replaces m_action while it runs.
    if (Step step = m_action) {
        (this->*step)(response);
        return;
    }
    if (auto d = delegate())
        d->directNetworkSwitcherDidFinish(*this);
}

void MPTOVADirectNetworkSwitcher::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    auto keep = shared_from_this();
    // With no step left, a late answer would be reported as a finished switch, so the outstanding
    // requests are cancelled too.
    m_action = nullptr;
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    if (auto d = delegate())
        d->directNetworkSwitcherDidFailed(*this, error);
}
