/*
 * Finds out which reports a printer can print, and starts the jobs that print them. The discovery
 * tree comes first, because it decides which capability class to request; the answer to that
 * second request fills m_availableReports and goes to the delegates. Both provider callbacks first
 * check which request they belong to, so only the capability read is reported.
 */
#include "tools/jobs/MPPrintReporter.h"

#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAInternalPrint.h"

PLATFORM_DEFINE_CLASS(MPPrintReporter);

namespace print_reporter {

// Tests for a subclass because the exact class requested is chosen at run time from the discovery
// tree. A missing request or class counts as no.
bool asksForCapability(const std::shared_ptr<MPTOVARequest>& request)
{
    const platform::ClassObject* cls = request ? request->responseObjectClass() : nullptr;
    return cls && cls->isSubclassOf(MPTOVAInternalPrintCap::staticClass());
}

} // namespace print_reporter

std::shared_ptr<MPPrintReporter> MPPrintReporter::printReporterForDevice(const std::shared_ptr<MPDevice>& device)
{
    // No reporter is made without a device, so callers must check for null.
    if (!device)
        return nullptr;
    return std::make_shared<MPPrintReporter>(device);
}

MPPrintReporter::MPPrintReporter(std::shared_ptr<MPDevice> device)
    : m_device(std::move(device))
{
}

MPPrintReporter::~MPPrintReporter()
{
    if (m_TOVAProvider) {
        // The delegate goes first, so the cancel can't call back into a reporter that is being
        // destroyed.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

const std::shared_ptr<MPTOVAProvider>& MPPrintReporter::TOVAProvider()
{
    // Tried once per reporter, even when the device gives no provider; the flag remembers the
    // attempt.
    if (!m_providerMade && m_device) {
        m_providerMade = true;
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_TOVAProvider;
}

void MPPrintReporter::scheduleRetrievingAvailableReports()
{
    m_threadAffinity.check();
    if (const auto& provider = TOVAProvider())
        provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

std::shared_ptr<MPTOVAPrintReportJob> MPPrintReporter::startPrintJobWithPrintReportName(const std::optional<std::string>& name)
{
    m_threadAffinity.check();
    // The job can be null; then nothing starts and the caller gets the null back.
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(name);
    if (job)
        job->startJobOnDevice(m_device);
    return job;
}

void MPPrintReporter::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    const platform::ClassObject* capability = tree ? MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(*tree) : nullptr;
    // Without a matching capability there is nothing to request, and the sequence ends here with
    // no call to the delegates.
    if (!capability || !provider)
        return;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(*capability);
    // Skips cached objects, so the list reflects what the printer answers now.
    request->setShouldBypassObjectCache(true);
    provider->scheduleRequest(request);
}

void MPPrintReporter::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!print_reporter::asksForCapability(request))
        return;
    auto capability = response ? response->objectAs<MPTOVAInternalPrintCap>() : nullptr;
    // Stays empty when the capability or its job types are missing; the delegates are still told,
    // with an empty list.
    std::vector<std::string> reports;
    if (capability && capability->jobTypesSupport())
        reports = capability->jobTypesSupport()->jobTypes();
    m_availableReports = reports;
    // A delegate may release the reporter during the loop, which still uses its members.
    auto keep = shared_from_this();
    // Each delegate gets the local list, which stays the same even if one of them causes
    // m_availableReports to change.
    m_delegates.makeDelegatesPerform([&](MPPrintReporterDelegate& delegate) {
        delegate.printReporterDidRetrieveAvailableReports(*this, reports);
    });
}

void MPPrintReporter::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    // Failures of other requests stop here; the delegates hear only about the capability read, and
    // m_availableReports keeps its earlier content.
    if (!print_reporter::asksForCapability(request))
        return;
    auto keep = shared_from_this();
    m_delegates.makeDelegatesPerform([&](MPPrintReporterDelegate& delegate) {
        delegate.printReporterDidFailToRetrieveAvailableReports(*this, error);
    });
}
