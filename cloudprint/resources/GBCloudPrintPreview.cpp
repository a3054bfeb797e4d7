/*
 * Turns the three preview resources to and from XML and compares them field by field. The preview
 * object holds the other two as children, beside the actions for polling the status and changing
 * the elements. Each method runs the GBCloudPrintObject part first, and each key written when
 * encoding is the one read when setting up, so the two lists must change together.
 */
#include "cloudprint/resources/GBCloudPrintPreview.h"

PLATFORM_DEFINE_CLASS(GBCloudPrintPrintPreviewProcessingElements);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintPreviewStatus);
PLATFORM_DEFINE_CLASS(GBCloudPrintPrintPreview);

void GBCloudPrintPrintPreviewProcessingElements::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, previewImageShortEdgeWidth, "PreviewImageShortEdgeWidth");
    writeString(coder, previewType, "Type");
}

void GBCloudPrintPrintPreviewProcessingElements::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, previewImageShortEdgeWidth, "PreviewImageShortEdgeWidth");
    readString(coder, previewType, "Type");
}

// The cast is unchecked, so the caller must pass an object of this same class. URI is left out
// here, as it is left out of the XML.
bool GBCloudPrintPrintPreviewProcessingElements::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintPreviewProcessingElements&>(other);
    return GBCloudPrintObject::equalFields(other) && previewImageShortEdgeWidth == o.previewImageShortEdgeWidth
        && previewType == o.previewType;
}

void GBCloudPrintPrintPreviewStatus::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    writeString(coder, dateTimeAtCompleted, "DateTimeAtCompleted");
    // The page count stays text in both directions, so equalFields compares spelling: "10" and
    // "010" count as different.
    writeString(coder, numberOfPages, "NoOfPages");
    writeString(coder, state, "PreviewState");
    writeString(coder, stateReason, "PreviewStateReason");
}

void GBCloudPrintPrintPreviewStatus::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readString(coder, dateTimeAtCompleted, "DateTimeAtCompleted");
    readString(coder, numberOfPages, "NoOfPages");
    readString(coder, state, "PreviewState");
    readString(coder, stateReason, "PreviewStateReason");
}

bool GBCloudPrintPrintPreviewStatus::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintPreviewStatus&>(other);
    return GBCloudPrintObject::equalFields(other) && dateTimeAtCompleted == o.dateTimeAtCompleted
        && numberOfPages == o.numberOfPages && state == o.state && stateReason == o.stateReason;
}

void GBCloudPrintPrintPreview::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    GBCloudPrintObject::encodeWithXMLCoder(coder);
    // The elements and the status are coded as resources, while the two URI keys carry actions: a
    // GET for the status and a PUT for the elements.
    writeChild(coder, m_processingElements, "PreviewProcessingElements");
    writeChild(coder, m_status, "PreviewStatus");
    writeChild(coder, m_statusURI, "PreviewStatusURI");
    writeChild(coder, m_elementsURI, "PreviewProcessingElementsURI");
}

void GBCloudPrintPrintPreview::setupWithXMLCoder(MPXMLCoder& coder)
{
    GBCloudPrintObject::setupWithXMLCoder(coder);
    readChild(coder, m_processingElements, "PreviewProcessingElements");
    readChild(coder, m_status, "PreviewStatus");
    readChild(coder, m_statusURI, "PreviewStatusURI");
    readChild(coder, m_elementsURI, "PreviewProcessingElementsURI");
}

// Children go through GBCloudPrintSameResource because == on shared pointers compares addresses,
// and two previews decoded from the same XML hold separate child objects.
bool GBCloudPrintPrintPreview::equalFields(const GBCloudPrintObject& other) const
{
    const auto& o = static_cast<const GBCloudPrintPrintPreview&>(other);
    return GBCloudPrintObject::equalFields(other) && GBCloudPrintSameResource(m_statusURI, o.m_statusURI)
        && GBCloudPrintSameResource(m_elementsURI, o.m_elementsURI) && GBCloudPrintSameResource(m_status, o.m_status)
        && GBCloudPrintSameResource(m_processingElements, o.m_processingElements);
}
