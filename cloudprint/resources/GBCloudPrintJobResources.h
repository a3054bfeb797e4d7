/*
 * Declares the objects a print job is made of, and one page of a job list, in a form that can be
 * read from XML, compared and written back. Shared base classes hold the common fields, and the
 * print classes below them add a name, a media type where they need one and any extra fields. A
 * listed job arrives as a job reference, which jobWithReference turns into a job with the same
 * link. Parts are shared pointers that stay null until set, so callers have to check a part before
 * they use it.
 */
#pragma once
// The job side of the cloud print resources: the shapes print and render
// jobs share (status, document status, processing elements, descriptions,
// job references) and the print job tree with its paged list.
//
//   PrintJob
//     PrintJobDescription: Name, JobOriginatingUserName
//     PrintJobProcessingElements: StartImmediately, DeviceId, DeviceEmailId, JobCopies
//     PrintJobDocuments: PrintJobDocument*
//       PrintJobDocumentDescription: Name, DocumentCharset, DocumentFormat,
//         DocumentURI, DataSinkURI (PUT), OutputURI (GET), PreviewURI (POST)
//       PrintJobDocumentProcessingElements: OrientationRequested, MediaSizeName,
//         Copies, PrintQuality, MediaType, Plex, InputBin, MarginsType, Color
//       PrintJobDocumentStatus
//     PrintJobStatus
//     PrintURI (POST), CancelURI (PUT)
//
// Not thread-safe, like every resource.

#include <set>

#include "cloudprint/resources/GBCloudPrintObject.h"

class GBCloudPrintPrintPreview;

// ---- Shapes shared by print and render jobs

class GBCloudPrintJobStatus : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobStatus, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> pathComponent() const override { return std::string("status"); }
    // Dates are the service's text, never parsed.
    std::optional<std::string> dateTimeAtCompleted;
    std::optional<std::string> dateTimeAtCreation;
    std::optional<std::string> dateTimeAtProcessing;
    std::optional<std::string> detailedStatusMessage;
    std::optional<std::string> documentAccessErrors;
    std::optional<std::int64_t> numberOfErrors;
    std::optional<std::int64_t> numberOfDocuments;
    // Plain text rather than an enumeration, so a state this code does not know can still be held.
    // Completion goes by spelling: "Canceling" is still running, "Cancelled" is finished.
    std::optional<std::string> state;
    std::optional<std::string> stateReason;
    std::optional<std::string> stateMessage;

    // The state's localisation key looked up in the strings table; an
    // unknown state is looked up as itself.
    [[nodiscard]] std::string localizedState() const;
    // The key of a state: "cOpened" for "Opened" and so on; the state itself
    // when it has none.
    [[nodiscard]] static std::string localizationKeyForState(const std::string& state);

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    // The other object arrives typed as the common base, so an override has to cast it to its own
    // class before it can read these fields. The classes have to match as well: a plain job status
    // and a print job status compare unequal even when both are empty.
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintJobDocumentStatus : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobDocumentStatus, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> pathComponent() const override { return std::string("status"); }
    std::optional<std::string> dateTimeAtCompleted;
    std::optional<std::string> dateTimeAtCreation;
    std::optional<std::string> dateTimeAtDeviceNotified;
    std::optional<std::string> detailedStatusMessage;
    std::optional<std::string> stateReason;
    std::optional<std::string> accessError;
    // Not compared.
    std::optional<std::string> state;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintJobProcessingElements : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobProcessingElements, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> pathComponent() const override
    {
        return std::string("processingelements");
    }
    // Three states: unset, true and false. Writing if (startImmediately) asks whether a value is
    // held, not whether it is true, so a held false passes that test. A held false is also written
    // to the XML as "false", which keeps it distinct from a field that was never set.
    std::optional<bool> startImmediately;
    // "true" and "false" exactly; any other text clears the field.
    void setStartImmediatelyString(const std::optional<std::string>& text);
    [[nodiscard]] std::optional<std::string> startImmediatelyString() const;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// One entry of a job list; never resolved itself (a job is made from it).
