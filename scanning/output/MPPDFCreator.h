#pragma once
// Writes scanned pages into a PDF file: one PDF page per readable page
// image, sized from the page's scan resolution (72·w/rx × 72·h/ry points,
// rounded) and turned by its rotation (quarter turns counter-clockwise; a
// quarter turn swaps width and height). Used on one thread at a time.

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

private:
    MPPDFCreator(PageList pages, std::string outputPath) : m_scanPages(std::move(pages)), m_outputPath(std::move(outputPath)) { }

    PageList m_scanPages;
    std::string m_outputPath;
};
