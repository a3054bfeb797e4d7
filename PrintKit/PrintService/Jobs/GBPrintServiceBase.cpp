/*
 * Runs print jobs one after another from a list. The submit methods let a subclass factory make
 * the job; addJob then registers the service as its listener, appends it and starts it if none is
 * active. A job's completion comes back through jobDidComplete, and removeJob starts the oldest
 * one left. m_jobs owns the jobs while m_activeJob is a weak reference to one of them. The service
 * must itself be owned by a shared pointer before a job is added.
 */
#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(GBPrintServiceBase);

GBPrintServiceBase::~GBPrintServiceBase()
{
    removeAllJobs();
}

std::shared_ptr<GBPrintJobDelegate> GBPrintServiceBase::selfAsJobDelegate()
{
    // Casts to this class first, because GBPrintJobDelegate is a separate second base that a
    // static cast from the object root cannot reach.
    return std::static_pointer_cast<GBPrintServiceBase>(shared_from_this());
}

std::shared_ptr<GBPrintJob> GBPrintServiceBase::submitted(std::shared_ptr<GBPrintJob> job)
{
    if (job)
        addJob(job);
    return job;
}

std::shared_ptr<GBPrintJob> GBPrintServiceBase::submitJobWithCGImage(const std::shared_ptr<platform::Image>& image,
    const std::shared_ptr<GBPrintInfo>& info)
{
    if (!image)
        return nullptr;
    return submitted(newJobWithCGImage(image, info));
}

std::shared_ptr<GBPrintJob> GBPrintServiceBase::submitJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info)
{
    if (path.empty())
        return nullptr;
    return submitted(newJobWithPDFFile(path, info));
}

std::shared_ptr<GBPrintJob> GBPrintServiceBase::submitJobForPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
    const std::shared_ptr<GBPrintInfo>& info)
{
    if (!previewJob)
        return nullptr;
    return submitted(newJobWithPreviewJob(previewJob, info));
}

void GBPrintServiceBase::addJob(const std::shared_ptr<GBPrintJob>& job)
{
    if (!job)
        return;
    job->addDelegate(selfAsJobDelegate());
    // Listed before it can start: jobDidComplete looks the job up here, and a job may complete
    // inside startJob.
    m_jobs.push_back(job);
    if (!activeJob())
        setActiveJob(job);
}

void GBPrintServiceBase::removeJob(const std::shared_ptr<GBPrintJob>& job)
{
    if (!job)
        return;
    // The job may be the caller's last reference: keep it for this call.
    std::shared_ptr<GBPrintJob> keep = job;
    keep->removeDelegate(this);
    // `job` may refer to an element of m_jobs itself, as when jobDidComplete passes *it, and this
    // erase overwrites or destroys that element. From here on use `keep`.
    std::erase(m_jobs, keep);
    if (activeJob() == keep) {
        m_activeJob.reset();
        // With A, B and C listed and A removed, B starts here. If B completes while starting, a
        // nested removeJob starts C before this call returns.
        setActiveJob(m_jobs.empty() ? nullptr : m_jobs.front());
    }
}

void GBPrintServiceBase::removeAllJobs()
{
    JobList jobs;
    // The list is emptied before any cancel runs, so code called back from a cancel finds no jobs
    // and none active; the local list keeps them alive meanwhile.
    jobs.swap(m_jobs);
    m_activeJob.reset();
    // Not listening any more, so a cancelled job's completion starts nothing.
    for (const auto& job : jobs) {
        job->removeDelegate(this);
        if (job->isProcessing())
            job->cancel();
    }
    m_printing = false;
    m_idle = true;
}

void GBPrintServiceBase::setActiveJob(const std::shared_ptr<GBPrintJob>& job)
{
    // Null passes this check on purpose, so that the flags below are brought to idle.
    if (job && activeJob() == job)
        return;
    // Recorded before startJob, so that removeJob recognises a job completing while it starts as
    // the active one and moves on.
    m_activeJob = job;
    if (job)
        startJob(job);
    // Read the active job again: a job that completed inside startJob has
    // already handed over to the next one.
    m_printing = activeJob() != nullptr;
    m_idle = !m_printing;
}

void GBPrintServiceBase::jobDidComplete(GBPrintJob& job)
{
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const auto& held) { return held.get() == &job; });
    if (it == m_jobs.end()) {
        // A job that is no longer listed has had its turn, so the service just stops listening and
        // starts nothing.
        job.removeDelegate(this);
        return;
    }
    removeJob(*it);
}

void GBPrintServiceBase::printServiceBecameUnavailable()
{
    // The local pointer keeps the job alive if handling the error completes it and drops it from
    // m_jobs.
    if (auto job = activeJob())
        job->handleServiceError();
}

std::optional<GBPrintService::PaperList> GBPrintServiceBase::availablePapers()
{
    // An answer of no papers is not remembered: while buildAvailablePapers returns nullopt, each
    // call asks it again.
    if (!m_availablePapers)
        m_availablePapers = buildAvailablePapers();
    return m_availablePapers;
}

std::optional<GBPrintService::PresetList> GBPrintServiceBase::buildSupportedPresets()
{
    return std::nullopt;
}