class GBCloudPrintJobReference : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobReference, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("JobReference"); }
    // A reference may hold a link but gives no address of its own. Code that wants to fetch the
    // job makes one with jobWithReference first, and that job takes over the link.
    [[nodiscard]] std::optional<std::string> entryPoint() const override { return std::nullopt; }
    // The four fields are split when a job is made: the name and the user go to its description,
    // the creation time and the state to its status. A field added here needs a matching step in
    // jobWithReference to reach the job.
    std::optional<std::string> jobName;
    std::optional<std::string> dateTimeAtCreation;
    std::optional<std::string> jobOriginatingUserName;
    std::optional<std::string> state;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintJobDescription : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobDescription, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> version() const override { return std::nullopt; }
    std::optional<std::string> jobName;
    std::optional<std::string> jobOriginatingUserName;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// One document of a job and the actions that move its bytes.
class GBCloudPrintJobDocumentDescription : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobDocumentDescription, GBCloudPrintObject)
public:
    // No version means the element is written without a version attribute:
    // PrintJobDocumentDescription is followed at once by its Link, where
    // PrintJobProcessingElements carries version 1.04.
    [[nodiscard]] std::optional<std::string> version() const override { return std::nullopt; }
    std::optional<std::string> documentName;
    std::optional<std::string> charset;
    std::optional<std::string> format;
    std::optional<std::string> URI;

    // Where the document's bytes go (PUT).
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPUTAction, upload, setUpload, m_upload)
    // Where the service's output for the document is fetched (GET).
    GB_CLOUD_PRINT_CHILD(GBCloudPrintGETAction, download, setDownload, m_download)
    // Where a preview of the document is asked for (POST); not compared.
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPOSTAction, preview, setPreview, m_preview)

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    // Actions compare by class, so two descriptions whose uploads point at different addresses can
    // still be equal. Equality does not tell whether an upload address has changed.
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintPUTAction> m_upload;
    std::shared_ptr<GBCloudPrintGETAction> m_download;
    std::shared_ptr<GBCloudPrintPOSTAction> m_preview;
};

class GBCloudPrintJobDocumentProcessingElements : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintJobDocumentProcessingElements, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> pathComponent() const override
    {
        return std::string("processingelements");
    }
    std::optional<std::string> orientation;
    std::optional<std::string> mediaSize;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// What a job list offers.
class GBCloudPrintJobs {
public:
    virtual ~GBCloudPrintJobs() = default;
    [[nodiscard]] virtual const std::vector<std::shared_ptr<GBCloudPrintJobReference>>& jobReferences() const = 0;
    virtual void setJobReferences(std::vector<std::shared_ptr<GBCloudPrintJobReference>> references) = 0;
};

// ---- Print jobs

class GBCloudPrintPrintJobDescription : public GBCloudPrintJobDescription {
    PLATFORM_CLASS(GBCloudPrintPrintJobDescription, GBCloudPrintJobDescription)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobDescription"); }
};

class GBCloudPrintPrintJobProcessingElements : public GBCloudPrintJobProcessingElements {
    PLATFORM_CLASS(GBCloudPrintPrintJobProcessingElements, GBCloudPrintJobProcessingElements)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobProcessingElements"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        // The key given to the schema is the same text that name() returns. They are separate
        // literals, so a renamed element needs both changed, here and in the classes below that
        // follow the same pattern.
        return GBCloudPrintSchema::mediaType("PrintJobProcessingElements");
    }
    std::optional<std::string> deviceID;
    std::optional<std::string> deviceEmailID;
    // The job's own count, written as JobCopies. A document has a separate count, written as
    // Copies, and the two are independent: a job may hold 1 while its document holds 2.
    std::optional<std::int64_t> numberOfCopies;

    // The inherited StartImmediately is written ahead of the fields added here. Unset fields leave
    // no element: with no deviceID, StartImmediately is followed directly by DeviceEmailId.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintPrintJobStatus : public GBCloudPrintJobStatus {
    PLATFORM_CLASS(GBCloudPrintPrintJobStatus, GBCloudPrintJobStatus)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobStatus"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrintJobStatus");
    }
};

