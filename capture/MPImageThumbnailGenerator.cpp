/*
 * Turns an image file into a square thumbnail by a coordinated read, decoding, a memory check and
 * one drawing; a null image stands for failure and cancellation alike.
 */
#include "capture/MPImageThumbnailGenerator.h"

#include "capture/MPImageProcessingManager.h"
#include "platform/files/FileCoordinator.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/GraphicsContext.h"

platform::ImageRef MPImageThumbnailGenerator::generateThumbnail()
{
    if (!sourceURL().isFileURL())
        return nullptr;
    platform::ImageRef image;
    platform::FileCoordinator coordinator;
    // The block fills the local image by reference, so the code below relies on it having run when
    // coordinateReading returns.
    const auto coordination = coordinator.coordinateReading(sourceURL().path(),
        platform::FileCoordinator::kReadingWithoutChanges, [&image](const std::string& path) {
            if (auto data = platform::FileManager::contentsOfFile(path))
                image = platform::Image::fromData(*data);
        });
    if (coordination || !image || isCancelled())
        return nullptr;
    // Asked before the bitmap is made, so a refused picture costs no drawing.
    if (!MPImageProcessingManager::canProcessImage(image))
        return nullptr;
    const double side = thumbnailSide();
    auto renderer = platform::ImageRenderer::create({ side, side }, 1.0, false);
    if (!renderer || isCancelled())
        return nullptr;
    renderer->context().drawImage(image, { 0, 0, side, side });
    return renderer->takeImage();
}
