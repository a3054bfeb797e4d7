/*
 * Converts print jobs, their documents, job references and job lists to and from XML, and compares
 * them field by field. Encoding, decoding and comparison each call the base class first, so a
 * derived resource adds its own elements to the inherited ones. A job is a tree whose description,
 * processing elements, documents and status are child resources. A job list holds lighter
 * references, from which jobWithReference builds a partial job; the job's ID is then taken from
 * its link.
 */
#include "cloudprint/resources/GBCloudPrintJobResources.h"

#include <map>


PLATFORM_DEFINE_CLASS(GBCloudPrintJobStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintJobDocumentStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintJobProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintJobReference);
PLATFORM_DEFINE_CLASS(GBCloudPrintJobDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintJobDocumentDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintJobDocumentProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobDocumentStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobDocumentDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobDocumentProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobDocument);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobDocuments);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJob);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintJobs);

// ---- Job status

std::string GBCloudPrintJobStatus::localizationKeyForState(const std::string& state)
{
    // The lookup is exact, so case and spelling matter: "Canceling" has one l and "Cancelled" has
    // two. The table is built on the first call and kept for later ones.
    static const std::map<std::string, std::string, std::less<>> keys {
        { "Opened", "cOpened" }, { "TimedOut", "cTimedOut" }, { "Pending", "cPending" },
        { "Processing", "cProcessing" }, { "Canceling", "cCanceling" }, { "Completed", "cCompleted" },
        { "Cancelled", "cCancelled" }, { "Aborted", "cAborted" }, { "CompletedWithError", "cCompletedWithError" },
    };
    auto found = keys.find(state);
    // A state without an entry comes back unchanged, so the result is not always a key: "Pending"
    // gives "cPending", but "Held" would give "Held".
    return found == keys.end() ? state : found->second;
}

// Several element names differ from the field names, such as "ErrorCounts" for numberOfErrors and
// "NoOfDocuments" for numberOfDocuments. A name changed here must also change in
// setupWithXMLCoder, or a written status no longer reads back.
void GBCloudPrintJobStatus::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, dateTimeAtCompleted, "DateTimeAtCompleted");
    writeString(coder, dateTimeAtCreation, "DateTimeAtCreation");
    writeString(coder, dateTimeAtProcessing, "DateTimeAtProcessing");
    writeString(coder, detailedStatusMessage, "DetailedStatusMessage");
    writeString(coder, documentAccessErrors, "DocumentAccessErrors");
    writeNumber(coder, numberOfErrors, "ErrorCounts");
    writeNumber(coder, numberOfDocuments, "NoOfDocuments");
    writeString(coder, state, "JobState");
    writeString(coder, stateReason, "JobStateReasons");
    writeString(coder, stateMessage, "JobStateMessage");
}

void GBCloudPrintJobStatus::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, dateTimeAtCompleted, "DateTimeAtCompleted");
    readString(coder, dateTimeAtCreation, "DateTimeAtCreation");
    readString(coder, dateTimeAtProcessing, "DateTimeAtProcessing");
    readString(coder, detailedStatusMessage, "DetailedStatusMessage");
    readString(coder, documentAccessErrors, "DocumentAccessErrors");
    readNumber(coder, numberOfErrors, "ErrorCounts");
    readNumber(coder, numberOfDocuments, "NoOfDocuments");
    readString(coder, state, "JobState");
    readString(coder, stateReason, "JobStateReasons");
    readString(coder, stateMessage, "JobStateMessage");
}

bool GBCloudPrintJobStatus::equalFields(const GBCloudPrintObject& other) const
{
    // The cast is unchecked, so the caller must pass an object of this same class. The other
    // equalFields overrides in these resources depend on the same rule.
    const auto& o = static_cast<const GBCloudPrintJobStatus&>(other);
    // Dates are held as texts and compared as such, so one moment written in two formats counts as
    // a difference.
    return GBCloudPrintObject::equalFields(other) && dateTimeAtCompleted == o.dateTimeAtCompleted
        && dateTimeAtCreation == o.dateTimeAtCreation && dateTimeAtProcessing == o.dateTimeAtProcessing
        && detailedStatusMessage == o.detailedStatusMessage && documentAccessErrors == o.documentAccessErrors
        && numberOfErrors == o.numberOfErrors && numberOfDocuments == o.numberOfDocuments && state == o.state
        && stateReason == o.stateReason && stateMessage == o.stateMessage;
}

// ---- Document status

