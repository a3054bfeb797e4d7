/*
 * Describes render jobs as a tree: a job holds its description, processing elements, documents,
 * status and two actions, and each document again holds a description, processing elements and a
 * status. Most classes derive from a shared job class and change only the element name and the
 * media type, so their fields and coding come from there. The job, the document and the list of
 * jobs define their own coding and comparison. Children are set through setters that make the
 * holder the parent. A caller watches the status of a job and asks isCompleted when to stop.
 */
#pragma once
// Render jobs: the service converts a document the device cannot draw and
// the output is downloaded. They mirror print jobs; a render job document
// writes its processing elements first and its description last.
//
// Not thread-safe, like every resource.

#include "cloudprint/resources/GBCloudPrintJobResources.h"

// Keeps the fields of the shared job description and changes the element name and the address.
class GBCloudPrintRenderJobDescription : public GBCloudPrintJobDescription {
    PLATFORM_CLASS(GBCloudPrintRenderJobDescription, GBCloudPrintJobDescription)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobDescription"); }
    // Answers nullopt whatever the link or parent may be, so a description is not addressed by
    // itself but travels inside its job.
    [[nodiscard]] std::optional<std::string> entryPoint() const override { return std::nullopt; }
};

class GBCloudPrintRenderJobProcessingElements : public GBCloudPrintJobProcessingElements {
    PLATFORM_CLASS(GBCloudPrintRenderJobProcessingElements, GBCloudPrintJobProcessingElements)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobProcessingElements"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("RenderJobProcessingElements");
    }
    // The kind of output wanted ("pdf"); not compared.
    std::optional<std::string> outputDevice;
    // The coder methods are overridden for the sake of outputDevice while equalFields is not,
    // which keeps that field out of comparisons. A new field needs both coder methods and a
    // decision about equality.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;
};

// The state that isCompleted looks at is inherited; this class adds only the names under which it
// is sent.
class GBCloudPrintRenderJobStatus : public GBCloudPrintJobStatus {
    PLATFORM_CLASS(GBCloudPrintRenderJobStatus, GBCloudPrintJobStatus)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobStatus"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("RenderJobStatus");
    }
};

class GBCloudPrintRenderJobDocumentStatus : public GBCloudPrintJobDocumentStatus {
    PLATFORM_CLASS(GBCloudPrintRenderJobDocumentStatus, GBCloudPrintJobDocumentStatus)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobDocumentStatus"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("RenderJobDocumentStatus");
    }
};

// Besides its inherited fields, this object carries the link of the document that owns it.
class GBCloudPrintRenderJobDocumentDescription : public GBCloudPrintJobDocumentDescription {
    PLATFORM_CLASS(GBCloudPrintRenderJobDocumentDescription, GBCloudPrintJobDocumentDescription)
public:
    [[nodiscard]] std::optional<std::string> name() const override
    {
        return std::string("RenderJobDocumentDescription");
    }
};

// Differs from the shared base in its element name and media type only, so a new setting common to
// all job documents belongs in the base.
class GBCloudPrintRenderJobDocumentProcessingElements : public GBCloudPrintJobDocumentProcessingElements {
    PLATFORM_CLASS(GBCloudPrintRenderJobDocumentProcessingElements, GBCloudPrintJobDocumentProcessingElements)
public:
    [[nodiscard]] std::optional<std::string> name() const override
    {
        return std::string("RenderJobDocumentProcessingElements");
    }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("RenderJobDocumentProcessingElements");
    }
};

// Looks like an object with a link, but passes link and setLink on to its description. Code that
// treats it as a plain resource thus works without knowing where the link is kept.
class GBCloudPrintRenderJobDocument : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintRenderJobDocument, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobDocument"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("RenderJobDocument");
    }
    // Nullptr as long as there is no description. Replacing the description replaces the link as
    // well.
    [[nodiscard]] std::shared_ptr<GBCloudPrintLink> link() const override;
    // May create a description as a side effect, so documentDescription() can be non-null after a
    // call that only concerned the link.
    void setLink(std::shared_ptr<GBCloudPrintLink> link) override;

    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobDocumentProcessingElements, processingElements, setProcessingElements,
        m_processingElements)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobDocumentStatus, status, setStatus, m_status)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobDocumentDescription, documentDescription, setDocumentDescription,
        m_description)

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintRenderJobDocumentProcessingElements> m_processingElements;
    std::shared_ptr<GBCloudPrintRenderJobDocumentStatus> m_status;
    // Holds the link as well as the describing fields; clearing it takes the link away from the
    // document.
    std::shared_ptr<GBCloudPrintRenderJobDocumentDescription> m_description;
};

