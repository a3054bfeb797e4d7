/*
 * Carries out one JPEG crop from file to file: the factory refuses unusable arguments, and main()
 * works through size lookup, data provider, decode-crop-encode pipeline and file consumer in that
 * order. Once past the cancellation checks, each way out of main() reports one completion, with an
 * error when a stage could not be set up. A mutex guards the destination path, which is written
 * during the run and read from another thread.
 */
#include "capture/MPImageCropOperation.h"

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKImagePipeline.h"
#include "platform/graphics/Image.h"

std::shared_ptr<MPImageCropOperation> MPImageCropOperation::operationWithImagePath(
    const std::string& path, const platform::Rect& cropRect)
{
    if (path.empty() || cropRect == platform::Rect {})
        return nullptr;
    return std::make_shared<MPImageCropOperation>(path, cropRect);
}

MPImageCropOperation::MPImageCropOperation(std::string path, const platform::Rect& cropRect)
    : m_imagePath(std::move(path))
    , m_cropRect(cropRect)
{
    setName("MPImageCropOperation");
}

std::string MPImageCropOperation::cropedImagePath() const
{
    std::lock_guard lock(m_mutex);
    return m_cropedImagePath;
}

void MPImageCropOperation::main()
{
    if (isCancelled())
        return;
    // The picture's size only (zero when it cannot be read).
    platform::Size size;
    if (const auto image = platform::Image::fromFile(m_imagePath))
        size = { double(image->pixelWidth()), double(image->pixelHeight()) };
    if (isCancelled())
        return;

    std::shared_ptr<IIPLKDataProvider> provider = XIPLKFileDataProvider::providerForFileAtPath(m_imagePath, 8192);
    if (!provider) {
        notifyDidCompleteWithError(platform::Error(kXIPLKImagePipelineErrorDomain, XIPLKImagePipelineErrorRead,
            platform::Value::dictionary({ { "NSFilePath", m_imagePath } })));
        return;
    }
    const XIPLKRect rect { m_cropRect.x(), m_cropRect.y(), m_cropRect.width(), m_cropRect.height() };
    auto pipeline = XIPLKImagePipeline::pipelineForDataProvider(provider,
        XIPLKImageTraits::RGB24BitTraitsWithSize(size.width, size.height),
        { XIPLKOperationInfo::JPGDecodeOperationInfo(), XIPLKOperationInfo::cropInfoWithRect(rect),
            XIPLKOperationInfo::JPGEncodeOperationInfo() });

    const std::string destination = pathToProcessedImageForImageAtPath(m_imagePath, true);
    {
        // Published before the outcome is known: a later failure still leaves the path set, so a
        // caller must look at the error, not at the path.
        std::lock_guard lock(m_mutex);
        m_cropedImagePath = destination;
    }
    auto consumer = XIPLKFileBasedDataConsumer::consumerToFileAtPath(destination);
    // If both are null the code is Open; Write means the pipeline existed but the consumer did
    // not.
    if (!pipeline || !consumer) {
        notifyDidCompleteWithError(platform::Error(kXIPLKImagePipelineErrorDomain,
            pipeline ? XIPLKImagePipelineErrorWrite : XIPLKImagePipelineErrorOpen,
            platform::Value::dictionary({ { "NSFilePath", destination } })));
        return;
    }
    auto error = pipeline->runWithConsumer(consumer.get());
    consumer.reset(); // the file is complete before anyone hears of it
    notifyDidCompleteWithError(error);
}
