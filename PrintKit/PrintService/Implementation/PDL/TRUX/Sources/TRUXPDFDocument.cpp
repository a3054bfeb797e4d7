/*
 * Places PDF pages on the printable area of the paper. imageableArea is the core: it picks the
 * content rectangle and its offset from the paper, the loaded size and the page's orientation.
 * imageableAreaWithOutputDPI turns that rectangle into printer pixels, and
 * renderingTransformForPage builds the page's drawing transform from it. All three read the print
 * info set by documentWithURL and dereference it unchecked, so a document has to be made there.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPDFDocument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "PrintKit/PrintService/Documents/GBPageLayoutManager.h"
#include "PrintKit/PrintService/Spool/MPPDFHelper.h"

PLATFORM_DEFINE_CLASS(TRUXPDFDocument);

std::shared_ptr<TRUXPDFDocument> TRUXPDFDocument::documentWithURL(
    const std::optional<platform::URL>& documentURL, std::shared_ptr<GBPrintInfo> printInfo)
{
    if (!documentURL || !printInfo)
        return nullptr;
    auto document = std::make_shared<TRUXPDFDocument>();
    document->m_printInfo = std::move(printInfo);
    document->setDocumentURL(documentURL);
    return document;
}

// Works in points on the portrait sheet and turns the result only at the end. Fixed paper, or
// flexible paper with no loaded size, takes the print info's page rectangle with a zero offset,
// and `rotated` plays no part there.
void TRUXPDFDocument::imageableArea(platform::Size* area, platform::Size* offset, const platform::PDFPage& page,
    bool rotated) const
{
    const GBPrintInfo& info = *m_printInfo;
    const platform::Size pageSize = MPPDFHelper::pageSizeWithPDFPage(page);
    const unsigned orientation = info.printOrientationForPDFPage(pageSize);
    const auto& paper = info.paper();
    platform::Size resultArea;
    platform::Size resultOffset;

    if (!paper || !paper->isFlexible() || !info.isDevicePaperSizeLoaded()) {
        resultArea = info.pageRectForPrintOrientation(orientation).size;
    } else {
        const platform::Size loaded = info.devicePaperSize();
        const double printableWidth = loaded.width - paper->leftMargin() - paper->rightMargin();
        const double printableHeight = loaded.height - paper->topMargin() - paper->bottomMargin();
        double pw = pageSize.width;
        double ph = pageSize.height;
        // Orientation 1 is landscape. Swapping the sides lets a wide page be compared with the
        // upright sheet: 1000 x 500 is treated as 500 x 1000.
        if (orientation == 1)
            std::swap(pw, ph);
        // Only "Auto" paper can keep a page at its own size. Another flexible paper goes to the
        // scaling branch even when the page would fit.
        const bool fits = paper->name() == "Auto" && !GBPrintInfo::isDocumentDimensionExceedsPaperDimension(pw, loaded.width)
            && !GBPrintInfo::isDocumentDimensionExceedsPaperDimension(ph, loaded.height);
        platform::Size content;
        if (fits && pw < printableWidth && ph < printableHeight) {
            content = { pw, ph };
        } else if (fits) {
            content = { printableWidth, printableHeight };
            // The page fits the sheet but not inside the margins, so the offset can be negative: a
            // 600 x 780 page on a 576 x 756 printable area gives (-12, -12).
            resultOffset = { (printableWidth - pw) / 2, (printableHeight - ph) / 2 };
            // An endless roll has no real height to centre in, so the content takes the page's
            // height and starts at the top.
            if (info.isUnlimitedDevicePaperHeight()) {
                content.height = ph;
                resultOffset.height = 0;
            }
        } else {
            // A page without a size keeps that dimension's ratio at 1.
            const double sx = pw > 0 ? printableWidth / pw : 1;
            const double sy = ph > 0 ? printableHeight / ph : 1;
            // The smaller ratio keeps the whole page visible, and it may enlarge: 288 x 432 on 576
            // x 756 has ratios 2 and 1.75, giving 504 x 756.
            const double s = std::min(sx, sy);
            content = { pw * s, ph * s };
        }
        if (rotated && orientation == 1) {
            resultArea = { content.height, content.width };
            resultOffset = { resultOffset.height, resultOffset.width };
        } else {
            resultArea = content;
        }
    }
    if (area)
        *area = resultArea;
    if (offset)
        *offset = resultOffset;
}

platform::Size TRUXPDFDocument::imageableAreaWithOutputDPI(platform::Size dpi) const
{
    const auto& paper = m_printInfo->paper();
    if (!paper || !paper->isFlexible())
        return GBDocument::imageableAreaWithOutputDPI(dpi);
    auto file = PDFDocument();
    if (!file)
        return {};
    // The first selected page stands for the whole job, and its location is used directly as the
    // page index. A missing file or page gives an empty size.
    const auto range = m_printInfo->pageRange();
    auto page = file->page(static_cast<int>(range.location));
    if (!page)
        return {};
    platform::Size area;
    imageableArea(&area, nullptr, *page, false);
    // Rounded down so that no partial pixel is counted: 288 points at 300 dpi are 1200 pixels.
    return { std::floor(area.width * dpi.width / 72), std::floor(area.height * dpi.height / 72) };
}

platform::AffineTransform TRUXPDFDocument::renderingTransformForPage(const platform::PDFPage& page) const
{
    const GBPrintInfo& info = *m_printInfo;
    platform::Size area;
    platform::Size offset;
    imageableArea(&area, &offset, page, true);
    const platform::Size pageSize = MPPDFHelper::pageSizeWithPDFPage(page);
    const bool landscape = info.printOrientationForPDFPage(pageSize) == 1;

    platform::Size box = area;
    // For one-sided printing the box grows by a negative offset: 576 + 24 by 756 + 24 is 600 x
    // 780, so that page keeps scale 1. Two-sided printing keeps the smaller box, and the page is
    // scaled to it.
    if (info.duplexMode() == "off")
        box = { area.width - 2 * offset.width, area.height - 2 * offset.height };
    // The area was requested turned for landscape, while the layout works on the upright sheet, so
    // the sides are swapped back.
    if (landscape)
        box = { box.height, box.width };
    GBPageLayoutManager layout({ { 0, 0 }, box });
    if (info.contentMode() == 0)
        layout.setFillEntirePaper(true);
    else if (info.contentMode() == 1)
        layout.setPreserveEntireImage(true);

    const double pw = pageSize.width;
    const double ph = pageSize.height;
    platform::AffineTransform turn;
    platform::Rect imageRect { { 0, 0 }, { pw, ph } };
    // A quarter turn alone sends y to -y, outside the sheet, and the shift by ph brings it back to
    // 0..ph. The offset and image rectangle are swapped to match the turned page.
    if (landscape && pw > ph) {
        // (x, y) goes to (ph - y, x).
        turn = platform::AffineTransform::rotation(std::numbers::pi / 2)
                   .concat(platform::AffineTransform::translation(ph, 0));
        offset = { offset.height, offset.width };
        imageRect = { { 0, 0 }, { ph, pw } };
    }
    // The page arrives upright: the platform's page drawing has already
    // applied the page's own rotation and media box.
    return turn.concat(layout.transformForImageRect(imageRect))
        .concat(platform::AffineTransform::translation(offset.width, offset.height));
}
