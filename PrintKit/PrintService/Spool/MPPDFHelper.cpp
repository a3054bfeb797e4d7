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
    auto renderer = platform::ImageRenderer::create({ size.width * scaleFactor, size.height * scaleFactor }, 1, true);
    if (!renderer)
        return nullptr;
    platform::GraphicsContext& context = renderer->context();
    context.setFillColor(platform::Color(1, 1, 1, 1));
    context.fillRect({ 0, 0, size.width * scaleFactor, size.height * scaleFactor });
    context.save();
    context.scale(scaleFactor, scaleFactor);
    // The context is already y-down, as the page is displayed: the page's
    // drawing transform (its media box, turned, into {0, 0, size}) is the
    // whole mapping.
    page->draw(context, platform::PDFBox::Media);
    context.restore();
    return renderer->takeImage();
}
