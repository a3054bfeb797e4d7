/*
 * Opens a PDF on first need and draws its pages through a transform a derived class can replace.
 * Page count and drawing both reach the file through PDFDocument().
 */
#include "PrintKit/PrintService/Documents/GBPDFDocument.h"

PLATFORM_DEFINE_CLASS(GBPDFDocument);

std::shared_ptr<GBPDFDocument> GBPDFDocument::documentWithURL(const std::optional<platform::URL>& documentURL,
    std::shared_ptr<GBPrintInfo> printInfo)
{
    if (!documentURL || !printInfo)
        return nullptr;
    auto document = std::make_shared<GBPDFDocument>();
    document->m_printInfo = std::move(printInfo);
    document->m_documentURL = documentURL;
    return document;
}

std::shared_ptr<platform::PDFFile> GBPDFDocument::PDFDocument() const
{
    // The flag, not the pointer, guards the open: a file that failed to open stays null and is not
    // tried again.
    if (!m_openTried && m_documentURL) {
        m_openTried = true;
        m_PDFDocument = platform::PDFFile::open(m_documentURL->path());
    }
    return m_PDFDocument;
}

std::size_t GBPDFDocument::pageCount() const
{
    auto file = PDFDocument();
    return file ? static_cast<std::size_t>(file->pageCount()) : 0;
}

void GBPDFDocument::renderPage(std::size_t pageIndex, platform::GraphicsContext& context)
{
    if (pageIndex >= pageCount())
        return;
    // No null check is needed: without a file the count is 0 and the index check has already
    // returned.
    auto page = PDFDocument()->page(static_cast<int>(pageIndex));
    if (!page)
        return;
    context.save();
    context.concat(renderingTransformForPage(*page));
    page->draw(context, platform::PDFBox::Media);
    context.restore();
}
