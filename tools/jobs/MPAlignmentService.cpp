/*
 * Finds a printer's alignment mode in two steps: the discovery tree shows whether the calibration
 * interface exists, and only then is the consumables configuration read for the mode. The delegate
 * gets the mode, nullopt when the interface is absent, or the error. Starting an alignment is
 * separate and needs no mode to have been read.
 */
#include "tools/jobs/MPAlignmentService.h"

#include "tools/jobs/MPTOVAAlignmentJob.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPAlignmentService);

std::shared_ptr<MPAlignmentService> MPAlignmentService::serviceForDevice(const std::shared_ptr<MPDevice>& device)
{
    return std::make_shared<MPAlignmentService>(device);
}

MPAlignmentService::MPAlignmentService(std::shared_ptr<MPDevice> device)
    : m_device(std::move(device))
{
}

MPAlignmentService::~MPAlignmentService()
{
    if (m_TOVAProvider) {
        // Detached before the cancel, so that nothing the cancel reports can reach an object being
        // destroyed.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

const std::shared_ptr<MPTOVAProvider>& MPAlignmentService::TOVAProvider()
{
    // The flag, not the pointer, marks the attempt: a device that yields no provider is not asked
    // again. shared_from_this() needs a shared_ptr owner, hence the creation on first use.
    if (!m_providerMade && m_device) {
        m_providerMade = true;
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_TOVAProvider;
}

void MPAlignmentService::scheduleRetrievingAlignmentMode()
{
    m_threadAffinity.check();
    if (const auto& provider = TOVAProvider())
        provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

// The service keeps no reference to the job; the caller receives it already started.
std::shared_ptr<MPTOVAAlignmentJob> MPAlignmentService::startAlignment()
{
    m_threadAffinity.check();
    auto job = std::make_shared<MPTOVAAlignmentJob>();
    job->startJobOnDevice(m_device);
    return job;
}

void MPAlignmentService::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    if (provider && tree && tree->interfaceForResourceType(std::string_view("tova:vqCnxCalibrationManifest"))) {
        auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAConsumableConfigDyn::staticClass());
        // Asks for the printer's current mode and not a copy cached from an earlier read.
        request->setShouldBypassObjectCache(true);
        provider->scheduleRequest(request);
        return;
    }
    // The delegate may drop the last reference to the service inside its callback; this one holds
    // it until the method returns.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->alignmentServiceDidRetrieveAlignmentMode(*this, std::nullopt);
}

void MPAlignmentService::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    auto config = response ? response->objectAs<MPTOVAConsumableConfigDyn>() : nullptr;
    if (!config)
        return;
    // Stored before the delegate is told, so isAutomatic() and isManual() already agree with the
    // mode it receives.
    m_alignmentMode = config->alignmentMode();
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->alignmentServiceDidRetrieveAlignmentMode(*this, m_alignmentMode);
}

void MPAlignmentService::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->alignmentServiceDidFailRetrieveAlignmentMode(*this, error);
}
