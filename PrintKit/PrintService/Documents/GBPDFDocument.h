#pragma once
// A document of a PDF file: its pages drawn as displayed (the page's
// rotation applied, the media box at the origin, y down) through the
// rendering transform, which is the identity here; the raster driver's
// document replaces it with a fitting transform.
// Made on the main thread, drawn on the job's rendering thread; the file
// is opened on first use and kept.

#include <memory>
#include <string>

#include "PrintKit/PrintService/Documents/GBDocument.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/PDFFile.h"

class GBPDFDocument : public GBDocument, public GBContentRendering {
    PLATFORM_CLASS(GBPDFDocument, GBDocument)
public:
    GBPDFDocument() = default;
    // Null without a URL or print settings.
    static std::shared_ptr<GBPDFDocument> documentWithURL(const std::optional<platform::URL>& documentURL,
        std::shared_ptr<GBPrintInfo> printInfo);

    const std::optional<platform::URL>& documentURL() const { return m_documentURL; }
    // Null when the file cannot be opened.
    std::shared_ptr<platform::PDFFile> PDFDocument() const;

    // 0 when the file cannot be opened.
    std::size_t pageCount() const override;
    GBContentRendering* contentRenderer() override { return this; }
    // An index at or past the page count draws nothing.
    void renderPage(std::size_t pageIndex, platform::GraphicsContext& context) override;
    virtual platform::AffineTransform renderingTransformForPage(const platform::PDFPage& page) const { return {}; }

protected:
    // For derived documents made without documentWithURL.
    void setDocumentURL(std::optional<platform::URL> documentURL) { m_documentURL = std::move(documentURL); }

private:
    std::optional<platform::URL> m_documentURL;
    mutable std::shared_ptr<platform::PDFFile> m_PDFDocument;
    mutable bool m_openTried { false };
};
