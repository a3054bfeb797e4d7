/*
 * Renders a PDF document into a new, lighter PDF and hands its URL to the delegate. The work runs
 * on the operation's thread: for each page a target size is chosen, the page is drawn strip by
 * strip into JPEG data, and the strips are then stacked on a page of the new file. One failed page
 * gives up the whole preview. Cancellation is asked before each page and each strip, and again on
 * the main thread just before the report.
 */
#include "capture/MPPDFPreviewGenerationOperation.h"

#include <algorithm>
#include <cmath>

#include "capture/MPCachedResultPath.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PDFFile.h"

std::shared_ptr<MPPDFPreviewGenerationOperation> MPPDFPreviewGenerationOperation::operationWithPDFDocument(
    const platform::URL& documentURL, platform::Size viewerSize)
{
    return std::make_shared<MPPDFPreviewGenerationOperation>(documentURL, viewerSize);
}

MPPDFPreviewGenerationOperation::MPPDFPreviewGenerationOperation(platform::URL documentURL, platform::Size viewerSize)
    : m_documentURL(std::move(documentURL))
    , m_viewerSize(viewerSize)
{
    setName(kName);
}

platform::URL MPPDFPreviewGenerationOperation::previewURLForDocumentAtURL(const platform::URL& documentURL, bool preparingLocation)
{
    return platform::URL::fileURLWithPath(MPCachedResultPathForDocument(kFolderName, documentURL.path(), preparingLocation));
}

platform::Size MPPDFPreviewGenerationOperation::bestSizeOfPreviewForPageSize(platform::Size pageSize, platform::Size viewerSize)
{
    const double longSide = std::max(pageSize.width, pageSize.height);
    const double shortSide = std::min(pageSize.width, pageSize.height);
    const double viewerLong = std::max(viewerSize.width, viewerSize.height);
    const double viewerShort = std::min(viewerSize.width, viewerSize.height);
    // Sides are compared long with long and short with short, so turning the viewer changes
    // nothing. A smaller page is never enlarged.
    if (longSide < viewerLong && shortSide < viewerShort)
        return pageSize;
    double bestLong = 0;
    double bestShort = 0;
    // The side that overshoots more sets the scale. A 300 x 2000 page in a 500 x 1000 viewer has
    // ratios 2 and 0.6, so the long side becomes 1000 and the short one 300 * 1000 / 2000 = 150.
    if (longSide / viewerLong > shortSide / viewerShort) {
        bestLong = viewerLong;
        bestShort = shortSide * viewerLong / longSide;
    } else {
        bestShort = viewerShort;
        bestLong = longSide * viewerShort / shortSide;
    }
    if (pageSize.width > pageSize.height)
        return { bestLong, bestShort };
    return { bestShort, bestLong };
}

std::vector<double> MPPDFPreviewGenerationOperation::sliceHeights(double pageHeight, int quantity)
{
    std::vector<double> heights;
    // The negated comparison also turns away a height that is not a number.
    if (quantity < 1 || !(pageHeight > 0))
        return heights;
    const double band = std::round(pageHeight / quantity);
    // A page less than 3 high rounds to a band of 0 with six strips, and the loop below would
    // never advance; it becomes one strip instead.
    if (!(band > 0))
        return { pageHeight };
    // Rounding down can leave a strip more than asked for: 103 in six gives a band of 17, six of
    // them reach 102, and a seventh strip of 1 covers the rest.
    for (double y = 0; y < pageHeight; y += band)
        heights.push_back(std::min(band, pageHeight - y));
    return heights;
}

bool MPPDFPreviewGenerationOperation::addPreviewPage(
    const platform::PDFPage& page, platform::Size size, platform::PDFDocument& preview) const
{
    const platform::Size pageSize = page.displaySize(platform::PDFBox::Media);
    // Each strip is kept as JPEG data until the page is laid out, so no
    // bitmap larger than one strip is held at a time.
    std::vector<platform::Data> slices;
    double y = 0;
    for (const double height : sliceHeights(pageSize.height)) {
        if (isCancelled())
            return false;
        const double width = std::floor(pageSize.width);
        auto bitmap = platform::ImageRenderer::create({ width, std::floor(height) }, 1.0, false);
        if (!bitmap)
            return false;
        auto& context = bitmap->context();
        context.clipToRect({ 0, 0, std::round(width), height });
        context.clearRect({ 0, 0, std::round(width), height });
        // Moves the page up so that the band starting at y lands at the bitmap's top. The clip and
        // the clearing come first because they are meant in the bitmap's own coordinates.
        context.translate(0, -y);
        page.draw(context, platform::PDFBox::Media);
        auto slice = bitmap->takeImage();
        if (!slice)
            return false;
        slices.push_back(slice->jpegData(kSliceQuality));
        y += height;
    }
    // A page without a positive height yields no strips and counts as failed, before a page is
    // begun in the preview.
    if (slices.empty())
        return false;

    // The strips one below the other, each scaled down to the page's width.
    auto& context = preview.beginPage(size);
    double top = 0;
    for (const auto& data : slices) {
        const auto slice = platform::Image::fromData(data);
        if (!slice) {
            // The page already begun is ended on this way out too, so every beginPage here has its
            // endPage.
            preview.endPage();
            return false;
        }
        double width = slice->pixelWidth();
        double height = slice->pixelHeight();
        // Normally the width decides: a 612 x 132 strip on a page 320 wide has factor 1.9125 and
        // becomes 320 x 69.02. Six of those add up to the page height of about 414.12.
        const double factor = std::max(width / size.width, height / size.height);
        if (factor > 1) {
            width /= factor;
            height /= factor;
        }
        context.drawImage(slice, { 0, top, width, height });
        top += height;
    }
    preview.endPage();
    return true;
}

std::optional<platform::URL> MPPDFPreviewGenerationOperation::preparePreviewForPDFDocument() const
{
    if (!m_documentURL.isFileURL())
        return std::nullopt;
    const auto document = platform::PDFFile::open(m_documentURL.path());
    if (!document)
        return std::nullopt;
    // Preparing removes an earlier preview, so it waits until the source has been opened; an
    // unreadable document leaves the earlier one in place.
    const platform::URL previewURL = previewURLForDocumentAtURL(m_documentURL, true);
    platform::PDFDocument preview(previewURL.path());
    if (!preview.ok())
        return std::nullopt;
    bool complete = true;
    for (int index = 0; index < document->pageCount(); ++index) {
        const auto page = document->page(index);
        if (!page || isCancelled()) {
            complete = false;
            break;
        }
        const auto size = bestSizeOfPreviewForPageSize(page->displaySize(platform::PDFBox::Media), m_viewerSize);
        if (!addPreviewPage(*page, size, preview)) {
            complete = false;
            break;
        }
    }
    preview.close();
    // ok() is asked again after closing, so a failure that shows only by then also yields no URL.
    if (!complete || !preview.ok())
        return std::nullopt;
    return previewURL;
}

void MPPDFPreviewGenerationOperation::main()
{
    if (isCancelled())
        return;
    const auto previewURL = preparePreviewForPDFDocument();
    if (isCancelled())
        return;
    auto self = std::static_pointer_cast<MPPDFPreviewGenerationOperation>(shared_from_this());
    // Waits for the main thread, which therefore must not itself be blocked waiting for this
    // operation. A failure is reported too, as an empty URL; only cancellation stays silent.
    platform::RunLoop::main()->performAndWait([self, previewURL] {
        if (self->isCancelled())
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->PDFPreviewGenerationOperationDidComplete(self, previewURL);
    });
}
