/*
 * Two preview jobs that get a PDF from the cloud print service, one through a print job for a
 * cloud printer and one through a render job that needs none. Each builds parameters from the
 * print info, links itself to the service job as delegate and data source, and submits it. The
 * callbacks pass states, document bytes and the output path to and from the base class. An error
 * is only stored when it occurs and is reported when the job finishes, so each finish gives the
 * delegate a single answer.
 */
#include "cloudprint/jobs/MPCPPreviewJobs.h"

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPCPPrintPreviewJob);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPCPRenderPreviewJob);

namespace cp_preview_jobs {

// When no extension is known for the type, the format is left out of the parameters and not sent
// empty.
void setFormat(platform::Value::Dictionary& parameters, const std::string& MIMEType)
{
    if (auto extension = NSString_MPMIMETypeStringExtension::pathExtensionFromMIMEType(MIMEType))
        parameters[GBCPProcessingPrintJob::kFormat] = platform::Value(*extension);
}

} // namespace cp_preview_jobs

// ---- The cloud print preview

std::shared_ptr<MPCPPrintPreviewJob> MPCPPrintPreviewJob::previewJobWithMIMEType(const std::string& MIMEType,
    const std::shared_ptr<GBPrintService>& printService)
{
    auto service = std::dynamic_pointer_cast<GBCPPrintService>(printService);
    return service ? std::make_shared<MPCPPrintPreviewJob>(MIMEType, std::move(service)) : nullptr;
}

MPCPPrintPreviewJob::MPCPPrintPreviewJob(std::string MIMEType, std::shared_ptr<GBCPPrintService> service)
    : MPPreviewJobBase(std::move(MIMEType), std::move(service))
{
}

MPCPPrintPreviewJob::~MPCPPrintPreviewJob()
{
    release(true);
}

std::shared_ptr<GBCPPrintService> MPCPPrintPreviewJob::cloudPrintService() const
{
    // The constructor accepts only a GBCPPrintService, so the static cast holds; a null service
    // stays null and is caught by performPreviewGeneration.
    return std::static_pointer_cast<GBCPPrintService>(printService());
}

// The member is emptied before anything is called on the job, so code that comes back here sees no
// job. The links are cut before cancelJob, because the destructor also runs this and must not be
// called back.
void MPCPPrintPreviewJob::release(bool cancel)
{
    if (!m_printJob)
        return;
    auto job = std::move(m_printJob);
    m_printJob.reset();
    job->removeDelegate(this);
    job->setDataSource(nullptr);
    if (cancel)
        job->cancelJob();
}

// The previous job is let go but not cancelled, so another holder can carry on with it. Passing
// null only lets go. The object must already be owned by a shared_ptr, since shared_from_this is
// used to link the new job.
void MPCPPrintPreviewJob::setPrintJob(std::shared_ptr<GBCPProcessingPrintJob> job)
{
    m_thread.check();
    if (job == m_printJob)
        return;
    release(false);
    m_printJob = std::move(job);
    if (!m_printJob)
        return;
    auto self = std::static_pointer_cast<MPCPPrintPreviewJob>(shared_from_this());
    m_printJob->addDelegate(std::shared_ptr<GBCPProcessingPrintJobDelegate>(self, this));
    m_printJob->setDataSource(std::shared_ptr<GBCPProcessingPrintJobDataSource>(self, this));
}

bool MPCPPrintPreviewJob::isCanBzAdadeed() const
{
    return m_printJob && !m_printJob->isProcessing() && m_printJob->isCanUpdate();
}

void MPCPPrintPreviewJob::cancel()
{
    if (m_printJob)
        m_printJob->cancelPreview();
}

void MPCPPrintPreviewJob::abort()
{
    if (m_printJob)
        m_printJob->abortJob();
}

void MPCPPrintPreviewJob::reset()
{
    MPPreviewJobBase::reset();
    release(true);
}

void MPCPPrintPreviewJob::performPreviewGeneration()
{
    // Otherwise an error from an earlier run would turn the next successful finish into a failure.
    m_error.reset();
    auto service = cloudPrintService();
    if (!service || !printInfo())
        return;
    const GBCPJobPrinter printer = GBCPJobPrinter::forPrintService(*service);
    auto parameters = GBCPProcessingPrintJob::printJobParametersForPrintInfo(*printInfo(), printer);
    cp_preview_jobs::setFormat(parameters, MIMEType());
    if (auto name = printInfo()->jobName())
        parameters[GBCPProcessingPrintJob::kName] = platform::Value(*name);
    // An idle job is used again with the new parameters. A busy one cannot be changed, so it is
    // cancelled and replaced, and setPrintJob then cuts its links so that its remaining callbacks
    // do not arrive here.
    if (m_printJob && !m_printJob->isProcessing()) {
        m_printJob->setParameters(parameters);
    } else {
        if (m_printJob)
            m_printJob->cancelJob();
        auto job = GBCPProcessingPrintJob::printJobWithParameters(parameters);
        if (m_serviceManager)
            job->setServiceManager(m_serviceManager);
        job->statusInterval = statusInterval;
        // Linked before it is submitted, so the first state change and the request for data find
        // this object.
        setPrintJob(job);
        job->setShouldPreview(true);
    }
    m_printJob->submitJob();
}

void MPCPPrintPreviewJob::cloudPrintPrintJobDidStart(GBCPProcessingPrintJob&)
{
    setState(MPPreviewJobStateJobStarted);
}

void MPCPPrintPreviewJob::cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob& job)
{
    // A status with no matching preview state leaves the current state as it is.
    if (auto state = stateForPrintJobStatus(job.processingStatus()))
        setState(*state);
}

