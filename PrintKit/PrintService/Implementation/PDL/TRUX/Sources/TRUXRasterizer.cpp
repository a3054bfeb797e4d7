/*
 * Produces a page as a run of RGB bands. For each band a new bitmap is made, the page is drawn
 * shifted up by the current offset, the document's processor changes the pixels, and the rows are
 * packed into one reused slice. The offset is the state that carries over between calls, and it
 * moves on only after a band has succeeded.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterizer.h"

#include <algorithm>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXImageEnhancer.h"

TRUXRasterizer::TRUXRasterizer(std::weak_ptr<GBDocument> document, platform::Size outputDPI, platform::Size imageableArea,
    std::uint32_t pageIndex, const platform::AffineTransform& extraContentTransform)
    : m_document(std::move(document))
    , m_outputDPI(outputDPI)
    , m_imageableArea(imageableArea)
    , m_pageIndex(pageIndex)
    , m_extraContentTransform(extraContentTransform)
{
}

unsigned TRUXRasterizer::bandHeight() const
{
    // The document is held weakly, so it may be gone; that, a document of another kind, or a
    // missing bander gives 0.
    auto document = m_document.lock();
    auto* raster = dynamic_cast<TRUXDocument*>(document.get());
    auto* bander = raster ? raster->rasterBander() : nullptr;
    return bander ? bander->bandHeight() : 0;
}

TRUXBitmapContext* TRUXRasterizer::bitmapContext()
{
    if (!m_bitmapContext)
        m_bitmapContext = TRUXBitmapContext::bitmapContextWithSize({ m_imageableArea.width, double(bandHeight()) });
    return m_bitmapContext.get();
}

TRUXRasterSlice* TRUXRasterizer::cachedRGBSlice()
{
    if (!m_cachedRGBSlice) {
        auto* bitmap = bitmapContext();
        if (!bitmap)
            return nullptr;
        const auto size = bitmap->size();
        // Sized from the first bitmap and kept for the page: 16 pixels by 128 rows gives 48 bytes
        // a row.
        m_cachedRGBSlice = std::make_unique<TRUXRasterSlice>(std::uint32_t(size.height), std::uint32_t(size.width) * 3);
    }
    return m_cachedRGBSlice.get();
}

std::uint32_t TRUXRasterizer::rowsLeftToRender() const
{
    // The offset grows by whole bands and can pass the page end: after three bands of 128 on a
    // 300-row page it is 384. Subtracting then would give a negative number.
    if (double(m_currentRenderingOffset) > m_imageableArea.height)
        return 0;
    // A fraction of a row is dropped: 300.5 - 256 leaves 44 rows.
    return static_cast<std::uint32_t>(m_imageableArea.height - double(m_currentRenderingOffset));
}

void TRUXRasterizer::renderDataWithOffset(std::uint32_t offset)
{
    auto* bitmap = bitmapContext();
    auto* context = bitmap ? bitmap->graphicsContext() : nullptr;
    auto document = m_document.lock();
    if (!context)
        return;
    const auto band = bitmap->size();
    context->save();
    context->setFillColor(platform::Color { 1, 1, 1, 1 });
    // Filled before any transform is set, so the white covers the whole band wherever the content
    // lands.
    context->fillRect(platform::Rect { { 0, 0 }, band });
    // Our drawing space has its origin at the top left, so page row
    // `offset` comes to the band's top row by moving the page up.
    context->translate(0, -double(offset));
    if (!m_extraContentTransform.isIdentity())
        context->concat(m_extraContentTransform);
    // The transform set last acts on the content first: points are scaled to printer pixels, then
    // the extra transform applies, then the shift to this band.
    context->scale(m_outputDPI.width / 72.0, m_outputDPI.height / 72.0);
    if (auto* renderer = document ? document->contentRenderer() : nullptr)
        renderer->renderPage(m_pageIndex, *context);
    context->restore();
}

TRUXRasterSlice* TRUXRasterizer::nextRasterSlice()
{
    // Dropping the old bitmap makes bitmapContext() create a new one, so nothing from the previous
    // band remains.
    m_bitmapContext.reset();
    const std::uint32_t left = rowsLeftToRender();
    if (!left)
        return nullptr;
    renderDataWithOffset(m_currentRenderingOffset);
    auto* bitmap = bitmapContext();
    if (!bitmap)
        return nullptr;
    auto document = m_document.lock();
    auto* raster = dynamic_cast<TRUXDocument*>(document.get());
    // Must run before the packing below, which copies the pixels into the slice.
    if (auto* processor = raster ? raster->rasterProcessor() : nullptr)
        processor->processData(*bitmap);
    const auto band = bitmap->size();
    const std::uint32_t rows = std::min<std::uint32_t>(left, std::uint32_t(band.height));
    auto pixels = bitmap->dataForRect(platform::Rect { { 0, 0 }, { band.width, double(rows) } });
    auto* slice = cachedRGBSlice();
    if (!pixels.bytes || !slice)
        return nullptr;
    slice->setEffectiveHeight(rows);
    slice->adoptXRGBData(pixels.bytes);
    // Advances by the full band even when fewer rows were used, which brings rowsLeftToRender() to
    // 0 after a short last band.
    m_currentRenderingOffset += std::uint32_t(band.height);
    return slice;
}