void GBCloudPrintJobDocumentStatus::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The document's state and reason have element names of their own, "DocumentState" and
    // "DocumentStateReasons", apart from the "JobState" and "JobStateReasons" of the job status.
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, dateTimeAtCompleted, "DateTimeAtCompleted");
    writeString(coder, dateTimeAtCreation, "DateTimeAtCreation");
    writeString(coder, dateTimeAtDeviceNotified, "DateTimeAtDeviceNotified");
    writeString(coder, detailedStatusMessage, "DetailedStatusMessage");
    writeString(coder, stateReason, "DocumentStateReasons");
    writeString(coder, accessError, "DocumentAccessError");
    writeString(coder, state, "DocumentState");
}

void GBCloudPrintJobDocumentStatus::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, dateTimeAtCompleted, "DateTimeAtCompleted");
    readString(coder, dateTimeAtCreation, "DateTimeAtCreation");
    readString(coder, dateTimeAtDeviceNotified, "DateTimeAtDeviceNotified");
    readString(coder, detailedStatusMessage, "DetailedStatusMessage");
    readString(coder, stateReason, "DocumentStateReasons");
    readString(coder, accessError, "DocumentAccessError");
    readString(coder, state, "DocumentState");
}

bool GBCloudPrintJobDocumentStatus::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintJobDocumentStatus&>(other);
    return GBCloudPrintObject::equalFields(other) && dateTimeAtCompleted == o.dateTimeAtCompleted
        && dateTimeAtCreation == o.dateTimeAtCreation && dateTimeAtDeviceNotified == o.dateTimeAtDeviceNotified
        && detailedStatusMessage == o.detailedStatusMessage && stateReason == o.stateReason
        && accessError == o.accessError;
}

// ---- Processing elements

void GBCloudPrintJobProcessingElements::setStartImmediatelyString(const std::optional<std::string>& text)
{
    // Only the exact lower-case words are understood. Any other text, such as "True" or "1", and a
    // missing text clear the field, so an earlier value does not survive an unknown one.
    if (text == "true")
        startImmediately = true;
    else if (text == "false")
        startImmediately = false;
    else
        startImmediately.reset();
}

// Keeps three states apart: unset gives nullopt, while a set false gives the text "false". Feeding
// the result back to setStartImmediatelyString restores the same value.
std::optional<std::string> GBCloudPrintJobProcessingElements::startImmediatelyString() const
{
    if (!startImmediately)
        return std::nullopt;
    return std::string(*startImmediately ? "true" : "false");
}

void GBCloudPrintJobProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, startImmediatelyString(), "StartImmediately");
}

void GBCloudPrintJobProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    // The setter runs only when the element yields a text. Calling it regardless would reset a
    // value the object already had whenever the element is absent.
    if (auto text = coder.decodeStringForKey("StartImmediately"))
        setStartImmediatelyString(text);
}

bool GBCloudPrintJobProcessingElements::equalFields(const GBCloudPrintObject& other) const
{
    // Compares optionals, so an unset value is not equal to false.
    return GBCloudPrintObject::equalFields(other)
        && startImmediately == static_cast<const GBCloudPrintJobProcessingElements&>(other).startImmediately;
}

// Adds the target device and the copy count to the inherited "StartImmediately". The count for the
// job is "JobCopies"; a document's own count is "Copies", written by the document processing
// elements.
void GBCloudPrintPrintJobProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintJobProcessingElements::encodeWithXMLCoder(coder);
    writeString(coder, deviceID, "DeviceId");
    writeString(coder, deviceEmailID, "DeviceEmailId");
    writeNumber(coder, numberOfCopies, "JobCopies");
}

void GBCloudPrintPrintJobProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintJobProcessingElements::setupWithXMLCoder(coder);
    // The device's email ID is read before its ID, the reverse of the encoding order. Each read
    // names its element, so the two must be matched by name, not by position.
    readString(coder, deviceEmailID, "DeviceEmailId");
    readString(coder, deviceID, "DeviceId");
    readNumber(coder, numberOfCopies, "JobCopies");
}

bool GBCloudPrintPrintJobProcessingElements::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintJobProcessingElements&>(other);
    // The inherited comparison covers startImmediately, so this one adds only the fields declared
    // at this level.
    return GBCloudPrintJobProcessingElements::equalFields(other) && deviceID == o.deviceID
        && deviceEmailID == o.deviceEmailID && numberOfCopies == o.numberOfCopies;
}

