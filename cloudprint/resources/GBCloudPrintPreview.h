#pragma once
// The preview of one document of a print job: asked for at the document's
// preview address, its status polled at the address the service gives, its
// file downloaded from the status's link. Each preview resource is
// addressed by its own URI (never coded) and writes no version.
// Not thread-safe, like every resource.

#include "cloudprint/resources/GBCloudPrintObject.h"

class GBCloudPrintPrintPreviewProcessingElements : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrintPreviewProcessingElements, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PreviewProcessingElements"); }
    [[nodiscard]] std::optional<std::string> version() const override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> entryPoint() const override { return URI; }
    std::optional<std::string> URI;
    std::optional<std::string> previewImageShortEdgeWidth;
    std::optional<std::string> previewType;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// Its link is where the preview file is.
class GBCloudPrintPrintPreviewStatus : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrintPreviewStatus, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PreviewStatus"); }
    [[nodiscard]] std::optional<std::string> version() const override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> entryPoint() const override { return URI; }
    std::optional<std::string> URI;
    std::optional<std::string> dateTimeAtCompleted;
    std::optional<std::string> numberOfPages;
    std::optional<std::string> state;
    std::optional<std::string> stateReason;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintPrintPreview : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPrintPreview, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PrintPreview"); }
    [[nodiscard]] std::optional<std::string> version() const override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> entryPoint() const override { return URI; }
    // Where the preview is asked for (the document's preview action).
    std::optional<std::string> URI;
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintPreviewProcessingElements, processingElements, setProcessingElements,
        m_processingElements)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPrintPreviewStatus, status, setStatus, m_status)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintGETAction, statusURI, setStatusURI, m_statusURI)
    GB_CLOUD_PRINT_CHILD(GBCloudPrintPUTAction, processingElementsURI, setProcessingElementsURI, m_elementsURI)
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::shared_ptr<GBCloudPrintPrintPreviewProcessingElements> m_processingElements;
    std::shared_ptr<GBCloudPrintPrintPreviewStatus> m_status;
    std::shared_ptr<GBCloudPrintGETAction> m_statusURI;
    std::shared_ptr<GBCloudPrintPUTAction> m_elementsURI;
};
