// The printer's print calls and the forwarding of its jobs' events.

#include "PrintKit/PrintService/Printer/GBPrinter.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace gb_printer_printing_detail {

platform::Error printerError(GBPrinterError code, const char* description)
{
    return platform::Error(kGBPrinterErrorDomain, code, platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, description } }));
}

// The job as a shared pointer: its owner's when it has one, else one that
// owns nothing (a job the caller keeps on its own).
std::shared_ptr<GBPrintJob> sharedJob(GBPrintJob& job)
{
    if (auto owned = std::static_pointer_cast<GBPrintJob>(job.weak_from_this().lock()))
        return owned;
    return std::shared_ptr<GBPrintJob>(std::shared_ptr<void>(), &job);
}

} // namespace gb_printer_printing_detail

std::shared_ptr<GBPrintJobDelegate> GBPrinter::selfAsJobDelegate()
{
    return std::static_pointer_cast<GBPrinter>(shared_from_this());
}

platform::Result<std::shared_ptr<GBPrintJob>> GBPrinter::printImage(const std::shared_ptr<platform::Image>& image,
    const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    auto service = currentPrintService();
    if (!service)
        return gb_printer_printing_detail::printerError(kGBPrinterErrorNoPrintService, "The printer has no print service.");
    return didSubmit(service->submitJobWithImage(image, info));
}

platform::Result<std::shared_ptr<GBPrintJob>> GBPrinter::printPDFDocument(const std::string& path, const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    if (info && selectsNoPage(*info))
        return gb_printer_printing_detail::printerError(kGBPrinterErrorNoPageSelected, "The page range selects no page.");
    auto service = currentPrintService();
    if (!service)
        return gb_printer_printing_detail::printerError(kGBPrinterErrorNoPrintService, "The printer has no print service.");
    return didSubmit(service->submitJobWithPDFFile(path, info));
}

platform::Result<std::shared_ptr<GBPrintJob>> GBPrinter::printPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
    const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    auto service = currentPrintService();
    if (!service)
        return gb_printer_printing_detail::printerError(kGBPrinterErrorNoPrintService, "The printer has no print service.");
    return didSubmit(service->submitJobForPreviewJob(previewJob, info));
}

platform::Result<std::shared_ptr<GBPrintJob>> GBPrinter::didSubmit(const std::shared_ptr<GBPrintJob>& job)
{
    // A submission that gives no job is a failure the caller must hear of:
    // a caller waiting for the job's completion would otherwise wait forever.
    if (!job)
        return gb_printer_printing_detail::printerError(kGBPrinterErrorNoJob, "The print service made no job.");
    job->addDelegate(selfAsJobDelegate());
    m_activeJobs.push_back(job);
    // The service starts a job before the submit returns when it was idle,
    // and a job may even have ended by then: tell what was missed.
    if (job->isStarted())
        enqueueJobEvent({ JobEventKind::Start, job, {} });
    if (job->isCompleted())
        enqueueJobEvent({ JobEventKind::Completion, job, {} });
    return job;
}

void GBPrinter::cancelJob()
{
    m_threadAffinity.check();
    // Cancelling may complete a job, which removes it from the list.
    JobList jobs = m_activeJobs;
    for (const auto& job : jobs)
        job->cancel();
}

void GBPrinter::jobDidStart(GBPrintJob& job)
{
    enqueueJobEvent({ JobEventKind::Start, gb_printer_printing_detail::sharedJob(job), {} });
}

void GBPrinter::jobStateDidChange(GBPrintJob& job, const platform::Value& state)
{
    enqueueJobEvent({ JobEventKind::StateChange, gb_printer_printing_detail::sharedJob(job), state });
}

void GBPrinter::jobDidComplete(GBPrintJob& job)
{
    enqueueJobEvent({ JobEventKind::Completion, gb_printer_printing_detail::sharedJob(job), {} });
}

void GBPrinter::enqueueJobEvent(JobEvent event)
{
    std::unique_lock lock(m_jobEventsMutex);
    // On the main thread with nothing waiting, the event goes out at once;
    // otherwise it queues behind the earlier ones so the order holds.
    if (platform::RunLoop::isMainThread() && m_pendingJobEvents.empty()) {
        lock.unlock();
        deliverJobEvent(event);
        return;
    }
    m_pendingJobEvents.push_back(std::move(event));
    if (m_jobEventsDrainPosted)
        return;
    m_jobEventsDrainPosted = true;
    // Possibly on a job's thread: a weak reference made without a strong
    // one in between, which could be the printer's last and free it here.
    auto weakSelf = weak_from_this();
    platform::RunLoop::main()->perform([weakSelf] {
        if (auto printer = std::static_pointer_cast<GBPrinter>(weakSelf.lock()))
            printer->drainJobEvents();
    });
}

void GBPrinter::drainJobEvents()
{
    for (;;) {
        JobEvent event;
        {
            std::lock_guard lock(m_jobEventsMutex);
            if (m_pendingJobEvents.empty()) {
                m_jobEventsDrainPosted = false;
                return;
            }
            event = std::move(m_pendingJobEvents.front());
            m_pendingJobEvents.pop_front();
        }
        deliverJobEvent(event);
    }
}

void GBPrinter::deliverJobEvent(const JobEvent& event)
{
    const auto& job = event.job;
    if (event.kind == JobEventKind::Completion) {
        // Told already, ahead of a later job's event (below).
        std::erase_if(m_earlyCompletions, [](const auto& told) { return told.expired(); });
        auto early = std::find_if(m_earlyCompletions.begin(), m_earlyCompletions.end(),
            [&](const auto& told) { return told.lock() == job; });
        if (early != m_earlyCompletions.end()) {
            m_earlyCompletions.erase(early);
            return;
        }
        deliverCompletion(job);
        return;
    }
    // A service hears of a completion before the printer does (it listened
    // first) and starts its next job within that call, so the next job's
    // start can overtake the previous job's completion. Jobs of this
    // printer that have ended are told complete before anything of a later
    // job, so delegates see one job end before the next begins.
    std::vector<std::shared_ptr<GBPrintJob>> ended;
    for (const auto& active : m_activeJobs) {
        if (active == job)
            break;
        if (active->isCompleted())
            ended.push_back(active);
    }
    for (const auto& endedJob : ended) {
        m_earlyCompletions.push_back(endedJob);
        deliverCompletion(endedJob);
    }
    if (event.kind == JobEventKind::Start)
        m_delegatesHolder.makeDelegatesPerform([&](GBPrinterDelegate& delegate) { delegate.printerJobDidStart(*this, job); });
    else
        m_delegatesHolder.makeDelegatesPerform(
            [&](GBPrinterDelegate& delegate) { delegate.printerJobStateDidChange(*this, job, event.state); });
}

void GBPrinter::deliverCompletion(const std::shared_ptr<GBPrintJob>& job)
{
    m_delegatesHolder.makeDelegatesPerform([&](GBPrinterDelegate& delegate) { delegate.printerJobDidComplete(*this, job); });
    job->removeDelegate(this);
    auto it = std::find(m_activeJobs.begin(), m_activeJobs.end(), job);
    if (it == m_activeJobs.end())
        return;
    m_activeJobs.erase(it);
}