// Handles just orientation and media size, the part shared with the print-specific class below,
// which calls this and then adds its own settings.
void GBCloudPrintJobDocumentProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, orientation, "OrientationRequested");
    writeString(coder, mediaSize, "MediaSizeName");
}

void GBCloudPrintJobDocumentProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, orientation, "OrientationRequested");
    readString(coder, mediaSize, "MediaSizeName");
}

bool GBCloudPrintJobDocumentProcessingElements::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintJobDocumentProcessingElements&>(other);
    return GBCloudPrintObject::equalFields(other) && orientation == o.orientation && mediaSize == o.mediaSize;
}

// Two similar names need care: paperMediaType goes to "MediaType", while the inherited mediaSize
// goes to "MediaSizeName". Quality, plex, bin, margins and color are plain texts and are written
// without checking them against what a printer supports.
void GBCloudPrintPrintJobDocumentProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintJobDocumentProcessingElements::encodeWithXMLCoder(coder);
    writeNumber(coder, numberOfCopies, "Copies");
    writeString(coder, printQuality, "PrintQuality");
    writeString(coder, paperMediaType, "MediaType");
    writeString(coder, plex, "Plex");
    writeString(coder, inputBin, "InputBin");
    writeString(coder, marginsType, "MarginsType");
    writeString(coder, color, "Color");
}

void GBCloudPrintPrintJobDocumentProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintJobDocumentProcessingElements::setupWithXMLCoder(coder);
    readNumber(coder, numberOfCopies, "Copies");
    readString(coder, printQuality, "PrintQuality");
    readString(coder, paperMediaType, "MediaType");
    readString(coder, plex, "Plex");
    readString(coder, inputBin, "InputBin");
    readString(coder, marginsType, "MarginsType");
    readString(coder, color, "Color");
}

bool GBCloudPrintPrintJobDocumentProcessingElements::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintJobDocumentProcessingElements&>(other);
    // A difference in any one print setting makes the two unequal, as does a difference in the
    // inherited orientation or media size.
    return GBCloudPrintJobDocumentProcessingElements::equalFields(other) && numberOfCopies == o.numberOfCopies
        && printQuality == o.printQuality && paperMediaType == o.paperMediaType && plex == o.plex
        && inputBin == o.inputBin && marginsType == o.marginsType && color == o.color;
}

// ---- References and descriptions

void GBCloudPrintJobReference::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // A reference is flat: name, creation date, user and state sit directly in it, whereas a full
    // job spreads them over its description and status. jobWithReference makes that move.
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, jobName, "Name");
    writeString(coder, dateTimeAtCreation, "DateTimeAtCreation");
    writeString(coder, jobOriginatingUserName, "JobOriginatingUserName");
    writeString(coder, state, "JobState");
}

void GBCloudPrintJobReference::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, jobName, "Name");
    readString(coder, dateTimeAtCreation, "DateTimeAtCreation");
    readString(coder, jobOriginatingUserName, "JobOriginatingUserName");
    // Uses the same "JobState" element name as the job status, so the text can be copied into a
    // status without translation.
    readString(coder, state, "JobState");
}

bool GBCloudPrintJobReference::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintJobReference&>(other);
    return GBCloudPrintObject::equalFields(other) && jobName == o.jobName && state == o.state
        && dateTimeAtCreation == o.dateTimeAtCreation && jobOriginatingUserName == o.jobOriginatingUserName;
}

// Shares the "Name" and "JobOriginatingUserName" elements with the job reference but has no state
// or date, which belong to the status.
void GBCloudPrintJobDescription::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, jobName, "Name");
    writeString(coder, jobOriginatingUserName, "JobOriginatingUserName");
}

void GBCloudPrintJobDescription::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, jobName, "Name");
    readString(coder, jobOriginatingUserName, "JobOriginatingUserName");
}

bool GBCloudPrintJobDescription::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintJobDescription&>(other);
    return GBCloudPrintObject::equalFields(other) && jobName == o.jobName
        && jobOriginatingUserName == o.jobOriginatingUserName;
}

void GBCloudPrintJobDocumentDescription::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, documentName, "Name");
    writeString(coder, charset, "DocumentCharset");
    writeString(coder, format, "DocumentFormat");
    writeString(coder, URI, "DocumentURI");
    // The three links are child resources, each under its own element: upload is "DataSinkURI",
    // download is "OutputURI" and preview is "PreviewURI". "DocumentURI" above is a plain text,
    // not a link.
    writeChild(coder, m_upload, "DataSinkURI");
    writeChild(coder, m_download, "OutputURI");
    writeChild(coder, m_preview, "PreviewURI");
}