class GBCloudPrintPrintJobDocumentStatus : public GBCloudPrintJobDocumentStatus {
    PLATFORM_CLASS(GBCloudPrintPrintJobDocumentStatus, GBCloudPrintJobDocumentStatus)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobDocumentStatus"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrintJobDocumentStatus");
    }
};

class GBCloudPrintPrintJobDocumentDescription : public GBCloudPrintJobDocumentDescription {
    PLATFORM_CLASS(GBCloudPrintPrintJobDocumentDescription, GBCloudPrintJobDocumentDescription)
public:
    [[nodiscard]] std::optional<std::string> name() const override
    {
        return std::string("PrintJobDocumentDescription");
    }
    // The description holds the link yet reports no address; its document reports it instead. With
    // the link /d/2/, the description's entry point is empty and the document's is "/d/2/".
    [[nodiscard]] std::optional<std::string> entryPoint() const override { return std::nullopt; }
};

class GBCloudPrintPrintJobDocumentProcessingElements : public GBCloudPrintJobDocumentProcessingElements {
    PLATFORM_CLASS(GBCloudPrintPrintJobDocumentProcessingElements, GBCloudPrintJobDocumentProcessingElements)
public:
    [[nodiscard]] std::optional<std::string> name() const override
    {
        return std::string("PrintJobDocumentProcessingElements");
    }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrintJobDocumentProcessingElements");
    }
    std::optional<std::int64_t> numberOfCopies;
    std::optional<std::string> printQuality;
    // The paper's media type (not the HTTP one).
    std::optional<std::string> paperMediaType;
    std::optional<std::string> plex;
    std::optional<std::string> inputBin;
    std::optional<std::string> marginsType;
    std::optional<std::string> color;

    // The inherited size comes first and the fields added here follow, unset ones left out. A
    // size, a count, a paper type and a color come out as MediaSizeName, Copies, MediaType, Color.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// A document keeps no link of its own: its link is its description's.
class GBCloudPrintPrintJobDocument : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrintJobDocument, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobDocument"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrintJobDocument");
    }
    // Returns the description's own link object, not a copy, so a change made through the pointer
    // shows in both places.
    [[nodiscard]] std::shared_ptr<GBCloudPrintLink> link() const override;
    // Gives the document an empty description first when it has none.
    void setLink(std::shared_ptr<GBCloudPrintLink> link) override;

    // Replacing the description replaces the link too, because the link lives inside it. Set the
    // description first and the link second; in the other order the link goes away with the
    // description that setLink made.
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobDocumentDescription, documentDescription, setDocumentDescription,
        m_description)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobDocumentProcessingElements, processingElements, setProcessingElements,
        m_processingElements)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobDocumentStatus, status, setStatus, m_status)
    // Kept for the preview path; never coded, compared or parented.
    std::shared_ptr<GBCloudPrintPrintPreview> documentPreview;

    // The link is written twice, once as the document's own Link and again inside the description.
    // Reading needs no more than the inner one.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintPrintJobDocumentDescription> m_description;
    std::shared_ptr<GBCloudPrintPrintJobDocumentProcessingElements> m_processingElements;
    std::shared_ptr<GBCloudPrintPrintJobDocumentStatus> m_status;
};

class GBCloudPrintPrintJobDocuments : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintPrintJobDocuments, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobDocuments"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("PrintJobDocuments");
    }
    [[nodiscard]] std::optional<std::string> pathComponent() const override { return std::string("documents"); }
    [[nodiscard]] std::string elementName() const override { return "PrintJobDocument"; }
    [[nodiscard]] ElementType elementType() const override { return kObjects; }
    // Has to name the class that belongs to elementName(), since together they describe one entry
    // of the list. documents() casts to this class as well, so all three change together.
    [[nodiscard]] const platform::ClassObject* elementClass() const override
    {
        return &GBCloudPrintPrintJobDocument::staticClass();
    }
    // Returns a new vector. Adding to it leaves the list as it was, though the documents in it are
    // the shared ones; setObjects changes the list itself.
    [[nodiscard]] std::vector<std::shared_ptr<GBCloudPrintPrintJobDocument>> documents() const
    {
        return objectsAs<GBCloudPrintPrintJobDocument>();
    }
};

