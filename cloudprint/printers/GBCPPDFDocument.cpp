/*
 * Pairs a PDF file's URL with print settings and loads the file's bytes when they are asked for.
 */
#include "cloudprint/printers/GBCPPDFDocument.h"

#include "platform/foundation/FileManager.h"

PLATFORM_DEFINE_CLASS(GBCPPDFDocument);

std::shared_ptr<GBCPPDFDocument> GBCPPDFDocument::documentWithURL(const std::optional<platform::URL>& documentURL,
    std::shared_ptr<GBPrintInfo> printInfo)
{
    if (!documentURL || !printInfo)
        return nullptr;
    auto document = std::make_shared<GBCPPDFDocument>();
    document->m_printInfo = std::move(printInfo);
    document->setDocumentURL(documentURL);
    return document;
}

std::optional<platform::Data> GBCPPDFDocument::data()
{
    // Bytes already set through setData are returned without touching the file; with neither bytes
    // nor a URL the answer is nullopt.
    if (!m_data && documentURL()) {
        if (auto contents = platform::FileManager::contentsOfFile(documentURL()->path()))
            m_data = std::move(*contents);
    }
    return m_data;
}