void GBCloudPrintJobDocumentDescription::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, documentName, "Name");
    readString(coder, charset, "DocumentCharset");
    readString(coder, format, "DocumentFormat");
    readString(coder, URI, "DocumentURI");
    // Each link must be read from the element it was written to; swapping two names would, for
    // example, send uploads to the download address.
    readChild(coder, m_upload, "DataSinkURI");
    readChild(coder, m_download, "OutputURI");
    readChild(coder, m_preview, "PreviewURI");
}

bool GBCloudPrintJobDocumentDescription::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintJobDocumentDescription&>(other);
    // The links are compared with GBCloudPrintSameResource because == on shared pointers would
    // compare addresses, making two separately decoded but equal links differ.
    return GBCloudPrintObject::equalFields(other) && documentName == o.documentName && charset == o.charset
        && format == o.format && URI == o.URI && GBCloudPrintSameResource(m_upload, o.m_upload)
        && GBCloudPrintSameResource(m_download, o.m_download) && GBCloudPrintSameResource(link(), o.link());
}

// ---- Documents

std::shared_ptr<GBCloudPrintLink> GBCloudPrintPrintJobDocument::link() const
{
    // A document has no link of its own at this level: it passes on its description's link, or
    // null when there is no description.
    return m_description ? m_description->link() : nullptr;
}

void GBCloudPrintPrintJobDocument::setLink(std::shared_ptr<GBCloudPrintLink> link)
{
    // The link is stored in the description, so one is created when needed. This happens even for
    // a null link, which then leaves an empty description behind.
    if (!m_description)
        setDocumentDescription(std::make_shared<GBCloudPrintPrintJobDocumentDescription>());
    // Dereferences m_description directly, so setDocumentDescription above must have stored the
    // new description by now.
    m_description->setLink(std::move(link));
}

void GBCloudPrintPrintJobDocument::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // The children are written as description, processing elements and status; the read below
    // takes the status before the processing elements. The element names, not the positions, tie
    // the two together.
    writeChild(coder, m_description, "PrintJobDocumentDescription");
    writeChild(coder, m_processingElements, "PrintJobDocumentProcessingElements");
    writeChild(coder, m_status, "PrintJobDocumentStatus");
}

void GBCloudPrintPrintJobDocument::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readChild(coder, m_description, "PrintJobDocumentDescription");
    readChild(coder, m_status, "PrintJobDocumentStatus");
    readChild(coder, m_processingElements, "PrintJobDocumentProcessingElements");
}

bool GBCloudPrintPrintJobDocument::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintJobDocument&>(other);
    // All three children count, so two documents with the same description still differ when their
    // status does.
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(m_description, o.m_description)
        && GBCloudPrintSameResource(m_status, o.m_status)
        && GBCloudPrintSameResource(m_processingElements, o.m_processingElements);
}

// ---- Print job

std::shared_ptr<GBCloudPrintPrintJob> GBCloudPrintPrintJob::jobWithReference(
    const std::shared_ptr<GBCloudPrintJobReference>& reference)
{
    // No reference gives no job, not an empty one, so callers must check the result.
    if (!reference)
        return nullptr;
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto description = std::make_shared<GBCloudPrintPrintJobDescription>();
    // Splits the flat reference into the two children a full job has: name and user go to the
    // description, state and creation date to the status. Nothing is set for processing elements
    // or documents, since a reference carries neither.
    description->jobName = reference->jobName;
    description->jobOriginatingUserName = reference->jobOriginatingUserName;
    job->setJobDescription(description);
    auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
    // Copying the state is what lets isCompleted() answer for a job built from a list entry.
    status->state = reference->state;
    status->dateTimeAtCreation = reference->dateTimeAtCreation;
    job->setStatus(status);
    // jobID() reads the ID from this link, so without it the new job would have no ID.
    job->setLink(reference->link());
    return job;
}

const std::set<std::string>& GBCloudPrintPrintJob::completedStates()
{
    // These are the states in which a job is finished, whether it succeeded or not. "Canceling" is
    // absent because such a job is still under way. The set is built once and returned by
    // reference.
    static const std::set<std::string> states { "Completed", "Cancelled", "Aborted", "CompletedWithError", "Error" };
    return states;
}

bool GBCloudPrintPrintJob::isCompleted() const
{
    // Each part guards the next: a job without a status, or a status without a state, counts as
    // not completed. The state must match an entry exactly.
    return m_status && m_status->state && completedStates().count(*m_status->state) > 0;
}

