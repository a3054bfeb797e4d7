#include "scanning/output/MPPDFCreator.h"

#include <cmath>
#include <numbers>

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
    double width = std::round(72.0 * pixels.width / resolution.width);
    double height = std::round(72.0 * pixels.height / resolution.height);
    if (rotation == 1 || rotation == -1)
        std::swap(width, height);
    return { width, height };
}

bool MPPDFCreator::createPDFWithImagesResolution(platform::Size resolution)
{
    if (m_scanPages.empty())
        return false;
    std::unique_ptr<platform::PDFDocument> document;
    for (const auto& page : m_scanPages) {
        if (!page)
            continue;
        platform::Size own = page->scanResolution();
        platform::Size dpi = own.width > 0.0001 && own.height > 0.0001 ? own : resolution;
        if (!(dpi.width > 0.0001 && dpi.height > 0.0001))
            continue;
        auto image = platform::Image::fromFile(page->pathToScannedData());
        if (!image)
            continue;
        if (!document) {
            document = std::make_unique<platform::PDFDocument>(m_outputPath);
            if (!document->ok()) {
                document.reset();
                continue;
            }
        }
        platform::Size pixels { double(image->pixelWidth()), double(image->pixelHeight()) };
        platform::Size box = pageSize(pixels, dpi, page->rotation());
        platform::Size drawn = pageSize(pixels, dpi, 0);
        auto& context = document->beginPage(box);
        context.save();
        // Turn about the page's centre: counter-clockwise as seen.
        context.translate(box.width / 2, box.height / 2);
        context.rotate(-page->rotation() * std::numbers::pi / 2);
        context.drawImage(image, platform::Rect(-drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height));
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
        y += height;
    }
    document->endPage();
    return ok;
}
