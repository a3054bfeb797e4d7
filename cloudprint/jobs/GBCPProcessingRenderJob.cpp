/*
 * Builds a print job resource from a few string parameters and drives it through the service as
 * one composite operation: create, upload, poll, download. The factories prepare the resource
 * tree, submitJob hands the composite to the operation slot, and the operation callbacks do the
 * rest, choosing their step by the operation's name. They give a step its input just before it
 * runs and move the status around it. Start, finish and failure reports count only for the slot's
 * current operation.
 */
#include "cloudprint/jobs/GBCPProcessingRenderJob.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "cloudprint/account/MPOAuthCenter.h"

PLATFORM_DEFINE_CLASS(GBCPProcessingRenderJob);

namespace cp_processing_render_job {

// Reads an optional string entry. A missing key and a value of another type both give nullopt, so
// a number under "name" counts as no name.
std::optional<std::string> stringParameter(const platform::Value::Dictionary& parameters, const char* key)
{
    auto found = parameters.find(key);
    if (found == parameters.end() || !found->second.isString())
        return std::nullopt;
    return *found->second.asString();
}

} // namespace cp_processing_render_job

// The tree is built after make_shared returns, since no shared pointer owns the object while its
// constructor runs.
std::shared_ptr<GBCPProcessingRenderJob> GBCPProcessingRenderJob::processingRenderJob()
{
    auto job = std::make_shared<GBCPProcessingRenderJob>();
    job->buildResourceTree();
    return job;
}

std::shared_ptr<GBCPProcessingRenderJob> GBCPProcessingRenderJob::renderJobWithParameters(
    const platform::Value::Dictionary& parameters)
{
    auto job = processingRenderJob();
    job->applyParameters(parameters);
    return job;
}

GBCPProcessingRenderJob::~GBCPProcessingRenderJob() = default;

std::shared_ptr<GBCPProcessingRenderJob> GBCPProcessingRenderJob::self()
{
    return std::static_pointer_cast<GBCPProcessingRenderJob>(selfPointer());
}

void GBCPProcessingRenderJob::notify(const std::function<void(GBCPProcessingRenderJobDelegate&)>& message)
{
    m_delegates.makeDelegatesPerform(message);
}

// Leaves the job with one document whose description and processing elements are set.
// applyParameters follows these pointers without checking them.
void GBCPProcessingRenderJob::buildResourceTree()
{
    setJobDescription(std::make_shared<GBCloudPrintRenderJobDescription>());
    setProcessingElements(std::make_shared<GBCloudPrintRenderJobProcessingElements>());
    auto document = std::make_shared<GBCloudPrintRenderJobDocument>();
    document->setDocumentDescription(std::make_shared<GBCloudPrintRenderJobDocumentDescription>());
    document->setProcessingElements(std::make_shared<GBCloudPrintRenderJobDocumentProcessingElements>());
    auto documents = std::make_shared<GBCloudPrintRenderJobDocuments>();
    documents->setObjects({ document });
    setDocuments(documents);
}