std::optional<std::string> GBCloudPrintPrintJob::jobID() const
{
    // The ID is not stored separately; it is the last path segment of the link's href. No link or
    // no href means no ID.
    auto own = link();
    if (!own || !own->href)
        return std::nullopt;
    std::string path = *own->href;
    // Trailing slashes go first, since otherwise the last segment would be empty.
    // "/jobs/printjobs/42/" becomes "/jobs/printjobs/42", and the text after its last slash is
    // "42".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    // An href with no slash left is taken whole, so "42" gives "42".
    std::string id = slash == std::string::npos ? path : path.substr(slash + 1);
    // An empty href, or one made only of slashes, is reported as no ID instead of an empty text.
    if (id.empty())
        return std::nullopt;
    return id;
}

void GBCloudPrintPrintJob::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // Each part of the job becomes a child element, including the print and cancel links, which
    // are written last.
    writeChild(coder, m_description, "PrintJobDescription");
    writeChild(coder, m_processingElements, "PrintJobProcessingElements");
    writeChild(coder, m_documents, "PrintJobDocuments");
    writeChild(coder, m_status, "PrintJobStatus");
    writeChild(coder, m_print, "PrintURI");
    writeChild(coder, m_cancel, "CancelURI");
}

void GBCloudPrintPrintJob::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    // The status is read first here but written fourth when encoding, so a new child must be added
    // to both methods under one element name.
    readChild(coder, m_status, "PrintJobStatus");
    readChild(coder, m_description, "PrintJobDescription");
    readChild(coder, m_processingElements, "PrintJobProcessingElements");
    readChild(coder, m_documents, "PrintJobDocuments");
    readChild(coder, m_print, "PrintURI");
    readChild(coder, m_cancel, "CancelURI");
}

bool GBCloudPrintPrintJob::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintJob&>(other);
    // Compares the whole tree, so a change deep in a document or the status makes two jobs
    // unequal. The job's own link is included as well, which keeps jobs with equal content but
    // different addresses apart.
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(m_description, o.m_description)
        && GBCloudPrintSameResource(m_processingElements, o.m_processingElements)
        && GBCloudPrintSameResource(m_documents, o.m_documents) && GBCloudPrintSameResource(m_status, o.m_status)
        && GBCloudPrintSameResource(m_print, o.m_print) && GBCloudPrintSameResource(m_cancel, o.m_cancel)
        && GBCloudPrintSameResource(link(), o.link());
}

// ---- Job list

std::optional<std::string> GBCloudPrintPrintJobs::entryPoint() const
{
    // Collects only the parameters that are set, so the separators can be chosen afterwards
    // whichever of them is missing.
    std::vector<std::string> parts;
    if (pageNumber)
        parts.push_back("Page=" + std::to_string(*pageNumber));
    if (resultsPerPage)
        parts.push_back("ResultsPerPage=" + std::to_string(*resultsPerPage));
    std::string address = "/jobs/printjobs/";
    // The first parameter follows "?" and later ones "&". Page 2 with 25 results gives
    // "/jobs/printjobs/?Page=2&ResultsPerPage=25", and 25 results alone give
    // "/jobs/printjobs/?ResultsPerPage=25". With neither set, the bare address remains.
    for (std::size_t i = 0; i < parts.size(); ++i)
        address += (i == 0 ? "?" : "&") + parts[i];
    return address;
}

void GBCloudPrintPrintJobs::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintPageList::encodeWithXMLCoder(coder);
    // The paging fields come from the base class; this level adds the references, one kind of
    // element for the whole array.
    coder.encodeArrayOfObjects(m_references, "JobReference");
}

void GBCloudPrintPrintJobs::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintPageList::setupWithXMLCoder(coder);
    // Decoded references are handed to setJobReferences instead of being assigned to m_references
    // here, so a list from XML takes the same path as one set by a caller.
    readChildren<GBCloudPrintJobReference>(coder, m_references, "JobReference",
        [this](auto references) { setJobReferences(std::move(references)); });
}

bool GBCloudPrintPrintJobs::equalFields(const GBCloudPrintObject& other) const
{
    // Both the paging data and the references must match, so the same jobs on differently
    // described pages are not equal.
    return GBCloudPrintPageList::equalFields(other)
        && GBCloudPrintSameResources(m_references, static_cast<const GBCloudPrintPrintJobs&>(other).m_references);
}
