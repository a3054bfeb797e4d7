/*
 * Prints on a cloud printer by driving a GBCPProcessingPrintJob and translating its callbacks into
 * the print framework's job notifications. A factory stores the document or a processing job taken
 * over from a preview, then setUp() makes the ticket and connects this object as data source and
 * delegate. Submitting, cancelling and aborting are passed on; progress comes back through the
 * cloudPrintPrintJob callbacks. The job enters the print job history once the service holds it,
 * and counts as successful as soon as the service accepts it.
 */
#include "cloudprint/jobs/GBCPPrintJob.h"

#include <mutex>

#include "PrintKit/PrintService/Documents/GBDocument.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(GBCPPrintJob);

namespace cp_print_job {

// Guards the pointer below only, not the manager it points to, which has its own rule of main
// thread use.
std::mutex historyLock;
std::shared_ptr<MPCPPrintJobHistoryManager> history;

} // namespace cp_print_job

// Null goes back to the shared manager, which registerInHistory() takes when none is set.
void GBCPPrintJob::setHistoryManager(std::shared_ptr<MPCPPrintJobHistoryManager> manager)
{
    std::lock_guard lock(cp_print_job::historyLock);
    cp_print_job::history = std::move(manager);
}

// Gives the bare job without a processing job; the other two factories complete it through
// setUp(). Until then submit(), cancel() and abort() do nothing. No printer means no job.
std::shared_ptr<GBCPPrintJob> GBCPPrintJob::jobWithPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo,
    const GBCPJobPrinter* printer)
{
    if (!printer)
        return nullptr;
    return initWithPrintInfo<GBCPPrintJob>(printInfo);
}

std::shared_ptr<GBCPPrintJob> GBCPPrintJob::jobWithDocument(const std::shared_ptr<GBPrintInfo>& printInfo,
    const GBCPJobPrinter* printer, std::shared_ptr<GBCPDocument> document)
{
    auto job = jobWithPrintInfo(printInfo, printer);
    if (!job)
        return nullptr;
    // Stored before setUp(), which reads the document for the ticket's format.
    job->m_document = std::move(document);
    job->setUp(*printInfo, *printer);
    return job;
}

std::shared_ptr<GBCPPrintJob> GBCPPrintJob::jobWithProcessingPrintJob(const std::shared_ptr<GBPrintInfo>& printInfo,
    const GBCPJobPrinter* printer, std::shared_ptr<GBCPProcessingPrintJob> processingPrintJob)
{
    auto job = jobWithPrintInfo(printInfo, printer);
    if (!job)
        return nullptr;
    // Its presence is what makes setUp() reuse this job instead of making a new one.
    job->m_printJob = std::move(processingPrintJob);
    job->setUp(*printInfo, *printer);
    return job;
}

GBCPPrintJob::~GBCPPrintJob()
{
    if (!m_printJob)
        return;
    // Held weakly there, this job's data source and listener references
    // have expired already; the listener slot is dropped.
    m_printJob->removeDelegate(this);
    // Cancelled after the delegate is removed, so the cancel cannot call back into an object that
    // is being destroyed.
    m_printJob->cancelJob();
}

void GBCPPrintJob::setUp(GBPrintInfo& printInfo, const GBCPJobPrinter& printer)
{
    auto parameters = GBCPProcessingPrintJob::printJobParametersForPrintInfo(printInfo, printer);
    if (m_printJob) {
        // From a preview: the service holds the job already.
        m_printJob->setParameters(parameters);
        // Registered here because the service created this job earlier; a new one is registered
        // when its status becomes kGBCPPrintJobCreated.
        registerInHistory();
    } else {
        if (m_document && !m_document->format().empty())
            parameters[GBCPProcessingPrintJob::kFormat] = platform::Value(m_document->format());
        m_printJob = GBCPProcessingPrintJob::printJobWithParameters(parameters);
    }
    m_printJob->setShouldPreview(false);
    // Both references share ownership with this job while pointing at its interface parts.
    // shared_from_this() needs an owning pointer to exist already, so setUp() cannot run in a
    // constructor.
    auto self = std::static_pointer_cast<GBCPPrintJob>(shared_from_this());
    m_printJob->setDataSource(std::shared_ptr<GBCPProcessingPrintJobDataSource>(self, this));
    m_printJob->addDelegate(std::shared_ptr<GBCPProcessingPrintJobDelegate>(self, this));
}

