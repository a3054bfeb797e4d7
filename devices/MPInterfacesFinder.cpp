/*
 * Collects a device's traits in up to two steps on one thread. Starting asks the TOVA provider for
 * the discovery tree; its answer adds traits and its failure adds none, and both lead on to the
 * SOAP step, which either pings or goes straight to the completion. The started flag guards the
 * provider callbacks, so those that arrive after a cancel are dropped. Cancelling undoes what
 * starting set up, after which the finder can be started again.
 */
#include "devices/MPInterfacesFinder.h"

#include "devices/MPDeviceInfoManager.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"

PLATFORM_DEFINE_CLASS(MPInterfacesFinder);

namespace interfaces_finder_detail {

bool treeHas(const MPTOVADiscoveryTree& tree, const char* type)
{
    return tree.interfaceForResourceType(std::string_view(type)) != nullptr;
}

} // namespace interfaces_finder_detail

std::shared_ptr<MPInterfacesFinder> MPInterfacesFinder::initWithService(std::shared_ptr<MPService> service)
{
    // The SOAP provider is later made from these addresses, so a service without them is turned
    // away here.
    if (!service || service->IPAddresses().empty())
        return nullptr;
    auto finder = std::make_shared<MPInterfacesFinder>();
    finder->m_service = std::move(service);
    return finder;
}

MPInterfacesFinder::~MPInterfacesFinder()
{
    // Detaches both providers from this object. The SOAP provider is taken off the current run
    // loop, so the last reference should be dropped on the thread that started the finder.
    cancel();
}

void MPInterfacesFinder::startWithCompletionHandler(CompletionHandler completion)
{
    m_threadAffinity.check();
    if (m_started)
        return;
    m_completionHandler = std::move(completion);
    m_deviceTraits = std::make_shared<MPMutableDeviceTraits>();
    m_started = true;
    m_TOVAProvider = MPTOVAProvider::TOVAProviderForService(*m_service);
    if (!m_TOVAProvider) {
        // For a virtual service this finishes at once, so the completion can run before
        // startWithCompletionHandler returns.
        startSOAPStep();
        return;
    }
    // Set before the request is scheduled, so that its answer finds a receiver. shared_from_this
    // needs the finder to be held by a shared_ptr, as initWithService makes it.
    m_TOVAProvider->setDelegate(std::static_pointer_cast<MPInterfacesFinder>(shared_from_this()));
    m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPInterfacesFinder::cancel()
{
    if (!m_started)
        return;
    // Cleared first, so that a callback arriving during the teardown returns early and does not
    // touch the members reset below.
    m_started = false;
    if (m_TOVAProvider) {
        // The delegate goes before the cancel, so that cancelling cannot report back to this
        // finder.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
        m_TOVAProvider.reset();
    }
    dropSOAPProvider();
    m_completionHandler = nullptr;
    m_deviceTraits.reset();
}

void MPInterfacesFinder::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    if (!m_started || !tree)
        return;
    using interfaces_finder_detail::treeHas;
    // Either of the two resource types is enough.
    if (treeHas(*tree, "tova:vqWendraManifest") || treeHas(*tree, "vqCnxWendraManifest"))
        m_deviceTraits->setWendraSupported(true);
    if (treeHas(*tree, "tova:vqTovaConsumableSubscriptionManifest"))
        m_deviceTraits->setConsumableSubscriptionSupported(true);
    if (treeHas(*tree, "tova:vqTovaScanJobManifest"))
        m_deviceTraits->addDeviceTrait(kMPRESTScanDeviceTrait);
    if (treeHas(*tree, "eSCL:eSclManifest")) {
        // The manifest alone does not give the eSCL trait: the model must also be known to support
        // it, except for a virtual printer.
        if (m_service->isVirtual()
            || MPDeviceInfoManager::defaultManager().isESCL20InterfaceSupportedForModel(m_service->humanReadableName()))
            m_deviceTraits->addDeviceTrait(kMPESCLScanDeviceTrait);
    }
    if (treeHas(*tree, "tova:vqTovaCopyManifest"))
        m_deviceTraits->addDeviceTrait(kMPBasicCopyDeviceTrait);
    // Comes after the traits are added, because the step reads the REST scan trait to decide
    // whether to ping.
    startSOAPStep();
}

void MPInterfacesFinder::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error&, const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    if (!m_started)
        return;
    startSOAPStep();
}

void MPInterfacesFinder::startSOAPStep()
{
    if (m_deviceTraits->isDeviceTraitSupported(kMPRESTScanDeviceTrait) || m_service->isVirtual()) {
        finish();
        return;
    }
    m_SOAPProvider = MPSOAPScanProvider::initWithIPAddresses(m_service->IPAddresses(),
        platform::Value::dictionary({ { kMPSOAPTimeoutKey, kSOAPTimeout } }));
    if (!m_SOAPProvider) {
        finish();
        return;
    }
    m_SOAPProvider->setDelegate(std::static_pointer_cast<MPInterfacesFinder>(shared_from_this()));
    m_SOAPProvider->scheduleInRunLoop(platform::RunLoop::current(), std::string(platform::kDefaultRunLoopMode));
    m_SOAPProvider->scheduleRequest(std::make_shared<MPSOAPScanPing>(), &MPSOAPScanPingResponse::staticClass());
}

void MPInterfacesFinder::dropSOAPProvider()
{
    if (!m_SOAPProvider)
        return;
    m_SOAPProvider->setDelegate({});
    m_SOAPProvider->cancel();
    // Must name the run loop and mode used in startSOAPStep, so cancel belongs on the thread that
    // started the finder.
    m_SOAPProvider->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    m_SOAPProvider.reset();
}

void MPInterfacesFinder::SOAPProviderDidReceiveResponse(MPSOAPProvider*, const std::shared_ptr<platform::Object>&,
    const std::shared_ptr<const MPSOAPObject>&)
{
    m_threadAffinity.check();
    if (!m_started)
        return;
    // The response's content is not looked at: being answered is what counts.
    m_deviceTraits->addDeviceTrait(kMPSOAPScanDeviceTrait);
    finish();
}

void MPInterfacesFinder::SOAPProviderDidFailWithError(MPSOAPProvider*, const platform::Error&, const std::shared_ptr<const MPSOAPObject>&)
{
    m_threadAffinity.check();
    if (!m_started)
        return;
    finish();
}

void MPInterfacesFinder::finish()
{
    if (!m_completionHandler)
        return;
    // The finder stays started and keeps its block; the owner drops it.
    auto keepAlive = shared_from_this();
    // A copy, because the handler may call cancel(), which clears the member and would destroy the
    // function while it runs.
    auto completion = m_completionHandler;
    // Held locally for the same reason: cancel() resets the member, but the handler's traits must
    // last through the call.
    std::shared_ptr<MPDeviceTraits> traits = m_deviceTraits;
    completion(*this, traits);
}