// A given name wins; without it the format makes one, so "xlsx" alone gives "File.xlsx", and with
// neither it is "File". The same text names the job and its document.
void GBCPProcessingRenderJob::applyParameters(const platform::Value::Dictionary& parameters)
{
    using cp_processing_render_job::stringParameter;
    const auto format = stringParameter(parameters, kFormat);
    std::string file = "File";
    if (auto name = stringParameter(parameters, kName))
        file = *name;
    else if (format)
        file = "File." + *format;

    jobDescription()->jobName = file;
    auto center = MPOAuthCenter::defaultCenter();
    jobDescription()->jobOriginatingUserName = center ? center->emailAddress() : std::nullopt;
    processingElements()->startImmediately = true;
    processingElements()->outputDevice = "pdf";

    auto document = documents()->documents().front();
    document->documentDescription()->documentName = file;
    std::optional<std::string> lower = format;
    // std::tolower is undefined for most negative values, hence the unsigned char parameter: a
    // byte such as 0xE9 must arrive as 233, not as -23.
    if (lower)
        std::transform(lower->begin(), lower->end(), lower->begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    document->documentDescription()->format = lower;
    // For these formats an orientation parameter is dropped: "docx" with "Landscape" leaves the
    // field unset, while "xlsx" with "Landscape" passes it on.
    static const std::set<std::string> ownOrientation { "pdf", "doc", "docx", "ppt", "pptx" };
    if (!format || !ownOrientation.count(*format))
        document->processingElements()->orientation = stringParameter(parameters, kOrientation);
    document->processingElements()->mediaSize = stringParameter(parameters, kMediaSize);
}

// Must run before makeGeneralOperation, which follows the document descriptions unchecked, and
// before a cancel of the running job. Actions that already exist are kept.
void GBCPProcessingRenderJob::setUpActions()
{
    if (!render())
        setRender(std::make_shared<GBCloudPrintPOSTAction>());
    if (!cancel())
        setCancel(std::make_shared<GBCloudPrintPUTAction>());
    for (const auto& document : documents() ? documents()->documents() : std::vector<std::shared_ptr<GBCloudPrintRenderJobDocument>>()) {
        if (!document->documentDescription())
            document->setDocumentDescription(std::make_shared<GBCloudPrintRenderJobDocumentDescription>());
        auto description = document->documentDescription();
        if (!description->upload()) {
            description->setUpload(std::make_shared<GBCloudPrintPUTAction>());
            description->setDownload(std::make_shared<GBCloudPrintGETAction>());
        }
    }
}

// The names set here are an agreement with the callbacks below, which compare the name and then
// static_cast to the type created here. A step that is renamed or changes its type must be changed
// in both places.
std::shared_ptr<MPCPOperation> GBCPProcessingRenderJob::makeGeneralOperation()
{
    const auto jobDocuments = documents() ? documents()->documents() : std::vector<std::shared_ptr<GBCloudPrintRenderJobDocument>>();
    // The job is the create's object from its start to its answer only.
    auto create = MPCPCreateOperation::operationWithObject(nullptr);
    create->name = "Submit";
    std::vector<std::shared_ptr<MPCPOperation>> uploads, downloads;
    for (const auto& document : jobDocuments) {
        auto upload = MPCPUploadActionOperation::operationWithAction(document->documentDescription()->upload());
        upload->name = "UploadDocument";
        uploads.push_back(upload);
        auto download = MPCPDownloadActionOperation::operationWithAction(document->documentDescription()->download());
        download->name = "DownloadDocument";
        downloads.push_back(download);
    }
    auto upload = MPCPCompositeOperation::operationWithOperations(std::move(uploads));
    upload->name = "Upload";
    auto poll = MPCPStatusPollOperation(statusInterval);
    auto download = MPCPCompositeOperation::operationWithOperations(std::move(downloads));
    download->name = "Download";
    auto general = MPCPCompositeOperation::operationWithOperations(
        std::vector<std::shared_ptr<MPCPOperation>> { create, upload, poll, download });
    general->name = "General";
    return general;
}

void GBCPProcessingRenderJob::retireOperation()
{
    m_operation.retire();
}

void GBCPProcessingRenderJob::runOperation(std::shared_ptr<MPCPOperation> operation)
{
    // The aliasing constructor gives a pointer that shares ownership of the job but points at its
    // MPCPOperationDelegate base, which the resource pointer cannot be converted to implicitly.
    m_operation.run(std::move(operation), std::shared_ptr<MPCPOperationDelegate>(selfPointer(), static_cast<MPCPOperationDelegate*>(this)),
        m_serviceManager);
}

void GBCPProcessingRenderJob::submitJob()
{
    m_thread.check();
    // No call sets the status back to 0, which makes a job single-use. The operation test covers
    // the time when an operation is set but its first step has not yet moved the status.
    if (m_status != kGBCPRenderJobIdle || m_operation)
        return;
    m_polls = 0;
    setUpActions();
    runOperation(makeGeneralOperation());
}

// In status 0 the job ends on the spot, with the finish report sent before this returns. While
// "General" is current, the cancel operation takes its place in the slot. With no operation, or a
// cancel already under way, nothing happens.
void GBCPProcessingRenderJob::cancelJob()
{
    m_thread.check();
    if (m_status == kGBCPRenderJobIdle) {
        retireOperation();
        setProcessingStatus(kGBCPRenderJobCancelled);
        notify([this](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobDidFinish(*this); });
        return;
    }
    if (!m_operation || m_operation->name != "General")
        return;
    runOperation(MPCPSingleActionOperation(cancel(), "Cancel"));
}

// Ends the job with status 11 but, unlike fail(), without an error report. The finish report is
// scheduled, so a caller such as pollAnswered can return first; the captured pointer keeps the job
// alive until then.
void GBCPProcessingRenderJob::abortJob()
{
    m_thread.check();
    retireOperation();
    setProcessingStatus(kGBCPRenderJobFailed);
    m_finishReport.schedule(0, [job = self()] {
        job->notify([&](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobDidFinish(*job); });
    });
}

void GBCPProcessingRenderJob::setProcessingStatus(std::uint32_t status)
{
    // A repeated status is silent. The new value is stored before the listeners are told, since
    // they read it back through processingStatus().
    if (status == m_status)
        return;
    m_status = status;
    notify([this](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobStateDidChange(*this); });
}

// Reports in a fixed order: error, status 11, finish. The local pointer keeps the job alive if a
// listener drops the last other reference during one of these calls.
void GBCPProcessingRenderJob::fail(const platform::Error& error)
{
    auto keep = self();
    retireOperation();
    notify([&](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobErrorOccurred(*this, error); });
    setProcessingStatus(kGBCPRenderJobFailed);
    notify([this](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobDidFinish(*this); });
}

void GBCPProcessingRenderJob::operationWillStart(MPCPOperation& operation)
{
    if (&operation == m_operation.get() && operation.name == "General")
        notify([this](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobDidStart(*this); });
}

void GBCPProcessingRenderJob::operationDidFinish(MPCPOperation& operation)
{
    // An operation that was replaced, for example by a cancel, no longer matches the slot and
    // cannot send a second finish report.
    if (&operation != m_operation.get())
        return;
    auto keep = self();
    retireOperation();
    notify([this](GBCPProcessingRenderJobDelegate& listener) { listener.cloudPrintRenderJobDidFinish(*this); });
}

void GBCPProcessingRenderJob::operationDidFailWithError(MPCPOperation& operation, const platform::Error& error)
{
    if (&operation == m_operation.get())
        fail(error);
}

void GBCPProcessingRenderJob::compositeOperationWillPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    const std::string& name = operation.name;
    if (name == "Submit") {
        // The job holds the operation through the slot, so this pointer back closes a cycle of
        // owners. It is cleared once the create is answered, before status 2 is reported.
        static_cast<MPCPCreateOperation&>(operation).object = self();
        setProcessingStatus(kGBCPRenderJobCreating);
    } else if (name == "Upload") {
        setProcessingStatus(kGBCPRenderJobUploading);
    } else if (name == "UploadDocument") {
        auto& upload = static_cast<MPCPUploadActionOperation&>(operation);
        auto document = upload.action ? upload.action->ancestorOfClass<GBCloudPrintRenderJobDocument>() : nullptr;
        auto source = dataSource();
        upload.data = source && document ? source->cloudPrintRenderJobRequiredDataForDocument(*this, document) : std::nullopt;
    } else if (name == "Status") {
        if (!status())
            setStatus(std::make_shared<GBCloudPrintRenderJobStatus>());
        static_cast<MPCPResolveOperation&>(operation).object = status();
    } else if (name == "Download") {
        setProcessingStatus(kGBCPRenderJobDownloading);
    } else if (name == "Cancel") {
        setProcessingStatus(kGBCPRenderJobCancelling);
    }
}

