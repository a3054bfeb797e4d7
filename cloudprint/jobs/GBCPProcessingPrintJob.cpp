/*
 * Takes one cloud print through the service: create the job, upload its documents, then preview it
 * or ask for printing and poll the status. Parameters are written into a tree of resources
 * (description, tickets, documents, actions), and submitJob turns that tree into a plan of named
 * steps run as one operation. The step names tie the plan to the callbacks at the end, which fill
 * in a step's input just before it runs and move the processing status along. Delegates hear each
 * change of that status, errors and the finish. The job holds one current operation, and start,
 * finish and failure reports from another one are ignored.
 */
#include "cloudprint/jobs/GBCPProcessingPrintJob.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/operations/MPCPPreviewOperation.h"

PLATFORM_DEFINE_CLASS(GBCPProcessingPrintJob);

namespace cp_processing_print_job {

// Gives none both for a missing key and for a value of another type, so a number stored under a
// string key counts as not set.
std::optional<std::string> stringParameter(const platform::Value::Dictionary& parameters, const char* key)
{
    auto found = parameters.find(key);
    if (found == parameters.end() || !found->second.isString())
        return std::nullopt;
    return *found->second.asString();
}

std::string lowercased(std::string text)
{
    // tolower takes the values of unsigned char; a negative char from a non-ASCII name would be
    // out of its range, hence the parameter type.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Formats whose pages keep their own orientation (compared exactly).
bool keepsOwnOrientation(const std::optional<std::string>& format)
{
    static const std::set<std::string> formats { "pdf", "doc", "docx", "ppt", "pptx" };
    return format && formats.count(*format) > 0;
}

// The file name of the job's description and documents.
std::string fileName(const platform::Value::Dictionary& parameters)
{
    // A job named "minutes" is called that; without a name, format "pdf" gives "File.pdf", and
    // with neither it is "File".
    if (auto name = stringParameter(parameters, GBCPProcessingPrintJob::kName))
        return *name;
    if (auto format = stringParameter(parameters, GBCPProcessingPrintJob::kFormat))
        return "File." + *format;
    return "File";
}

} // namespace cp_processing_print_job

// The job starts with a tree of one blank document. Names, printer and ticket stay unset until
// setParameters or the reset in submitJob fills them.
std::shared_ptr<GBCPProcessingPrintJob> GBCPProcessingPrintJob::processingPrintJob()
{
    auto job = std::make_shared<GBCPProcessingPrintJob>();
    job->buildResourceTree();
    return job;
}

std::shared_ptr<GBCPProcessingPrintJob> GBCPProcessingPrintJob::printJobWithParameters(
    const platform::Value::Dictionary& parameters)
{
    auto job = processingPrintJob();
    job->setParameters(parameters);
    return job;
}

GBCPProcessingPrintJob::~GBCPProcessingPrintJob() = default;

std::shared_ptr<GBCPProcessingPrintJob> GBCPProcessingPrintJob::self()
{
    return std::static_pointer_cast<GBCPProcessingPrintJob>(selfPointer());
}

// Shares ownership with the job but points at its delegate base, so whoever holds this pointer
// keeps the whole job alive.
std::shared_ptr<MPCPOperationDelegate> GBCPProcessingPrintJob::selfAsOperationDelegate()
{
    return std::shared_ptr<MPCPOperationDelegate>(selfPointer(), static_cast<MPCPOperationDelegate*>(this));
}

void GBCPProcessingPrintJob::notify(const std::function<void(GBCPProcessingPrintJobDelegate&)>& message)
{
    m_delegates.makeDelegatesPerform(message);
}

// ---- Parameters and the resource tree

void GBCPProcessingPrintJob::setParameters(const platform::Value::Dictionary& parameters)
{
    m_thread.check();
    // Equal parameters are no change. The flag matters for the first call: an empty dictionary
    // equals the initial one but still has to be applied.
    if (m_hasParameters && parameters == m_parameters)
        return;
    if (!m_hasParameters) {
        m_parameters = parameters;
        m_hasParameters = true;
    } else {
        // Later calls merge: { format: pdf, copies: 2 } followed by { copies: 3 } leaves format
        // pdf with 3 copies. A key left out keeps its old value, so it can't be removed this way.
        for (const auto& [key, value] : parameters)
            m_parameters[key] = value;
    }
    applyParameters();
}

// Replaces the whole tree with blank resources holding one document. The actions are not made
// here; setUpActions adds them before a plan is built.
void GBCPProcessingPrintJob::buildResourceTree()
{
    setJobDescription(std::make_shared<GBCloudPrintPrintJobDescription>());
    setProcessingElements(std::make_shared<GBCloudPrintPrintJobProcessingElements>());
    auto document = std::make_shared<GBCloudPrintPrintJobDocument>();
    document->setDocumentDescription(std::make_shared<GBCloudPrintPrintJobDocumentDescription>());
    document->setProcessingElements(std::make_shared<GBCloudPrintPrintJobDocumentProcessingElements>());
    auto documents = std::make_shared<GBCloudPrintPrintJobDocuments>();
    documents->setObjects({ document });
    setDocuments(documents);
}

// Writes the merged parameters into the tree without sending anything; the service gets them with
// the create request or a ticket update. Missing branches are added first, so it works on a
// partial tree as well.
void GBCPProcessingPrintJob::applyParameters()
{
    using namespace cp_processing_print_job;
    const auto& parameters = m_parameters;
    const std::string file = fileName(parameters);

    if (!jobDescription())
        setJobDescription(std::make_shared<GBCloudPrintPrintJobDescription>());
    jobDescription()->jobName = file;
    auto center = MPOAuthCenter::defaultCenter();
    // Without a default center the user name is cleared, not kept from an earlier call.
    jobDescription()->jobOriginatingUserName = center ? center->emailAddress() : std::nullopt;

    if (!processingElements())
        setProcessingElements(std::make_shared<GBCloudPrintPrintJobProcessingElements>());
    auto& elements = *processingElements();
    // Printing is asked for by a separate step once the documents are uploaded, and a preview must
    // not print at all.
    elements.startImmediately = false;
    // The printer's ID wins; the e-mail address is used only when there is no ID.
    if (auto printer = stringParameter(parameters, kPrinterID))
        elements.deviceID = printer;
    else
        elements.deviceEmailID = stringParameter(parameters, kPrinterEmail);
    // The job itself stays at one copy. The requested number goes into the document's ticket
    // below: for 2 copies the job says 1 and the ticket says 2.
    elements.numberOfCopies = 1;

    if (!documents() || documents()->documents().empty())
        return;
    // The settings go to the last document only; the tree built here has just one.
    auto document = documents()->documents().back();
    if (!document->processingElements())
        document->setProcessingElements(std::make_shared<GBCloudPrintPrintJobDocumentProcessingElements>());
    if (!document->documentDescription())
        document->setDocumentDescription(std::make_shared<GBCloudPrintPrintJobDocumentDescription>());
    auto& ticket = *document->processingElements();
    auto copies = parameters.find(kNumberOfCopies);
    // A missing count, or one that is not a number, means one copy.
    ticket.numberOfCopies = copies != parameters.end() && copies->second.isNumber() ? copies->second.integerValue(1) : 1;
    document->documentDescription()->documentName = file;
    const auto format = stringParameter(parameters, kFormat);
    document->documentDescription()->format = format ? std::optional<std::string>(lowercased(*format)) : std::nullopt;
    // For these formats the orientation parameter is not written to the ticket, even if it is
    // given.
    if (!keepsOwnOrientation(format))
        ticket.orientation = stringParameter(parameters, kOrientation);
    // From here on a parameter that is not set clears its ticket entry. Earlier settings still
    // survive a partial setParameters call, because the merged dictionary is read.
    ticket.mediaSize = stringParameter(parameters, kMediaSize);
    ticket.printQuality = stringParameter(parameters, kQuality);
    ticket.paperMediaType = stringParameter(parameters, kMediaType);
    ticket.inputBin = stringParameter(parameters, kInputBin);
    ticket.color = stringParameter(parameters, kColor);
    ticket.marginsType = stringParameter(parameters, kMarginType);
    ticket.plex = stringParameter(parameters, kPlex);
}

// Cuts the job loose from the one the service knew: link, status and actions go, and a new tree is
// filled from the parameters, which are kept. The status goes to idle last, so delegates that hear
// of it find the new tree in place.
void GBCPProcessingPrintJob::resetParameters()
{
    setLink(nullptr);
    setStatus(nullptr);
    setPrint(nullptr);
    setCancel(nullptr);
    buildResourceTree();
    applyParameters();
    setProcessingStatus(kGBCPPrintJobIdle);
}

// Adds only what is missing, so actions a job already has stay in use. It has to run after
// resetParameters, which drops print and cancel, and before makeGeneralOperation, which reads the
// actions.
void GBCPProcessingPrintJob::setUpActions()
{
    if (!print())
        setPrint(std::make_shared<GBCloudPrintPOSTAction>());
    if (!cancel())
        setCancel(std::make_shared<GBCloudPrintPUTAction>());
    if (!documents())
        return;
    for (const auto& document : documents()->documents()) {
        if (!document->documentDescription())
            document->setDocumentDescription(std::make_shared<GBCloudPrintPrintJobDocumentDescription>());
        auto description = document->documentDescription();
        // The upload action stands for all three: they are made together, so one check is enough.
        if (!description->upload()) {
            description->setUpload(std::make_shared<GBCloudPrintPUTAction>());
            description->setDownload(std::make_shared<GBCloudPrintGETAction>());
            description->setPreview(std::make_shared<GBCloudPrintPOSTAction>());
        }
    }
}

// ---- Submission

std::shared_ptr<MPCPOperation> GBCPProcessingPrintJob::makeGeneralOperation()
{
    // A new job gets Submit, Upload, then Print and the status poll; one that can still be updated
    // gets its tickets rewritten instead of Submit and Upload. With a preview asked for, the
    // preview steps replace print and poll. The composite callbacks go by the names given here, so
    // a renamed step has to be renamed there too.
    const auto jobDocuments = documents() ? documents()->documents() : std::vector<std::shared_ptr<GBCloudPrintPrintJobDocument>>();
    std::vector<std::shared_ptr<MPCPOperation>> steps;
    if (isCanUpdate()) {
        std::vector<std::shared_ptr<MPCPOperation>> updates;
        for (const auto& document : jobDocuments) {
            auto update = MPCPUpdateOperation::operationWithObject(document->processingElements());
            update->name = "DocumentProcessingElements";
            updates.push_back(update);
        }
        auto composite = MPCPCompositeOperation::operationWithOperations(std::move(updates));
        composite->name = "DocumentsProcessingElements";
        steps.push_back(composite);
    } else {
        // The job is its object from its start to its answer only, so the
        // plan does not keep the job alive.
        auto create = MPCPCreateOperation::operationWithObject(nullptr);
        create->name = "Submit";
        steps.push_back(create);
        std::vector<std::shared_ptr<MPCPOperation>> uploads;
        for (const auto& document : jobDocuments) {
            // Only the action is known at this point; the bytes are fetched when the step is about
            // to run.
            auto upload = MPCPUploadActionOperation::operationWithAction(document->documentDescription()->upload());
            upload->name = "UploadDocument";
            uploads.push_back(upload);
        }
        auto composite = MPCPCompositeOperation::operationWithOperations(std::move(uploads));
        composite->name = "Upload";
        steps.push_back(composite);
    }
    if (m_shouldPreview) {
        std::vector<std::shared_ptr<MPCPOperation>> previews;
        for (const auto& document : jobDocuments) {
            auto preview = MPCPPreviewOperation::operationWithDocument(document);
            preview->name = "DocumentPreview";
            // The interval is copied into the plan, so changing statusInterval after submission
            // has no effect on this run.
            preview->statusInterval = statusInterval;
            previews.push_back(preview);
        }
        auto composite = MPCPCompositeOperation::operationWithOperations(std::move(previews));
        composite->name = "Preview";
        steps.push_back(composite);
    } else {
        auto printStep = MPCPActionOperation::operationWithAction(print());
        printStep->name = "Print";
        steps.push_back(printStep);
        steps.push_back(MPCPStatusPollOperation(statusInterval));
    }
    auto general = MPCPCompositeOperation::operationWithOperations(std::move(steps));
    // Inner steps carry the same names, so operationWillStart also compares the operation itself.
    // cancelPreview recognises a preview run by this name.
    general->name = m_shouldPreview ? "Preview" : "Print";
    return general;
}

void GBCPProcessingPrintJob::retireOperation()
{
    m_operation.retire();
}

void GBCPProcessingPrintJob::runOperation(std::shared_ptr<MPCPOperation> operation)
{
    m_operation.run(std::move(operation), selfAsOperationDelegate(), m_serviceManager);
}

// Does nothing while a run is in progress. A job that can't be updated any more, such as an
// aborted one, starts over as a new job with the same parameters.
void GBCPProcessingPrintJob::submitJob()
{
    m_thread.check();
    if (isProcessing())
        return;
    if (!isCanUpdate())
        resetParameters();
    // A cancel or abort shortly before may still have its finish report waiting; delivered now, it
    // would look like the end of the new run.
    m_finishReport.withdraw();
    setUpActions();
    runOperation(makeGeneralOperation());
}

// ---- Cancel and abort

void GBCPProcessingPrintJob::cancelJob()
{
    m_thread.check();
    // Traced: the flag is set in Creating, Submit ends and the status goes to Created, then the
    // cancel request runs and the status passes Cancelling to Cancelled.
    if (m_status == kGBCPPrintJobCreating) {
        // The cancel goes to the resource once it exists.
        m_deferredCancel = true;
        return;
    }
    // The service has no job yet, so nothing is sent; the job is cancelled here and the finish
    // reported later.
    if (m_status == kGBCPPrintJobIdle) {
        retireOperation();
        setProcessingStatus(kGBCPPrintJobCancelled);
        reportFinishLater();
        return;
    }
    cancelStep();
}

void GBCPProcessingPrintJob::cancelStep()
{
    // An ended job has nothing to cancel, and a second cancel while the first is running must not
    // send another request.
    switch (m_status) {
    case kGBCPPrintJobCompleted:
    case kGBCPPrintJobCancelling:
    case kGBCPPrintJobCancelled:
    case kGBCPPrintJobFailed:
        return;
    default:
        break;
    }
    // The cancel becomes the current operation in place of the plan.
    runOperation(MPCPSingleActionOperation(cancel(), "Cancel"));
}

void GBCPProcessingPrintJob::cancelPreview()
{
    m_thread.check();
    if (!m_operation || m_operation->name != "Preview")
        return;
    // With the upload unfinished there is no complete job worth keeping, so the whole job is
    // cancelled. Otherwise only the preview stops: the service is not told, and the status returns
    // to Uploaded.
    if (!m_dataUploaded)
        return cancelJob();
    retireOperation();
    setProcessingStatus(kGBCPPrintJobUploaded);
    reportFinishLater();
}

// Ends the job on this side only, with no cancel request and no error report. GBCPPrintJob uses it
// to stop the status poll once the print is accepted, so Failed here does not mean that the print
// failed.
void GBCPProcessingPrintJob::abortJob()
{
    m_thread.check();
    // Retired before the status changes, so delegates hear of the failure when the operation is no
    // longer current.
    retireOperation();
    setProcessingStatus(kGBCPPrintJobFailed);
    reportFinishLater();
}

void GBCPProcessingPrintJob::reportFinishLater()
{
    // The delay lets cancelJob or abortJob return to its caller before the finish is heard. The
    // closure holds the job, so it lives until the report is made.
    m_finishReport.schedule(finishReportDelay, [job = self()] {
        job->notify([&](GBCPProcessingPrintJobDelegate& listener) { listener.cloudPrintPrintJobDidFinish(*job); });
    });
}

void GBCPProcessingPrintJob::setProcessingStatus(std::uint32_t status)
{
    if (status == m_status)
        return;
    // Stored before the delegates are told, so they read the new value. A delegate may abort from
    // inside the report, as happens on acceptance, so m_status can already be another one when
    // this returns.
    m_status = status;
    notify([this](GBCPProcessingPrintJobDelegate& listener) { listener.cloudPrintPrintJobStateDidChange(*this); });
}

// ---- The operation's reports

void GBCPProcessingPrintJob::operationWillStart(MPCPOperation& operation)
{
    if (&operation != m_operation.get())
        return;
    if (operation.name == "Print" || operation.name == "Preview")
        notify([this](GBCPProcessingPrintJobDelegate& listener) { listener.cloudPrintPrintJobDidStart(*this); });
}

void GBCPProcessingPrintJob::operationDidFinish(MPCPOperation& operation)
{
    if (&operation != m_operation.get())
        return;
    // A delegate may let go of the job during the report; this reference keeps it alive to the end
    // of the method.
    auto keep = self();
    // Retired first, so a delegate may submit the job again from its finish report without the new
    // operation being retired here.
    retireOperation();
    notify([this](GBCPProcessingPrintJobDelegate& listener) { listener.cloudPrintPrintJobDidFinish(*this); });
}

void GBCPProcessingPrintJob::operationDidFailWithError(MPCPOperation& operation, const platform::Error& error)
{
    if (&operation != m_operation.get())
        return;
    auto keep = self();
    // The error goes out before the status, so a delegate already knows the reason when it hears
    // Failed; the finish comes last.
    notify([&](GBCPProcessingPrintJobDelegate& listener) { listener.cloudPrintPrintJobErrorOccurred(*this, error); });
    setProcessingStatus(kGBCPPrintJobFailed);
    // If the create request failed there is nothing left to cancel, and a flag left set would
    // cancel the next run after its first step.
    m_deferredCancel = false;
    notify([this](GBCPProcessingPrintJobDelegate& listener) { listener.cloudPrintPrintJobDidFinish(*this); });
    m_dataUploaded = false;
    retireOperation();
}

void GBCPProcessingPrintJob::compositeOperationWillPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    // The name also decides the casts below: a step may bear one of these names only if it has the
    // matching operation type.
    const std::string& name = operation.name;
    if (name == "Submit") {
        static_cast<MPCPCreateOperation&>(operation).object = self();
        setProcessingStatus(kGBCPPrintJobCreating);
    } else if (name == "Upload") {
        setProcessingStatus(kGBCPPrintJobUploading);
    } else if (name == "DocumentProcessingElements") {
        setProcessingStatus(kGBCPPrintJobWritingTicket);
    } else if (name == "Print") {
        setProcessingStatus(kGBCPPrintJobPrintRequested);
    } else if (name == "Status") {
        auto& poll = static_cast<MPCPResolveOperation&>(operation);
        if (!status())
            setStatus(std::make_shared<GBCloudPrintPrintJobStatus>());
        // The poll reads into the job's own status resource, which is where isCompleted() finds
        // the answer afterwards.
        poll.object = status();
    } else if (name == "Cancel") {
        setProcessingStatus(kGBCPPrintJobCancelling);
    } else if (name == "UploadDocument") {
        auto& upload = static_cast<MPCPUploadActionOperation&>(operation);
        // The action does not know its bytes, but it hangs in the tree below its document, so the
        // document is found by walking up.
        auto document = upload.action ? upload.action->ancestorOfClass<GBCloudPrintPrintJobDocument>() : nullptr;
        auto source = dataSource();
        // Asked for now and not when the plan is built, so a job that never gets to its upload
        // never fetches bytes. Without a source or document the step runs without data.
        upload.data = source && document ? source->cloudPrintPrintJobRequiredDataForDocument(*this, document) : std::nullopt;
    } else if (name == "DocumentPreview") {
        setProcessingStatus(kGBCPPrintJobPreviewing);
    } else if (name == "DownloadPreview") {
        setProcessingStatus(kGBCPPrintJobPreviewDownloadStarting);
        setProcessingStatus(kGBCPPrintJobPreviewDownloading);
    }
}

