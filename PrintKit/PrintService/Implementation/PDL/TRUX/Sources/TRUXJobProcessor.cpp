/*
 * Drives one job through the kit, from creating the kit job to destroying it. A caller begins with
 * a context, then begins, processes and finishes each page or sends a blank side, and finally
 * finishes with the context. Each page gets its own rasterizer, whose bands are sent row by row,
 * fitted to the width the kit asks for. The kit job handle ties the steps together: page steps
 * refuse to run without it. A cancel flag set from another thread stops the sending between rows
 * and silences progress reports.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXJobProcessor.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPDFDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"

namespace trux_job_processor_detail {

// Settings without a paper count as not flexible.
bool isFlexiblePaper(const GBPrintInfo& info)
{
    return info.paper() && info.paper()->isFlexible();
}

} // namespace trux_job_processor_detail

std::shared_ptr<TRUXJobProcessor> TRUXJobProcessor::processorWithDocument(std::shared_ptr<GBDocument> document,
    std::shared_ptr<GBPrintInfo> printInfo)
{
    // The cast goes sideways from one base class to an unrelated one, so only a check at run time
    // can tell whether the document is a raster document.
    if (!document || !printInfo || !dynamic_cast<TRUXDocument*>(document.get()))
        return nullptr;
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<TRUXJobProcessor>(new TRUXJobProcessor(std::move(document), std::move(printInfo)));
}

TRUXJobProcessor::TRUXJobProcessor(std::shared_ptr<GBDocument> document, std::shared_ptr<GBPrintInfo> printInfo)
    : m_document(std::move(document))
    , m_printInfo(std::move(printInfo))
{
}

// Covers jobs dropped without finishWithContext, which otherwise clears the handle so that the kit
// job is not destroyed twice.
TRUXJobProcessor::~TRUXJobProcessor()
{
    m_rasterizer.reset();
    if (m_jobHandle)
        truxJobDestroy(m_jobHandle);
}

platform::Size TRUXJobProcessor::imageableArea(platform::Size outputDPI) const
{
    // The PDF document places its pages on flexible paper itself.
    if (auto* pdf = dynamic_cast<const TRUXPDFDocument*>(m_document.get()))
        return pdf->imageableAreaWithOutputDPI(outputDPI);
    return m_document->imageableAreaWithOutputDPI(outputDPI);
}

bool TRUXJobProcessor::beginWithContext(TRUXPrintContext* context)
{
    if (!context)
        return false;
    const platform::Size area = imageableArea(context->outputDPI());
    if (trux_job_processor_detail::isFlexiblePaper(*m_printInfo))
        (void)context->applyCustomPrintableArea(area);
    TRUXJobRef job = nullptr;
    if (truxJobCreate(&job, context->truxPrintContext()) != 0) {
        // The member is set only on success, so a handle left by a failed create has to be
        // destroyed here or nobody would own it.
        if (job)
            truxJobDestroy(job);
        return false;
    }
    m_jobHandle = job;
    m_printedPagesCount = 0;
    return true;
}

bool TRUXJobProcessor::beginPage(std::size_t pageIndex, TRUXPrintContext* context)
{
    if (!context || !m_jobHandle || pageIndex >= pageCount() || m_cancelled)
        return false;
    const platform::Size dpi = context->outputDPI();
    const platform::Size area = imageableArea(dpi);
    platform::AffineTransform turn;
    // An odd count of finished sides means this one is a back side. Blank sides are counted too,
    // so a page after a blank front is turned. The half turn plus the shift by the area maps (x,
    // y) to (width - x, height - y), which keeps the content inside the area.
    if (m_finishedPagesCount % 2 == 1 && context->duplexModeName() == "long-edge-binding"
        && !context->isLongEdgeDuplexAutorotationEnabled())
        turn = platform::AffineTransform::identity().translated(area.width, area.height).rotated(std::numbers::pi);
    m_rasterizer = std::make_unique<TRUXRasterizer>(m_document, dpi, area, std::uint32_t(pageIndex), turn);
    // Read for each page before its first row, because sendRow fits rows to this width.
    m_kitRowPixels = truxContextGetInputRowWidth(context->truxPrintContext());
    return true;
}

int32_t TRUXJobProcessor::sendRow(const std::uint8_t* rgb, std::size_t pixels)
{
    // The kit takes rows of exactly its own input width; a page a few dots
    // wider or narrower is cut, or padded with white on the right.
    if (!m_kitRowPixels || m_kitRowPixels == pixels)
        return truxJobSendRow(m_jobHandle, rgb, pixels * 3);
    m_fittedRow.resize(m_kitRowPixels * 3);
    // With a kit width of 2400 pixels, a row of 2402 loses its last two, and a row of 2398 copies
    // 7194 bytes and gets 6 white ones. The buffer is reused between rows, so the rest must be
    // filled each time.
    const std::size_t kept = std::min(pixels, m_kitRowPixels) * 3;
    std::memcpy(m_fittedRow.data(), rgb, kept);
    std::fill(m_fittedRow.begin() + std::ptrdiff_t(kept), m_fittedRow.end(), std::uint8_t(0xFF));
    return truxJobSendRow(m_jobHandle, m_fittedRow.data(), m_fittedRow.size());
}

bool TRUXJobProcessor::processPage(std::size_t pageIndex, TRUXPrintContext* context)
{
    if (!context || !m_jobHandle || pageIndex >= pageCount() || !m_rasterizer)
        return false;
    std::uint32_t rows = 0;
    int32_t lastResult = 0;
    const std::size_t width = std::size_t(m_rasterizer->imageableArea().width);
    // Checked before each band and again before each row, as cancel may come from another thread
    // at any moment.
    while (!m_cancelled) {
        TRUXRasterSlice* slice = m_rasterizer->nextRasterSlice();
        if (!slice)
            break;
        for (std::uint32_t row = 0; row < slice->height(); ++row) {
            if (m_cancelled)
                break;
            // Limiting the width to what the slice's row holds keeps the kit from reading beyond
            // it.
            lastResult = sendRow(slice->bytes() + std::size_t(row) * slice->bytesPerRow(), std::min<std::size_t>(width, slice->bytesPerRow() / 3));
            if (lastResult > 0)
                break; // a kit error: the next band tries again
            ++rows;
            // Reports after rows 1, 61, 121 and so on, so progress shows as soon as the page
            // starts. Refused rows are not counted.
            if (rows % kProgressRowInterval == 1)
                reportProgressForPage(pageIndex, rows, context);
        }
    }
    if (!m_cancelled)
        ++m_printedPagesCount;
    // The last row sent decides. A page cancelled before its first row sent none and answers true.
    return lastResult == 0;
}

bool TRUXJobProcessor::finishPage(std::size_t pageIndex, TRUXPrintContext* context)
{
    if (!context || !m_jobHandle || pageIndex >= pageCount())
        return false;
    const int32_t result = truxJobFinishPage(m_jobHandle);
    m_rasterizer.reset();
    // Counted even when the kit reports a failure, so the next page still knows which side it is
    // on.
    ++m_finishedPagesCount;
    return result == 0;
}

// Works without beginPage and a rasterizer, so it sets the printable area and reads the kit's row
// width itself.
bool TRUXJobProcessor::printEmptyPageForContext(TRUXPrintContext* context)
{
    if (!m_jobHandle || !context)
        return false;
    const platform::Size area = imageableArea(context->outputDPI());
    if (trux_job_processor_detail::isFlexiblePaper(*m_printInfo))
        (void)context->applyCustomPrintableArea(area);
    m_kitRowPixels = truxContextGetInputRowWidth(context->truxPrintContext());
    // A negative size is raised to zero first, since converting it to an unsigned type would not
    // give a usable count.
    const std::size_t width = std::size_t(std::max(0.0, area.width));
    std::vector<std::uint8_t> white(width * 4, 0xFF);
    const auto height = std::uint64_t(std::max(0.0, area.height));
    for (std::uint64_t row = 0; row < height; ++row) {
        // One white buffer serves every row. Sending stops at the first result that is not zero,
        // but the page is still finished below.
        if (sendRow(white.data(), width) != 0)
            break;
    }
    const int32_t result = truxJobFinishPage(m_jobHandle);
    // Counts as a side for the back side's turn, but not as a printed page, so progress ignores
    // it.
    ++m_finishedPagesCount;
    return result == 0;
}

// Having no kit job is not an error, so this may be called again or after a failed begin.
bool TRUXJobProcessor::finishWithContext(TRUXPrintContext* context)
{
    if (!context)
        return false;
    if (m_jobHandle) {
        m_rasterizer.reset();
        truxJobDestroy(m_jobHandle);
        m_jobHandle = nullptr;
    }
    return true;
}

std::optional<platform::Value> TRUXJobProcessor::progressStateForPage(std::size_t, std::uint32_t processedRows) const
{
    if (m_cancelled)
        return std::nullopt;
    // Between pages there is no rasterizer, and the fraction then counts whole pages only.
    const std::uint32_t height = m_rasterizer ? std::uint32_t(m_rasterizer->imageableArea().height) : 0;
    const std::uint32_t rows = std::min(processedRows, height);
    const unsigned long copies = m_printInfo->numberOfCopies();
    const unsigned long total = m_printInfo->selectedPageCount() * copies;
    const std::uint32_t printed = m_printedPagesCount;
    float fraction = 0;
    if (total > 0) {
        fraction = float(printed) / float(total);
        // One page is worth 1/total and its rows share that. With one of four pages printed and
        // half of the next sent, 0.25 + 0.125 gives 0.375, and the level is cut to 37.
        if (height > 0)
            fraction += float(rows) / (float(height) * float(total));
    }
    const auto level = static_cast<std::uint64_t>(100.0f * fraction);
    const std::string message = m_document->pageCount() * copies < 2
        ? platform::localized("cPrintingEllipsis")
        : NSString_MPExtension::stringWithPositionalArguments(
            platform::localized("cPrintingPage%1$dOf%2$DEllipsis"), { std::to_string(long(printed) + 1), std::to_string(long(total)) });
    return platform::Value::dictionary({ { "progressMessage", message }, { "progressLevel", level }, { "printedPagesCount", printed } });
}

void TRUXJobProcessor::reportProgressForPage(std::size_t pageIndex, std::uint32_t processedRows, TRUXPrintContext* context)
{
    if (!context)
        return;
    // There is no state once the job is cancelled, and then nothing is reported.
    if (auto state = progressStateForPage(pageIndex, processedRows))
        context->reportJobState(std::move(*state));
}
