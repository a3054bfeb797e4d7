#pragma once
// Renders one page of a raster document band by band: each band is drawn
// into a fresh, white-filled band bitmap, handed to the document's band
// processor, and packed into the one RGB slice the rasterizer keeps. Only
// one band of the page is in memory at a time.
// Lives on the job's rendering thread, for one page.

#include <cstdint>
#include <memory>

#include "PrintKit/PrintService/Documents/GBDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXBitmapContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterSlice.h"

class TRUXRasterizer {
public:
    // `document` must also be a TRUXDocument. `extraContentTransform` works
    // in printer pixels of the imageable area, before the page content.
    TRUXRasterizer(std::weak_ptr<GBDocument> document, platform::Size outputDPI, platform::Size imageableArea,
        std::uint32_t pageIndex, const platform::AffineTransform& extraContentTransform);

    // The next band, or null when the page is done (or a band bitmap could
    // not be made). The same slice every time; valid until the next call.
    [[nodiscard]] TRUXRasterSlice* nextRasterSlice();

    // Made on demand: imageable width × the document's band height.
    [[nodiscard]] TRUXBitmapContext* bitmapContext();
    [[nodiscard]] TRUXRasterSlice* cachedRGBSlice();
    [[nodiscard]] std::uint32_t rowsLeftToRender() const;

    platform::Size outputDPI() const { return m_outputDPI; }
    platform::Size imageableArea() const { return m_imageableArea; }
    std::uint32_t pageIndex() const { return m_pageIndex; }
    std::uint32_t currentRenderingOffset() const { return m_currentRenderingOffset; }
    const platform::AffineTransform& extraContentTransform() const { return m_extraContentTransform; }

private:
    unsigned bandHeight() const;
    void renderDataWithOffset(std::uint32_t offset);

    std::weak_ptr<GBDocument> m_document;
    platform::Size m_outputDPI;
    platform::Size m_imageableArea;
    std::uint32_t m_pageIndex;
    std::unique_ptr<TRUXRasterSlice> m_cachedRGBSlice;
    std::uint32_t m_currentRenderingOffset { 0 };
    platform::AffineTransform m_extraContentTransform;
    std::unique_ptr<TRUXBitmapContext> m_bitmapContext;
};
