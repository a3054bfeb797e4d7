/*
 * Draws the scaled bitmap on the thread that runs main(), then passes it to the delegate on the
 * main thread. Cancellation is checked around each costly step and once more on the main thread,
 * so an operation cancelled while waiting its turn there delivers nothing.
 */
#include "capture/GBImageScalingOperation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"

GBImageScalingOperation::GBImageScalingOperation(platform::ImageRef image, float scaleFactor)
    : m_image(std::move(image))
    , m_scaleFactor(scaleFactor)
{
    setName(kName);
}

std::shared_ptr<GBImageScalingOperation> GBImageScalingOperation::operationWithImage(platform::ImageRef image, float scaleFactor)
{
    return std::make_shared<GBImageScalingOperation>(std::move(image), scaleFactor);
}

platform::Size GBImageScalingOperation::expectedImageSize() const
{
    if (!m_image)
        return {};
    const auto size = m_image->size();
    return { size.width * m_scaleFactor, size.height * m_scaleFactor };
}

platform::ImageRef GBImageScalingOperation::newScaledImage() const
{
    if (!m_image || isCancelled())
        return nullptr;
    const auto size = expectedImageSize();
    // Negative sides become 0 first, as converting a negative double to unsigned is undefined. A
    // side that truncates to 0 gives no bitmap.
    const double width = static_cast<unsigned>(size.width > 0 ? size.width : 0);
    const double height = static_cast<unsigned>(size.height > 0 ? size.height : 0);
    if (width < 1 || height < 1)
        return nullptr;
    auto bitmap = platform::ImageRenderer::create({ width, height });
    if (!bitmap || isCancelled())
        return nullptr;
    // The picture as seen (its orientation applied, mirrored ones too) at
    // the factor; a fraction of a pixel beyond the bitmap is cut.
    bitmap->context().drawImage(m_image, { 0, 0, size.width, size.height });
    return bitmap->takeImage();
}

void GBImageScalingOperation::main()
{
    // With no delegate left, the drawing is skipped too.
    if (isCancelled() || !m_delegate.lock())
        return;
    auto scaled = newScaledImage();
    // newScaledImage() also returns null on cancellation; without this check the unscaled input
    // would be chosen as the result.
    if (isCancelled())
        return;
    // Without a bitmap the delegate gets the unscaled input.
    const platform::ImageRef result = scaled ? scaled : m_image;
    // Keeps the operation alive in the block and is what the delegate receives; it needs an
    // operation owned by a shared_ptr, as operationWithImage() makes it.
    auto self = std::static_pointer_cast<GBImageScalingOperation>(shared_from_this());
    platform::RunLoop::main()->performAndWait([self, result] {
        if (self->isCancelled())
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->imagePrepareCompleted(result, self);
    });
}