// Must run on the main thread, as the history manager demands. The lock covers only the copying of
// the pointer, so registerJob() and whatever it calls run without it.
void GBCPPrintJob::registerInHistory()
{
    std::shared_ptr<MPCPPrintJobHistoryManager> history;
    {
        std::lock_guard lock(cp_print_job::historyLock);
        history = cp_print_job::history;
    }
    if (!history)
        history = MPCPPrintJobHistoryManager::sharedPrintJobHistoryManager();
    history->registerJob(m_printJob);
}

void GBCPPrintJob::submit()
{
    if (m_printJob)
        m_printJob->submitJob();
}

void GBCPPrintJob::cancel()
{
    if (m_printJob)
        m_printJob->cancelJob();
}

void GBCPPrintJob::abort()
{
    if (m_printJob)
        m_printJob->abortJob();
}

std::shared_ptr<GBDocument> GBCPPrintJob::jobDocument() const
{
    // The two types are reached by a cast across the object, so a document that is not also a
    // GBDocument gives null, as does a job taken over from a preview.
    return std::dynamic_pointer_cast<GBDocument>(m_document);
}

std::optional<std::string> GBCPPrintJob::name() const
{
    return printInfo() ? printInfo()->jobName() : std::nullopt;
}

std::string GBCPPrintJob::progressMessage() const
{
    return platform::localized("cSendingJobToVQWendraEllipsis");
}

bool GBCPPrintJob::isProcessing() const
{
    return m_printJob && m_printJob->processingStatus() != kGBCPPrintJobIdle && !isCompleted();
}

bool GBCPPrintJob::isCompleted() const
{
    return isCancelled() || isAborted() || isStopped() || m_completedSuccessfully;
}

bool GBCPPrintJob::isCancelled() const
{
    return m_printJob && m_printJob->processingStatus() == kGBCPPrintJobCancelled;
}

// A failed status counts only while no success is recorded, so the abortJob() call made after
// acceptance cannot turn a finished job into an aborted one.
bool GBCPPrintJob::isAborted() const
{
    return !m_completedSuccessfully && m_printJob && m_printJob->processingStatus() == kGBCPPrintJobFailed;
}

// Zero until the service has accepted the job, then pages times copies: 3 selected pages in 2
// copies give 6.
unsigned GBCPPrintJob::printedPagesCount() const
{
    if (!m_completedSuccessfully || !printInfo())
        return 0;
    return static_cast<unsigned>(printInfo()->selectedPageCount() * printInfo()->numberOfCopies());
}

// The bytes are made when the processing job asks for them, not when the job is set up. A job from
// a preview has no document here and answers with none.
std::optional<platform::Data> GBCPPrintJob::cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
    const std::shared_ptr<GBCloudPrintPrintJobDocument>&)
{
    return m_document ? m_document->data() : std::nullopt;
}

void GBCPPrintJob::cloudPrintPrintJobDidStart(GBCPProcessingPrintJob&)
{
    setStarted(true);
    notifyJobStarted();
}

void GBCPPrintJob::cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob& job)
{
    if (job.processingStatus() == kGBCPPrintJobCreated) {
        registerInHistory();
    } else if (job.processingStatus() == kGBCPPrintJobPrintAccepted) {
        // Done once the service accepted it: no status poll follows.
        m_completedSuccessfully = true;
        job.abortJob();
    }
    reportState();
}

void GBCPPrintJob::cloudPrintPrintJobErrorOccurred(GBCPProcessingPrintJob&, const platform::Error& error)
{
    // Stored before the report so that this report carries it; later reports repeat it, as nothing
    // here clears it.
    m_error = error;
    reportState();
}

void GBCPPrintJob::cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&)
{
    notifyJobCompleted();
}

// Sends a full snapshot each time, not just what changed. A job without a name has a null "name",
// while "errorInfo" is absent until an error has occurred.
void GBCPPrintJob::reportState()
{
    platform::Value::Dictionary state {
        { "name", name() ? platform::Value(*name()) : platform::Value() },
        { "progressMessage", platform::Value(progressMessage()) },
        { "isCompleted", platform::Value(isCompleted()) },
        { "isCancelled", platform::Value(isCancelled()) },
    };
    if (m_error)
        state["errorInfo"] = platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<GBPrintJobErrorInfo>(*m_error)));
    notifyJobStateChanged(platform::Value(std::move(state)));
}
