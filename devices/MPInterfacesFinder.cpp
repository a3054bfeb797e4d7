#include "devices/MPInterfacesFinder.h"

#include <mutex>

#include "devices/MPDeviceInfoManager.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"

PLATFORM_DEFINE_CLASS(MPInterfacesFinder);

namespace interfaces_finder_detail {

std::mutex& pingLock()
{
    static std::mutex lock;
    return lock;
}

MPInterfacesFinder::SOAPScanPing& installedPing()
{
    static MPInterfacesFinder::SOAPScanPing ping;
    return ping;
}

bool treeHas(const MPTOVADiscoveryTree& tree, const char* type)
{
    return tree.interfaceForResourceType(std::string_view(type)) != nullptr;
}

} // namespace interfaces_finder_detail

void MPInterfacesFinder::setSOAPScanPing(SOAPScanPing ping)
{
    std::lock_guard lock(interfaces_finder_detail::pingLock());
    interfaces_finder_detail::installedPing() = std::move(ping);
}

std::shared_ptr<MPInterfacesFinder> MPInterfacesFinder::initWithService(std::shared_ptr<MPService> service)
{
    if (!service || service->IPAddresses().empty())
        return nullptr;
    auto finder = std::make_shared<MPInterfacesFinder>();
    finder->m_service = std::move(service);
    return finder;
}

MPInterfacesFinder::~MPInterfacesFinder()
{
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
        startSOAPStep();
        return;
    }
    m_TOVAProvider->setDelegate(std::static_pointer_cast<MPInterfacesFinder>(shared_from_this()));
    m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPInterfacesFinder::cancel()
{
    if (!m_started)
        return;
    m_started = false;
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
        m_TOVAProvider.reset();
    }
    if (m_SOAPPingRunning && m_SOAPPingCanceller)
        m_SOAPPingCanceller();
    m_SOAPPingCanceller = nullptr;
    m_SOAPPingRunning = false;
    m_completionHandler = nullptr;
    m_deviceTraits.reset();
}

void MPInterfacesFinder::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    if (!m_started || !tree)
        return;
    using interfaces_finder_detail::treeHas;
    if (treeHas(*tree, "tova:vqWendraManifest") || treeHas(*tree, "vqCnxWendraManifest"))
        m_deviceTraits->setWendraSupported(true);
    if (treeHas(*tree, "tova:vqTovaConsumableSubscriptionManifest"))
        m_deviceTraits->setConsumableSubscriptionSupported(true);
    if (treeHas(*tree, "tova:vqTovaScanJobManifest"))
        m_deviceTraits->addDeviceTrait(kMPRESTScanDeviceTrait);
    if (treeHas(*tree, "eSCL:eSclManifest")) {
        if (m_service->isVirtual()
            || MPDeviceInfoManager::defaultManager().isESCL20InterfaceSupportedForModel(m_service->humanReadableName()))
            m_deviceTraits->addDeviceTrait(kMPESCLScanDeviceTrait);
    }
    if (treeHas(*tree, "tova:vqTovaCopyManifest"))
        m_deviceTraits->addDeviceTrait(kMPBasicCopyDeviceTrait);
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
    SOAPScanPing ping;
    {
        std::lock_guard lock(interfaces_finder_detail::pingLock());
        ping = interfaces_finder_detail::installedPing();
    }
    if (!ping) {
        finish();
        return;
    }
    std::weak_ptr<MPInterfacesFinder> weakSelf = std::static_pointer_cast<MPInterfacesFinder>(shared_from_this());
    m_SOAPPingRunning = true;
    m_SOAPPingCanceller = ping(m_service->IPAddresses(), kSOAPTimeout, [weakSelf](bool answered) {
        auto self = weakSelf.lock();
        if (!self || !self->m_started || !self->m_SOAPPingRunning)
            return;
        self->m_SOAPPingRunning = false;
        if (answered)
            self->m_deviceTraits->addDeviceTrait(kMPSOAPScanDeviceTrait);
        self->finish();
    });
}

void MPInterfacesFinder::finish()
{
    if (!m_completionHandler)
        return;
    // The finder stays started and keeps its block; the owner drops it.
    auto keepAlive = shared_from_this();
    auto completion = m_completionHandler;
    std::shared_ptr<MPDeviceTraits> traits = m_deviceTraits;
    completion(*this, traits);
}