// Decides after a status answer whether to ask again, by clearing poll.repeats. A final job state
// ends the poll, and so does the last document reading "completed", which also gives status 6. A
// job ended by its own "Completed" goes from 5 straight to 7.
void GBCPProcessingRenderJob::pollAnswered(MPCPOperation& poll)
{
    ++m_polls;
    if (isCompleted()) {
        poll.repeats = false;
        if (*status()->state != "Completed")
            abortJob();
    }
    const auto jobDocuments = documents() ? documents()->documents() : std::vector<std::shared_ptr<GBCloudPrintRenderJobDocument>>();
    if (!jobDocuments.empty()) {
        const auto& documentStatus = jobDocuments.back()->status();
        if (documentStatus && documentStatus->state == "completed") {
            poll.repeats = false;
            setProcessingStatus(kGBCPRenderJobRendered);
        }
    }
    // The limit counts answers: with a maximum of 4, three unfinished answers go on and the fourth
    // fails the job. Testing repeats first lets a render that finishes on the last permitted
    // answer succeed.
    if (poll.repeats && m_polls >= maximumStatusPolls) {
        poll.repeats = false;
        fail(GBCloudPrintServiceManager::errorForErrorCode(kGBCloudPrintOperationFailed));
    }
}

void GBCPProcessingRenderJob::compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    auto keep = self();
    const std::string& name = operation.name;
    if (name == "Submit") {
        static_cast<MPCPCreateOperation&>(operation).object.reset();
        setProcessingStatus(kGBCPRenderJobCreated);
    } else if (name == "Upload") {
        setProcessingStatus(kGBCPRenderJobUploaded);
        setProcessingStatus(kGBCPRenderJobRendering);
    } else if (name == "Status") {
        pollAnswered(operation);
    } else if (name == "Download") {
        setProcessingStatus(kGBCPRenderJobDownloaded);
    } else if (name == "DownloadDocument") {
        auto& download = static_cast<MPCPDownloadActionOperation&>(operation);
        auto document = download.action ? download.action->ancestorOfClass<GBCloudPrintRenderJobDocument>() : nullptr;
        if (download.filePath)
            notify([&](GBCPProcessingRenderJobDelegate& listener) {
                listener.cloudPrintRenderJobDidObtainOutput(*this, document, *download.filePath);
            });
    } else if (name == "Cancel") {
        setProcessingStatus(kGBCPRenderJobCancelled);
    }
}
