/*
 * Carries render jobs to and from XML and compares them, by passing each child object to the read,
 * write and compare helpers of the base class. Every coder method here calls its base class first
 * and then handles its own elements by name. A name must be spelled alike in the encode and setup
 * method of a class, or a written value is not found again. A document keeps its link in its
 * description, and a job counts as completed by the same set of states as a print job.
 */
#include "cloudprint/resources/GBCloudPrintRenderJob.h"

// One line for each class that the header marks with PLATFORM_CLASS; a new resource class needs
// both.
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobDocumentStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobDocumentDescription);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobDocumentProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobDocument);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobDocuments);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJob);
PLATFORM_DEFINE_CLASS(GBCloudPrintRenderJobs);

// The base class writes first, so OutputDevice comes after the elements shared with other jobs.
void GBCloudPrintRenderJobProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintJobProcessingElements::encodeWithXMLCoder(coder);
    writeString(coder, outputDevice, "OutputDevice");
}

void GBCloudPrintRenderJobProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintJobProcessingElements::setupWithXMLCoder(coder);
    readString(coder, outputDevice, "OutputDevice");
}

// A document stores no link itself. Without a description the answer is nullptr, the same as for a
// description that has no link.
std::shared_ptr<GBCloudPrintLink> GBCloudPrintRenderJobDocument::link() const
{
    return m_description ? m_description->link() : nullptr;
}

// Makes an empty description when there is none, because the link has nowhere else to go. The
// description then remains, even if the link passed in is null.
void GBCloudPrintRenderJobDocument::setLink(std::shared_ptr<GBCloudPrintLink> link)
{
    // The new description goes through the setter, not straight into m_description, so that it
    // gets this document as parent.
    if (!m_description)
        setDocumentDescription(std::make_shared<GBCloudPrintRenderJobDocumentDescription>());
    m_description->setLink(std::move(link));
}

// The order of these calls is the order of the elements in the XML, with the description last.
void GBCloudPrintRenderJobDocument::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeChild(coder, m_processingElements, "RenderJobDocumentProcessingElements");
    writeChild(coder, m_status, "RenderJobDocumentStatus");
    writeChild(coder, m_description, "RenderJobDocumentDescription");
}

void GBCloudPrintRenderJobDocument::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readChild(coder, m_processingElements, "RenderJobDocumentProcessingElements");
    readChild(coder, m_status, "RenderJobDocumentStatus");
    readChild(coder, m_description, "RenderJobDocumentDescription");
}

// The static_cast checks nothing at run time, so other must already be known to be a render job
// document.
bool GBCloudPrintRenderJobDocument::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintRenderJobDocument&>(other);
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(m_description, o.m_description)
        && GBCloudPrintSameResource(m_processingElements, o.m_processingElements)
        && GBCloudPrintSameResource(m_status, o.m_status);
}

// A job without a status, or with a status but no state, counts as not completed. The set belongs
// to print jobs, so a state added there also changes the answer here.
bool GBCloudPrintRenderJob::isCompleted() const
{
    return m_status && m_status->state && GBCloudPrintPrintJob::completedStates().count(*m_status->state) > 0;
}

// Writes the description first and the status fourth, while the setup method starts with the
// status. Do not take the order from there: here it decides the order of the output.
void GBCloudPrintRenderJob::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeChild(coder, m_description, "RenderJobDescription");
    writeChild(coder, m_processingElements, "RenderJobProcessingElements");
    writeChild(coder, m_documents, "RenderJobDocuments");
    writeChild(coder, m_status, "RenderJobStatus");
    writeChild(coder, m_render, "RenderURI");
    writeChild(coder, m_cancel, "CancelURI");
}

// Children are looked up by element name, and each call touches only its own member, so none of
// them builds on the result of another.
void GBCloudPrintRenderJob::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readChild(coder, m_status, "RenderJobStatus");
    readChild(coder, m_description, "RenderJobDescription");
    readChild(coder, m_processingElements, "RenderJobProcessingElements");
    readChild(coder, m_documents, "RenderJobDocuments");
    readChild(coder, m_render, "RenderURI");
    readChild(coder, m_cancel, "CancelURI");
}

// The two actions are compared along with the content, so jobs that offer different actions can
// differ even when their documents match.
bool GBCloudPrintRenderJob::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintRenderJob&>(other);
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(m_description, o.m_description)
        && GBCloudPrintSameResource(m_processingElements, o.m_processingElements)
        && GBCloudPrintSameResource(m_documents, o.m_documents) && GBCloudPrintSameResource(m_status, o.m_status)
        && GBCloudPrintSameResource(m_render, o.m_render) && GBCloudPrintSameResource(m_cancel, o.m_cancel);
}

void GBCloudPrintRenderJobs::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    coder.encodeArrayOfObjects(m_references, "JobReference");
}

// New references are handed to setJobReferences rather than stored directly, so they get this list
// as parent just as when a caller sets them.
void GBCloudPrintRenderJobs::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readChildren<GBCloudPrintJobReference>(coder, m_references, "JobReference",
        [this](auto references) { setJobReferences(std::move(references)); });
}

bool GBCloudPrintRenderJobs::equalFields(const GBCloudPrintObject& other) const
{
    return GBCloudPrintObject::equalFields(other)
        && GBCloudPrintSameResources(m_references, static_cast<const GBCloudPrintRenderJobs&>(other).m_references);
}