class GBCloudPrintPrintJob : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrintJob, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJob"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("PrintJob"); }
    [[nodiscard]] std::optional<std::string> classEntryPoint() const override
    {
        return std::string("/jobs/printjobs/");
    }

    // A job standing for a listed one: description and status from the
    // reference, the reference's link object as its link. Null without one.
    [[nodiscard]] static std::shared_ptr<GBCloudPrintPrintJob> jobWithReference(
        const std::shared_ptr<GBCloudPrintJobReference>& reference);

    // Completed, Cancelled, Aborted, CompletedWithError and Error count as finished. Opened,
    // TimedOut, Pending, Processing and Canceling do not, so a caller that waits for isCompleted()
    // keeps waiting on TimedOut.
    [[nodiscard]] static const std::set<std::string>& completedStates();
    // The status's state is a completed one; no status or state: no.
    [[nodiscard]] bool isCompleted() const;
    // The last path component of the link's href; none without a link.
    [[nodiscard]] std::optional<std::string> jobID() const;

    // The parts are null until set. A job made from a reference has a description and a status but
    // no processing elements, documents or print action, so code that goes on to print has to
    // check for null.
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobDescription, jobDescription, setJobDescription, m_description)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobProcessingElements, processingElements, setProcessingElements,
        m_processingElements)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobDocuments, documents, setDocuments, m_documents)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintJobStatus, status, setStatus, m_status)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPOSTAction, print, setPrint, m_print)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPUTAction, cancel, setCancel, m_cancel)

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    // Jobs whose links have different hrefs are unequal even when the rest matches. The print
    // action adds little to the comparison: addresses /p and /q do not tell two jobs apart.
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintPrintJobDescription> m_description;
    std::shared_ptr<GBCloudPrintPrintJobProcessingElements> m_processingElements;
    std::shared_ptr<GBCloudPrintPrintJobDocuments> m_documents;
    std::shared_ptr<GBCloudPrintPrintJobStatus> m_status;
    std::shared_ptr<GBCloudPrintPOSTAction> m_print;
    std::shared_ptr<GBCloudPrintPUTAction> m_cancel;
};

// One page of the account's print jobs.
class GBCloudPrintPrintJobs : public GBCloudPrintPageList, public GBCloudPrintJobs {
    // The macro names the page list alone as the base. GBCloudPrintJobs is a plain interface
    // outside the object tree, through which a caller can read and replace the references without
    // knowing the kind of list.
    PLATFORM_CLASS(GBCloudPrintPrintJobs, GBCloudPrintPageList)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintJobs"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("PrintJobs"); }
    [[nodiscard]] std::optional<std::string> classEntryPoint() const override
    {
        return std::string("/jobs/printjobs/");
    }
    // "/jobs/printjobs/" with "?Page=…&ResultsPerPage=…" for those set; the
    // link is not consulted.
    [[nodiscard]] std::optional<std::string> entryPoint() const override;

    // Hands out the list's own vector by reference. Iterators into it should not be kept across a
    // setJobReferences call; copy the shared pointers to hold on to entries for longer.
    [[nodiscard]] const std::vector<std::shared_ptr<GBCloudPrintJobReference>>& jobReferences() const override
    {
        return m_references;
    }
    // Goes through replaceChildren because the entries are children of the list, and an entry read
    // from XML reports the list as its parent(). Assigning m_references directly would bypass that
    // handling.
    void setJobReferences(std::vector<std::shared_ptr<GBCloudPrintJobReference>> references) override
    {
        replaceChildren(m_references, std::move(references));
    }

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    // Kept in the order of the page: the first JobReference element read is entry 0.
    std::vector<std::shared_ptr<GBCloudPrintJobReference>> m_references;
};
