/*
 * Writes the scanned pages into a PDF in one of three ways. The resolution-based way sizes each
 * page from its pixels and dots per inch: pageSize gives the unturned size, transformForRotation
 * turns it, mediaBox takes the page box from the turned rectangle, and imageRect says where the
 * picture goes. The two paper-based ways use neither resolution nor rotation; they take pixels as
 * points and only shrink what is too large. The first two open and close their own document at the
 * output path, while the third adds a page to a document that its caller opened and closes.
 */
#include "scanning/output/MPPDFCreator.h"

#include <cmath>

#include "platform/foundation/FileManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"

std::unique_ptr<MPPDFCreator> MPPDFCreator::initWithScanPages(PageList pages, const std::string& outputPath)
{
    if (outputPath.empty() || pages.empty())
        return nullptr;
    return std::unique_ptr<MPPDFCreator>(new MPPDFCreator(std::move(pages), outputPath));
}

platform::Size MPPDFCreator::pageSize(platform::Size pixels, platform::Size resolution, int rotation)
{
    // A point is 1/72 inch, so 2550 pixels at 300 dpi give 72 · 2550 / 300 = 612. Both sides of
    // the resolution must be non-zero; createPDFWithImagesResolution checks this before it calls.
    double width = std::round(72.0 * pixels.width / resolution.width);
    double height = std::round(72.0 * pixels.height / resolution.height);
    if (rotation == 1 || rotation == -1)
        std::swap(width, height);
    return { width, height };
}

platform::AffineTransform MPPDFCreator::transformForRotation(int rotation, platform::Size size)
{
    // Exact quarter turns: cos and sin of multiples of π/2 without rounding.
    double cosine = 1, sine = 0;
    platform::Point shift;
    // The shift is applied before the turn. With size 600 × 800 and rotation 1, the corner (0, 0)
    // moves to (0, -800) and then turns to (800, 0), so the turned page covers 0…800 by 0…600.
    switch (rotation) {
    case -1: cosine = 0, sine = -1, shift = { -size.width, 0 }; break;
    case 1: cosine = 0, sine = 1, shift = { 0, -size.height }; break;
    case 2: cosine = -1, sine = 0, shift = { -size.width, -size.height }; break;
    default: break;
    }
    platform::AffineTransform turn { cosine, sine, -sine, cosine, 0, 0 };
    return platform::AffineTransform::translation(shift.x, shift.y).concat(turn);
}

platform::Rect MPPDFCreator::mediaBox(const platform::Rect& pageRect, const platform::AffineTransform& transform)
{
    platform::Rect mapped = transform.apply(pageRect);
    // The tolerance absorbs floating-point noise: a right edge at 600.00005 stays 600, while 600.3
    // becomes 601.
    double minX = std::floor(mapped.minX() + 0.0001), minY = std::floor(mapped.minY() + 0.0001);
    double maxX = std::ceil(mapped.maxX() - 0.0001), maxY = std::ceil(mapped.maxY() - 0.0001);
    return { minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY) };
}

platform::Rect MPPDFCreator::imageRect(platform::Size pixels, platform::Size resolution)
{
    // Rounds up where pageSize rounds to the nearest point, so the picture is never smaller than
    // its unturned page: 1001 pixels at 300 dpi are 240.24 points, drawn 241 wide on a page of
    // 240.
    return { 0, 0, std::ceil(72.0 * pixels.width / resolution.width), std::ceil(72.0 * pixels.height / resolution.height) };
}

