/*
 * Draws one image on a page, either once through the settings' transform or twice, in two halves
 * with a divider between them. renderPage() sets the clip first and then chooses by composition
 * mode. contentRect() is in page points and supplies both the clip and the two halves, while
 * imageRect() is in image pixels and is used for the single drawing. Sizes and rectangles are
 * worked out afresh on each call from the image and the print settings.
 */
#include "PrintKit/PrintService/Documents/GBImageDocument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

PLATFORM_DEFINE_CLASS(GBImageDocument);

std::shared_ptr<GBImageDocument> GBImageDocument::documentWithImage(std::shared_ptr<platform::Image> image,
    std::shared_ptr<GBPrintInfo> printInfo)
{
    if (!image || !printInfo)
        return nullptr;
    auto document = std::make_shared<GBImageDocument>();
    document->m_printInfo = std::move(printInfo);
    document->m_image = std::move(image);
    return document;
}

platform::Size GBImageDocument::pixelSize() const
{
    if (!m_image)
        return {};
    platform::Size points = m_image->size();
    // Rounded because points times scale may miss a whole pixel: 33.3 points at scale 3 is 99.9
    // and becomes 100.
    return { std::round(points.width * m_image->scale()), std::round(points.height * m_image->scale()) };
}

int GBImageDocument::compositionMode() const
{
    auto composition = m_printInfo ? m_printInfo->contentComposition() : nullptr;
    // Missing settings or a missing composition count as mode 0, the single image.
    return composition ? composition->compositionMode() : 0;
}

platform::Rect GBImageDocument::imageRect() const
{
    platform::Size size = pixelSize();
    if (compositionMode() == 1) {
        // The shorter side is the one doubled, so tall images go side by side; wide and square
        // ones are stacked.
        if (size.width < size.height)
            return { 0, 0, 2 * size.width + kCompositionDividerWidth, size.height };
        return { 0, 0, size.width, 2 * size.height + kCompositionDividerWidth };
    }
    return { 0, 0, size.width, size.height };
}

platform::AffineTransform GBImageDocument::renderingTransform() const
{
    return m_printInfo ? m_printInfo->transform() : platform::AffineTransform();
}

platform::Rect GBImageDocument::contentRect() const
{
    platform::Rect page = m_printInfo ? m_printInfo->pageRect() : platform::Rect();
    auto composition = m_printInfo ? m_printInfo->contentComposition() : nullptr;
    platform::Size content = composition ? composition->contentSize() : platform::Size();
    // Half the leftover space goes on each side. Without a composition the result is an empty
    // rectangle at the page's centre.
    return { (page.width() - content.width) * 0.5, (page.height() - content.height) * 0.5, content.width, content.height };
}

void GBImageDocument::renderPage(std::size_t, platform::GraphicsContext& context)
{
    // Set before drawing and outside the drawing methods' own save and restore, so one clip holds
    // for both copies. The page index is unused: each index draws the same picture.
    clipContentInContext(context);
    if (compositionMode() == 1)
        drawTwoImagesCompositionInContext(context);
    else
        drawSingleImageInContext(context);
}

void GBImageDocument::clipContentInContext(platform::GraphicsContext& context) const
{
    auto composition = m_printInfo ? m_printInfo->contentComposition() : nullptr;
    if (composition && composition->isContentSizeSpecified() && !composition->isCustomContentSize())
        context.clipToRect(contentRect());
}

void GBImageDocument::drawSingleImageInContext(platform::GraphicsContext& context) const
{
    context.save();
    // imageRect() starts at the origin in image pixels, so this transform alone scales and places
    // the image on the page.
    context.concat(renderingTransform());
    context.drawImage(m_image, imageRect());
    context.restore();
}

void GBImageDocument::drawTwoImagesCompositionInContext(platform::GraphicsContext& context) const
{
    platform::Rect content = contentRect();
    // Each half gives up half the divider: a content height of 301 gives 150.5 - 0.5 = 150.
    double half = content.height() * 0.5 - kCompositionDividerWidth * 0.5;
    platform::Rect first { content.x(), content.y(), content.width(), half };
    platform::Rect second { content.x(), first.maxY() + kCompositionDividerWidth, content.width(), half };
    drawImageInContext(context, first);
    drawImageInContext(context, second);
}

void GBImageDocument::drawImageInContext(platform::GraphicsContext& context, const platform::Rect& rect) const
{
    platform::Size image = pixelSize();
    // Also keeps the divisions for the scale below from dividing by zero.
    if (image.isEmpty() || rect.isEmpty())
        return;
    double w = rect.width(), h = rect.height();
    context.save();
    context.clipToRect(rect);
    // Turned just when one is tall and the other wide; a square image or rectangle is never
    // turned.
    bool rotate = (image.width < image.height && w > h) || (image.width > image.height && w < h);
    double extentWidth = rotate ? image.height : image.width;
    double extentHeight = rotate ? image.width : image.height;
    // The larger ratio covers the whole rectangle and the clip crops the rest. A 40 x 80 image
    // turned into 400 x 150 has extents 80 x 40, so the scale is max(5, 3.75) = 5, the drawn size
    // 400 x 200 and dy -25.
    double scale = std::max(w / extentWidth, h / extentHeight);
    double drawnWidth = extentWidth * scale, drawnHeight = extentHeight * scale;
    double dx = -(drawnWidth - w) * 0.5, dy = -(drawnHeight - h) * 0.5;
    context.translate(rect.x(), rect.y());
    if (!rotate) {
        context.drawImage(m_image, { dx, dy, drawnWidth, drawnHeight });
    } else {
        // From the bottom left corner, the quarter turn makes image x run up the page and image y
        // run right. That is why offsets and sizes are swapped in the drawing call; in the example
        // it gets { -25, 0, 200, 400 }.
        context.translate(0, h);
        context.rotate(static_cast<float>(-std::numbers::pi / 2)); // -1.5707964 as a 32-bit float
        context.drawImage(m_image, { dy, dx, drawnHeight, drawnWidth });
    }
    context.restore();
}
