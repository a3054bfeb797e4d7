/*
 * Runs one job at a time: a start makes the job through the subclass, stores it and queues the
 * real start on the main run loop. Storing and clearing go through setScanJob, which moves the
 * delegate registration along with the pointer. Cancelling, stopping, or a report that the job has
 * ended clears it and makes room for the next.
 */
#include "scanning/MPScanServiceBase.h"

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "platform/foundation/RunLoop.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanResolution.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScanServiceBase);

MPScanServiceBase::~MPScanServiceBase()
{
    // The caller may hold the job longer than the service lives, so the job must not keep this
    // delegate.
    if (m_scanJob)
        m_scanJob->removeDelegate(this);
}

std::shared_ptr<MPScanJob> MPScanServiceBase::startJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    if (!info || m_scanJob)
        return nullptr;
    auto job = newJobWithScanInfo(info);
    // Stored before the queued start runs, so isScanning is true at once and a second start in
    // between is refused. A null job leaves the service idle.
    setScanJob(job);
    if (job) {
        // The weak pointer keeps the queued start from prolonging the service's life; if the
        // service is gone by then, nothing starts.
        std::weak_ptr<MPScanServiceBase> weakSelf = std::static_pointer_cast<MPScanServiceBase>(shared_from_this());
        platform::RunLoop::main()->perform([weakSelf] {
            if (auto self = weakSelf.lock())
                self->startScanJob();
        });
    }
    return job;
}

void MPScanServiceBase::cancelJob()
{
    // The local pointer keeps the job alive during cancel, even if a delegate call clears
    // m_scanJob meanwhile; clearing it again below then does nothing.
    if (auto job = m_scanJob)
        job->cancel();
    setScanJob(nullptr);
}

void MPScanServiceBase::stopJob()
{
    if (auto job = m_scanJob)
        job->stop();
    setScanJob(nullptr);
}

void MPScanServiceBase::setScanJob(const std::shared_ptr<MPScanJob>& job)
{
    if (job == m_scanJob)
        return;
    // The old job must be let go before the pointer is replaced, or its later reports would still
    // arrive here.
    if (m_scanJob)
        m_scanJob->removeDelegate(this);
    m_scanJob = job;
    // The service must be owned by a shared_ptr, as shared_from_this needs one.
    if (m_scanJob)
        m_scanJob->addDelegate(std::static_pointer_cast<MPScanServiceBase>(shared_from_this()));
}

bool MPScanServiceBase::isLargeFormat() const
{
    double limit = 0;
    const auto& papers = GBPaperDescriptionManager::defaultManager()->genericPapers();
    auto found = papers.find("iso-a2");
    // Paper sizes are in points, 72 to the inch, and maxSize is in three-hundredths. A2 is 420 mm
    // wide, about 1190.6 points, which gives a limit of about 4961.
    if (found != papers.end() && found->second)
        limit = found->second->size().width * 300.0 / 72.0;
    return maxSize().width >= limit;
}

std::shared_ptr<MPScanResolution> MPScanServiceBase::defaultScanResolution() const
{
    std::shared_ptr<MPScanResolution> candidate;
    // Expects rising widths and remembers the last entry not above 300: 75, 300, 600 gives 300, a
    // lone 600 gives 600, and an empty list gives null.
    for (const auto& entry : supportedResolutions().value_or(ResolutionList {})) {
        if (!entry)
            continue;
        if (entry->resolution().width > 300)
            return candidate ? candidate : entry;
        candidate = entry;
    }
    return candidate;
}

void MPScanServiceBase::jobStateDidChange(MPScanJob& job, const platform::Value& state)
{
    using namespace NSDictionary_MPScanJobExtension;
    // A job that has been replaced or cleared can still report; it must not end the current one.
    if (&job != m_scanJob.get())
        return;
    // Other states leave the job in place; a normal end comes through jobDidComplete. Clearing
    // drops the service's reference, so the job is not touched afterwards.
    if (scanJobError(state) || isScanJobCanceledByClient(state) || isScanJobCanceledByDevice(state))
        setScanJob(nullptr);
}

void MPScanServiceBase::jobDidComplete(MPScanJob& job, const platform::Value&)
{
    if (&job == m_scanJob.get())
        setScanJob(nullptr);
}