bool MPPDFCreator::createPDFWithImagesResolution(platform::Size resolution)
{
    if (m_scanPages.empty())
        return false;
    // Opened only once a page is known to be readable, so a run without such a page never opens
    // the output path.
    std::unique_ptr<platform::PDFDocument> document;
    for (const auto& page : m_scanPages) {
        if (!page)
            continue;
        platform::Size own = page->scanResolution();
        // The page's own resolution counts only when both sides are usable; otherwise both come
        // from the argument, never one from each.
        platform::Size dpi = own.width > 0.0001 && own.height > 0.0001 ? own : resolution;
        if (!(dpi.width > 0.0001 && dpi.height > 0.0001))
            continue;
        // A JPEG page is embedded as it is, read no further than its header;
        // another picture is decoded.
        auto bytes = platform::FileManager::contentsOfFile(page->pathToScannedData());
        std::optional<platform::Size> jpegPixels = bytes ? platform::Image::JPEGPixelSize(*bytes) : std::nullopt;
        auto image = jpegPixels || !bytes ? nullptr : platform::Image::fromData(*bytes);
        if (!jpegPixels && !image)
            continue;
        if (!document) {
            document = std::make_unique<platform::PDFDocument>(m_outputPath);
            if (!document->ok()) {
                // A document that failed to open is dropped, so the next readable page tries again
                // and a null document at the end means nothing was written.
                document.reset();
                continue;
            }
        }
        platform::Size pixels = jpegPixels ? *jpegPixels : image->size(); // upright, at scale 1: pixels
        // Rotation 0 on purpose: the transform does the turning, and swapping the sides here as
        // well would turn the page twice.
        platform::Size unturned = pageSize(pixels, dpi, 0);
        platform::AffineTransform transform = transformForRotation(page->rotation(), unturned);
        platform::Rect box = mediaBox({ 0, 0, unturned.width, unturned.height }, transform);
        platform::Rect drawn = imageRect(pixels, dpi);
        auto& context = document->beginPage(box.size);
        context.save();
        // PDF user space: the media box's origin at the bottom left, y up.
        context.translate(0, box.height());
        context.scale(1, -1);
        context.translate(-box.x(), -box.y());
        context.concat(transform);
        // An image is drawn upright in a space whose y goes up.
        context.translate(0, drawn.height());
        // A point passes through these steps from the last to the first. Without rotation the two
        // flips cancel except for rounding: with a picture 241 high on a page of 240, the top edge
        // goes from 0 to 241 and then to 240 - 241 = -1, so the spare point falls off the top.
        context.scale(1, -1);
        if (jpegPixels)
            (void)context.drawJPEGData(*bytes, drawn); // the header was read above
        else
            context.drawImage(image, drawn);
        context.restore();
        document->endPage();
    }
    if (!document)
        return false;
    document->close();
    return document->ok();
}

bool MPPDFCreator::createPDFWithPaperSize(platform::Size paperSize)
{
    platform::PDFDocument document(m_outputPath);
    if (!document.ok())
        return false;
    for (const auto& page : m_scanPages) {
        auto image = page ? platform::Image::fromFile(page->pathToScannedData()) : nullptr;
        if (!image)
            return false;
        double width = image->pixelWidth();
        double height = image->pixelHeight();
        // The larger ratio decides, which keeps the proportions: 2550 × 3300 pixels on 612 × 792
        // points give about 4.17 and fill the page. A smaller picture keeps its size.
        double factor = std::max(width / paperSize.width, height / paperSize.height);
        if (factor > 1) {
            width /= factor;
            height /= factor;
        }
        auto& context = document.beginPage(paperSize);
        context.drawImage(image, platform::Rect(0, 0, width, height));
        document.endPage();
    }
    document.close();
    return document.ok();
}

bool MPPDFCreator::createPDFPageWithSize(platform::Size size, platform::PDFDocument* document)
{
    if (!document)
        return false;
    auto& context = document->beginPage(size);
    double y = 0;
    bool ok = true;
    for (const auto& page : m_scanPages) {
        auto image = page ? platform::Image::fromFile(page->pathToScannedData()) : nullptr;
        if (!image) {
            ok = false;
            // Leaves the loop instead of returning, so that endPage still closes the page begun in
            // the caller's document.
            break;
        }
        double width = image->pixelWidth();
        double height = image->pixelHeight();
        double factor = std::max(width / size.width, height / size.height);
        if (factor > 1) {
            width /= factor;
            height /= factor;
        }
        context.drawImage(image, platform::Rect(0, y, width, height));
        // For a 600 × 800 page, a 1200 × 400 picture is halved to 600 × 200 at y = 0, and the next
        // one starts at y = 200.
        y += height;
    }
    document->endPage();
    return ok;
}