void MPCPPrintPreviewJob::cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&)
{
    if (m_error)
        notifyDelegateDidFailedWithError(*m_error);
    else
        notifyDelegateDidComplete();
}

void MPCPPrintPreviewJob::cloudPrintPrintJobErrorOccurred(GBCPProcessingPrintJob&, const platform::Error& error)
{
    // Failure is shown as a state at once, but the delegate hears of the error only from
    // cloudPrintPrintJobDidFinish.
    m_error = error;
    setState(MPPreviewJobStateFailed);
}

void MPCPPrintPreviewJob::cloudPrintPrintJobDidObtainPreview(GBCPProcessingPrintJob&,
    const std::shared_ptr<GBCloudPrintPrintJobDocument>&, const std::string& outputPath)
{
    // This has to come before the finish, because the spool generator reads the path when it is
    // told of completion.
    setPreviewFilePath(outputPath);
}

std::optional<platform::Data> MPCPPrintPreviewJob::cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
    const std::shared_ptr<GBCloudPrintPrintJobDocument>&)
{
    return obtainData();
}

// ---- The render preview

std::shared_ptr<MPCPRenderPreviewJob> MPCPRenderPreviewJob::previewJobWithMIMEType(const std::string& MIMEType,
    const std::shared_ptr<GBPrintService>& printService)
{
    return std::make_shared<MPCPRenderPreviewJob>(MIMEType, printService);
}

MPCPRenderPreviewJob::~MPCPRenderPreviewJob()
{
    if (!m_renderJob)
        return;
    // As in the print preview, the links are cut before cancelling so that nothing calls into an
    // object being destroyed.
    m_renderJob->removeDelegate(this);
    m_renderJob->setDataSource(nullptr);
    m_renderJob->cancelJob();
}

// Unlike setPrintJob, this cancels the job it replaces. Passing null therefore stops the current
// conversion, which is how reset uses it.
void MPCPRenderPreviewJob::setRenderJob(std::shared_ptr<GBCPProcessingRenderJob> job)
{
    m_thread.check();
    if (job == m_renderJob)
        return;
    if (auto held = std::move(m_renderJob)) {
        m_renderJob.reset();
        held->removeDelegate(this);
        held->setDataSource(nullptr);
        held->cancelJob();
    }
    m_renderJob = std::move(job);
    if (!m_renderJob)
        return;
    auto self = std::static_pointer_cast<MPCPRenderPreviewJob>(shared_from_this());
    m_renderJob->addDelegate(std::shared_ptr<GBCPProcessingRenderJobDelegate>(self, this));
    m_renderJob->setDataSource(std::shared_ptr<GBCPProcessingRenderJobDataSource>(self, this));
}

void MPCPRenderPreviewJob::cancel()
{
    if (m_renderJob)
        m_renderJob->cancelJob();
}

void MPCPRenderPreviewJob::abort()
{
    if (m_renderJob)
        m_renderJob->abortJob();
}

void MPCPRenderPreviewJob::reset()
{
    MPPreviewJobBase::reset();
    setRenderJob(nullptr);
}

void MPCPRenderPreviewJob::performPreviewGeneration()
{
    m_error.reset();
    if (!printInfo())
        return;
    auto parameters = GBCPProcessingRenderJob::renderJobParametersForPrintInfo(*printInfo());
    if (auto extension = NSString_MPMIMETypeStringExtension::pathExtensionFromMIMEType(MIMEType()))
        parameters[GBCPProcessingRenderJob::kFormat] = platform::Value(*extension);
    // A render job is not used again: each run makes a new one, so a document spooled for letter
    // and then for A4 costs two jobs.
    auto job = GBCPProcessingRenderJob::renderJobWithParameters(parameters);
    if (m_serviceManager)
        job->setServiceManager(m_serviceManager);
    job->statusInterval = statusInterval;
    // Cancels any earlier job and links the new one before it is submitted, so that its data
    // request can be answered.
    setRenderJob(job);
    job->submitJob();
}

void MPCPRenderPreviewJob::cloudPrintRenderJobDidStart(GBCPProcessingRenderJob&)
{
    setState(MPPreviewJobStateJobStarted);
}

void MPCPRenderPreviewJob::cloudPrintRenderJobStateDidChange(GBCPProcessingRenderJob& job)
{
    if (auto state = stateForRenderJobStatus(job.processingStatus()))
        setState(*state);
}

void MPCPRenderPreviewJob::cloudPrintRenderJobDidObtainOutput(GBCPProcessingRenderJob&,
    const std::shared_ptr<GBCloudPrintRenderJobDocument>&, const std::string& outputPath)
{
    setPreviewFilePath(outputPath);
}

void MPCPRenderPreviewJob::cloudPrintRenderJobDidFinish(GBCPProcessingRenderJob&)
{
    // An error stored during the run decides the outcome here, even if an output path was obtained
    // as well.
    if (m_error)
        notifyDelegateDidFailedWithError(*m_error);
    else
        notifyDelegateDidComplete();
}

void MPCPRenderPreviewJob::cloudPrintRenderJobErrorOccurred(GBCPProcessingRenderJob&, const platform::Error& error)
{
    m_error = error;
    setState(MPPreviewJobStateFailed);
}

std::optional<platform::Data> MPCPRenderPreviewJob::cloudPrintRenderJobRequiredDataForDocument(GBCPProcessingRenderJob&,
    const std::shared_ptr<GBCloudPrintRenderJobDocument>&)
{
    return obtainData();
}
