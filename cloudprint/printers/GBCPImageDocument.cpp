#include "cloudprint/printers/GBCPImageDocument.h"

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(GBCPImageDocument);

std::shared_ptr<GBCPImageDocument> GBCPImageDocument::documentWithImage(std::shared_ptr<platform::Image> image,
    std::shared_ptr<GBPrintInfo> printInfo)
{
    if (!image || !printInfo)
        return nullptr;
    auto document = std::make_shared<GBCPImageDocument>();
    document->m_printInfo = std::move(printInfo);
    document->setImage(std::move(image));
    return document;
}

platform::Rect GBCPImageDocument::mediaBox() const
{
    if (!printInfo())
        return {};
    return { { 0, 0 }, printInfo()->paperSize() };
}

platform::Rect GBCPImageDocument::printableArea() const
{
    if (!printInfo())
        return {};
    platform::Rect area = printInfo()->pageRect();
    area.origin.y = mediaBox().height() - area.maxY();
    return area;
}

platform::Point GBCPImageDocument::contentTranslation() const
{
    if (!printInfo())
        return {};
    const platform::Rect media = mediaBox();
    const platform::Rect page = printInfo()->pageRect();
    return { media.width() - page.maxX(), media.height() - page.maxY() };
}

platform::Data GBCPImageDocument::PDFDataForImage(const std::shared_ptr<platform::Image>&)
{
    const platform::Rect media = mediaBox();
    if (media.width() <= 0 || media.height() <= 0)
        return {};
    platform::PDFDocument pdf;
    platform::GraphicsContext& context = pdf.beginPage(media.size);
    // The page runs y down here: the printable area mirrored back is the
    // page rectangle, and the translation's vertical part is measured from
    // the top, which places the content where a y-up page would.
    const platform::Rect area = printableArea();
    const platform::Point translation = contentTranslation();
    context.clipToRect({ { area.minX(), media.height() - area.maxY() }, area.size });
    context.translate(translation.x, media.height() - translation.y - printInfo()->pageRect().height());
    renderPage(0, context);
    pdf.endPage();
    pdf.close();
    if (!pdf.ok())
        return {};
    return pdf.data();
}

std::optional<platform::Data> GBCPImageDocument::data()
{
    if (!m_data) {
        // No page could be made: nothing to upload, and nothing kept.
        platform::Data made = PDFDataForImage(image());
        if (made.empty())
            return std::nullopt;
        m_data = std::move(made);
    }
    return m_data;
}