// A list of objects, not strings: elementType selects that form and elementClass says what each
// RenderJobDocument element becomes.
class GBCloudPrintRenderJobDocuments : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintRenderJobDocuments, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobDocuments"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override
    {
        return GBCloudPrintSchema::mediaType("RenderJobDocuments");
    }
    // Used below a parent job: by the address rule for children, a job linked as
    // "/jobs/renderjobs/7" would give "/jobs/renderjobs/7/documents/".
    [[nodiscard]] std::optional<std::string> pathComponent() const override { return std::string("documents"); }
    [[nodiscard]] std::string elementName() const override { return "RenderJobDocument"; }
    [[nodiscard]] ElementType elementType() const override { return kObjects; }
    // Must agree with the type used in documents(), which views the same stored objects.
    [[nodiscard]] const platform::ClassObject* elementClass() const override
    {
        return &GBCloudPrintRenderJobDocument::staticClass();
    }
    // The vector is a new one on each call, but its entries are the stored documents, so editing
    // an entry edits the list's own document.
    [[nodiscard]] std::vector<std::shared_ptr<GBCloudPrintRenderJobDocument>> documents() const
    {
        return objectsAs<GBCloudPrintRenderJobDocument>();
    }
};

// Equal whatever their links.
class GBCloudPrintRenderJob : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintRenderJob, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJob"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("RenderJob"); }
    // The same text as in GBCloudPrintRenderJobs: single jobs and the list of jobs share one class
    // address, so a change has to be made in both.
    [[nodiscard]] std::optional<std::string> classEntryPoint() const override
    {
        return std::string("/jobs/renderjobs/");
    }
    // False also means "not known yet", as when no status has been read. A caller that must tell a
    // running job from one without a status has to look at status() itself.
    [[nodiscard]] bool isCompleted() const;

    // Use these setters rather than the members, since a child without its parent cannot derive an
    // address from the job.
    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobDescription, jobDescription, setJobDescription, m_description)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobProcessingElements, processingElements, setProcessingElements,
        m_processingElements)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobDocuments, documents, setDocuments, m_documents)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintRenderJobStatus, status, setStatus, m_status)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPOSTAction, render, setRender, m_render)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPUTAction, cancel, setCancel, m_cancel)

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintRenderJobDescription> m_description;
    std::shared_ptr<GBCloudPrintRenderJobProcessingElements> m_processingElements;
    std::shared_ptr<GBCloudPrintRenderJobDocuments> m_documents;
    std::shared_ptr<GBCloudPrintRenderJobStatus> m_status;
    // Read from and written to the RenderURI element. Null in a new job, so check it before
    // starting the rendering.
    std::shared_ptr<GBCloudPrintPOSTAction> m_render;
    // The counterpart under CancelURI. It is a PUT action where rendering is a POST action, so the
    // two types cannot be swapped by mistake.
    std::shared_ptr<GBCloudPrintPUTAction> m_cancel;
};

// No part of the program pages through render jobs; kept for the model.
class GBCloudPrintRenderJobs : public GBCloudPrintObject, public GBCloudPrintJobs {
    // Inherits coding, parent and address handling from GBCloudPrintObject and the access to job
    // references from GBCloudPrintJobs, so the list can be used through either type.
    PLATFORM_CLASS(GBCloudPrintRenderJobs, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("RenderJobs"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("RenderJobs"); }
    [[nodiscard]] std::optional<std::string> classEntryPoint() const override
    {
        return std::string("/jobs/renderjobs/");
    }
    // Returns the stored vector by reference, so iterators into it may become invalid at the next
    // setJobReferences.
    [[nodiscard]] const std::vector<std::shared_ptr<GBCloudPrintJobReference>>& jobReferences() const override
    {
        return m_references;
    }
    // Both a caller and setupWithXMLCoder come through here. The vector is taken by value and
    // moved on, and replaceChildren takes care of the parents.
    void setJobReferences(std::vector<std::shared_ptr<GBCloudPrintJobReference>> references) override
    {
        replaceChildren(m_references, std::move(references));
    }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    // Compares the base fields and then the references, in the manner of the other resources.
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    // References only, not full render jobs, and empty in a new list.
    std::vector<std::shared_ptr<GBCloudPrintJobReference>> m_references;
};
