#pragma once
// A PDF file printed through the raster kit: bands of 128 rows, no band
// processor, and each page placed inside the printable area for the
// printer's resolution, the print orientation and two-sided printing.
// Made on the main thread, then read by the job's rendering thread only.

#include <memory>
#include <optional>

#include "PrintKit/PrintService/Documents/GBPDFDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXDocument.h"

class TRUXPDFDocument : public GBPDFDocument, public TRUXDocument, public TRUXRasterBanding {
    PLATFORM_CLASS(TRUXPDFDocument, GBPDFDocument)
public:
    TRUXPDFDocument() = default;
    // Null without a URL or print settings.
    [[nodiscard]] static std::shared_ptr<TRUXPDFDocument> documentWithURL(
        const std::optional<platform::URL>& documentURL, std::shared_ptr<GBPrintInfo> printInfo);

    TRUXRasterBanding* rasterBander() override { return this; }
    TRUXImageEnhancer* rasterProcessor() override { return nullptr; }
    unsigned bandHeight() const override { return kBandHeight; }

    // The size in points of the rectangle the page's content occupies, and
    // that rectangle's offset inside the printable area. `rotated` turns
    // both for a landscape print (it matters on flexible paper only).
    void imageableArea(platform::Size* area, platform::Size* offset, const platform::PDFPage& page, bool rotated) const;
    // In printer pixels: on flexible paper from the first selected page,
    // else the paper's page rectangle.
    [[nodiscard]] platform::Size imageableAreaWithOutputDPI(platform::Size dpi) const;
    // Page space (upright, y down) onto the imageable area, in points.
    platform::AffineTransform renderingTransformForPage(const platform::PDFPage& page) const override;
};
