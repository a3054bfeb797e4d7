#pragma once
// Writes scanned pages into a PDF file: one PDF page per readable page
// image, sized from the page's scan resolution (72·w/rx × 72·h/ry points,
// rounded) and turned by its rotation (quarter turns counter-clockwise; a
// quarter turn swaps width and height). A JPEG page is embedded with its
// own bytes, not encoded again. Used on one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {
class GraphicsContext;
class PDFDocument;
} // namespace platform
class MPScanPage;

class MPPDFCreator {
public:
    using PageList = std::vector<std::shared_ptr<MPScanPage>>;

    // Null for an empty path or no pages.
    static std::unique_ptr<MPPDFCreator> initWithScanPages(PageList pages, const std::string& outputPath);

    const std::string& outputPath() const { return m_outputPath; }
    const PageList& scanPages() const { return m_scanPages; }

    // `resolution` stands in for pages without one. Unreadable pages are
    // left out; false when no page could be written. A resolution with a
    // zero or negative side (the page's and the fallback) leaves the page
    // out too: it has no size.
    [[nodiscard]] bool createPDFWithImagesResolution(platform::Size resolution);
    // One page per image, each at the top left of a page of `paperSize`
    // points, scaled down to fit; false on the first unreadable image.
    [[nodiscard]] bool createPDFWithPaperSize(platform::Size paperSize);
    // A page of `size` into an open document with every image below the
    // previous one, each scaled down to fit the page; false on the first
    // unreadable image.
    [[nodiscard]] bool createPDFPageWithSize(platform::Size size, platform::PDFDocument* document);

    // The page box in points of an image of `pixels` at `resolution`,
    // turned by `rotation`.
    static platform::Size pageSize(platform::Size pixels, platform::Size resolution, int rotation);

    // In PDF user space (origin bottom left, y up): a turn by rotation·90°
    // counter-clockwise after a translation that brings the turned
    // rectangle (0, 0, size) back to the origin: (-w, 0) for -1, (0, -h)
    // for 1, (-w, -h) for 2, none for anything else.
    static platform::AffineTransform transformForRotation(int rotation, platform::Size size);
    // The media box of a page rectangle turned by `transform`: its image
    // shrunk by 0.0001 on every side and rounded outward to whole points.
    static platform::Rect mediaBox(const platform::Rect& pageRect, const platform::AffineTransform& transform);
    // Where an image of `pixels` is drawn at `resolution`: (0, 0) and its
    // size in points, rounded outward to whole points.
    static platform::Rect imageRect(platform::Size pixels, platform::Size resolution);

private:
    MPPDFCreator(PageList pages, std::string outputPath) : m_scanPages(std::move(pages)), m_outputPath(std::move(outputPath)) { }

    PageList m_scanPages;
    std::string m_outputPath;
};
