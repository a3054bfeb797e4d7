#include "PrintKit/PrintService/Spool/MPPDFHelper.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

platform::Size MPPDFHelper::pageSizeWithPDFPage(const platform::PDFPage& page)
{
    platform::Rect media = page.mediaBox();
    platform::Size size = media.size;
    if (page.rotation() != 0) {
        double theta = page.rotation() * std::numbers::pi / 180;
        // The vector (w, h) turned by -theta.
        size = platform::AffineTransform::rotation(-theta).apply(size);
    }
    // Rounded to whole micro-points: a quarter turn's sine and cosine leave
    // crumbs that would otherwise show in bitmap sizes.
    auto clean = [](double v) { return std::round(std::fabs(v) * 1e6) / 1e6; };
    return { clean(size.width), clean(size.height) };
}

std::shared_ptr<platform::Image> MPPDFHelper::imageWithPDFPage(const platform::PDFPage* page, float scaleFactor)
{
    if (!page)
        return nullptr;
    platform::Size size = pageSizeWithPDFPage(*page);
    // Whole pixels: a single-precision scale leaves crumbs (640.00001 for
    // 640) that would otherwise add a row or column the page never covers.
    auto pixels = [](double length) {
        double whole = std::round(length);
        return std::fabs(length - whole) < 1e-3 ? whole : std::ceil(length);
    };
    const platform::Size bitmap { pixels(size.width * scaleFactor), pixels(size.height * scaleFactor) };
    if (!(bitmap.width >= 1 && bitmap.height >= 1 && bitmap.width <= kMaximumBitmapSide && bitmap.height <= kMaximumBitmapSide))
        return nullptr;
    auto renderer = platform::ImageRenderer::create(bitmap, 1, true);
    if (!renderer)
        return nullptr;
    platform::GraphicsContext& context = renderer->context();
    context.setFillColor(platform::Color(1, 1, 1, 1));
    context.fillRect({ { 0, 0 }, bitmap });
    context.save();
    context.scale(scaleFactor, scaleFactor);
    // The context is already y-down, as the page is displayed: the page's
    // drawing transform (its media box, turned, into {0, 0, size}) is the
    // whole mapping.
    page->draw(context, platform::PDFBox::Media);
    context.restore();
    return renderer->takeImage();
}