void GBCPProcessingPrintJob::compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation)
{
    // Dropping the create step's object and the reports below may each release the last other
    // reference to the job.
    auto keep = self();
    const std::string& name = operation.name;
    if (name == "Submit") {
        // Ends the reference set just before the step; kept, it would make plan and job hold each
        // other.
        static_cast<MPCPCreateOperation&>(operation).object.reset();
        setProcessingStatus(kGBCPPrintJobCreated);
    } else if (name == "Upload") {
        setProcessingStatus(kGBCPPrintJobUploaded);
        m_dataUploaded = true;
    } else if (name == "DocumentProcessingElements") {
        setProcessingStatus(kGBCPPrintJobTicketWritten);
    } else if (name == "Print") {
        setProcessingStatus(kGBCPPrintJobPrintAccepted);
    } else if (name == "Status") {
        // Until the state is final nothing changes here and the poll repeats.
        if (isCompleted()) {
            operation.repeats = false;
            const std::string& state = *status()->state;
            // A final state other than these two counts as failed.
            setProcessingStatus(state == "Completed" ? kGBCPPrintJobCompleted
                    : state == "Cancelled"           ? kGBCPPrintJobCancelled
                                                     : kGBCPPrintJobFailed);
        }
    } else if (name == "Cancel") {
        setProcessingStatus(kGBCPPrintJobCancelled);
    } else if (name == "DocumentPreview") {
        auto& preview = static_cast<MPCPPreviewOperation&>(operation);
        // A preview that produced no file is not reported.
        if (preview.outputFilePath)
            notify([&](GBCPProcessingPrintJobDelegate& listener) {
                listener.cloudPrintPrintJobDidObtainPreview(*this, preview.printJobDocument(), *preview.outputFilePath);
            });
    } else if (name == "DownloadPreview") {
        setProcessingStatus(kGBCPPrintJobPreviewDownloaded);
    }
    // The flag is set only while the job is being created, so this acts when Submit has ended,
    // after the status became Created. It is cleared first so that the cancel is sent once.
    if (m_deferredCancel) {
        m_deferredCancel = false;
        cancelStep();
    }
}
