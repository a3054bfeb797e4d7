/*
 * Puts the same picture twice on one sheet. The constructor fixes the sheet's size from the
 * image's shape; main() then draws both halves into a bitmap off the main thread and delivers it
 * there. The halves are computed with y upwards and turned over just before drawing, so
 * halvesFor() and composedImage() have to agree on that convention.
 */
#include "capture/GBTwoImagesCompositionOperation.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

GBTwoImagesCompositionOperation::GBTwoImagesCompositionOperation(
    platform::ImageRef image, platform::Size compositionSize, platform::Size fitInSize)
    : m_image(std::move(image))
{
    setName(kName);
    // Reads m_image, since the parameter has already been moved from. Without an image the empty
    // size counts as not portrait.
    m_destinationCompositionSize = destinationSizeFor(m_image ? m_image->size() : platform::Size {}, compositionSize, fitInSize);
}

std::shared_ptr<GBTwoImagesCompositionOperation> GBTwoImagesCompositionOperation::compositionWithImage(
    platform::ImageRef image, platform::Size compositionSize, platform::Size fitInSize)
{
    return std::make_shared<GBTwoImagesCompositionOperation>(std::move(image), compositionSize, fitInSize);
}

platform::Size GBTwoImagesCompositionOperation::destinationSizeFor(
    platform::Size imageSize, platform::Size compositionSize, platform::Size fitInSize)
{
    // Both sizes are reduced to a long and a short side, so it does not matter which way round the
    // caller gives them.
    const double longSide = std::max(compositionSize.width, compositionSize.height);
    const double shortSide = std::min(compositionSize.width, compositionSize.height);
    const double fitLong = std::max(fitInSize.width, fitInSize.height);
    const double fitShort = std::min(fitInSize.width, fitInSize.height);
    if (longSide <= 0 || shortSide <= 0)
        return {};
    // The larger ratio makes the sheet cover the fit size both ways: 100 x 200 into 300 x 100
    // gives max(300 / 200, 100 / 100) = 1.5.
    const double scale = std::max(fitLong / longSide, fitShort / shortSide);
    if (imageSize.width < imageSize.height) // portrait pages: a landscape sheet
        return { longSide * scale, shortSide * scale };
    return { shortSide * scale, longSide * scale };
}

std::array<platform::Rect, 2> GBTwoImagesCompositionOperation::halvesFor(platform::Size d)
{
    if (d.width > d.height)
        return { platform::Rect { -0.5, 0, d.width / 2, d.height }, platform::Rect { d.width / 2 + 0.5, 0, d.width / 2, d.height } };
    return { platform::Rect { 0, -1, d.width, d.height / 2 }, platform::Rect { 0, d.height / 2 + 0.5, d.width, d.height / 2 } };
}

void GBTwoImagesCompositionOperation::drawImageInContext(platform::GraphicsContext& context, const platform::Rect& rect) const
{
    const auto seen = m_image->size();
    if (seen.width <= 0 || seen.height <= 0)
        return;
    // The clip must not outlast this half, or the second copy would be cut to the first one's
    // area.
    context.save();
    context.clipToRect(rect);
    // The larger ratio fills the half and lets the other direction overflow: 40 x 80 in 150 x 150
    // takes 3.75, becoming 150 x 300 with 75 cut off at the top and bottom.
    const double scale = std::max(rect.width() / seen.width, rect.height() / seen.height);
    const double sw = seen.width * scale, sh = seen.height * scale;
    // Centred; drawImage applies the orientation (mirrored ones included).
    context.drawImage(m_image, { rect.x() - (sw - rect.width()) / 2, rect.y() - (sh - rect.height()) / 2, sw, sh });
    context.restore();
}

platform::ImageRef GBTwoImagesCompositionOperation::composedImage() const
{
    if (!m_image)
        return nullptr;
    // Whole pixels for the bitmap, while the halves below are still computed from the size with
    // its fraction.
    const double width = static_cast<unsigned>(std::max(0.0, m_destinationCompositionSize.width));
    const double height = static_cast<unsigned>(std::max(0.0, m_destinationCompositionSize.height));
    if (width < 1 || height < 1)
        return nullptr;
    auto bitmap = platform::ImageRenderer::create({ width, height });
    if (!bitmap)
        return nullptr;
    // On a 150 x 300 sheet the first half, at y -1 and 150 high, lands at 300 + 1 - 150 = 151 and
    // so is the lower one; the second lands at -0.5.
    for (const auto& half : halvesFor(m_destinationCompositionSize)) {
        // The halves are given with y upwards; this context's y points down.
        const platform::Rect flipped { half.x(), height - half.y() - half.height(), half.width(), half.height() };
        drawImageInContext(bitmap->context(), flipped);
    }
    return bitmap->takeImage();
}

void GBTwoImagesCompositionOperation::main()
{
    if (isCancelled())
        return;
    auto composed = composedImage();
    if (isCancelled())
        return;
    // Holds the operation until the block has run and gives the delegate a shared pointer to it.
    auto self = std::static_pointer_cast<GBTwoImagesCompositionOperation>(shared_from_this());
    // Delivered even without an image, so the manager's queue goes on.
    platform::RunLoop::main()->performAndWait([self, composed] {
        // It may have been cancelled while the block waited for the main thread.
        if (self->isCancelled())
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->imagePrepareCompleted(composed, self);
    });
}
