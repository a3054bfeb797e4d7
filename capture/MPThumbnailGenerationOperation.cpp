/*
 * Chooses a generator for a source URL and runs one thumbnail job. main() takes the picture from
 * the subclass's generateThumbnail(), passes it through dumpGeneratedThumbnail() and reports the
 * outcome to the delegate from a block on the main queue. The picture is kept only if the write
 * succeeds, so the delegate gets an image or an error, not both.
 */
#include "capture/MPThumbnailGenerationOperation.h"

#include "capture/MPImageThumbnailGenerator.h"
#include "core/values/NSString+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"

bool MPThumbnailGenerationOperation::isThubnailGenerationSupportedForURL(const platform::URL& url)
{
    return url.isFileURL()
        && NSString_MPMIMETypeStringExtension::documentTypeFromPathExtension(url.path()) == MPDocumentTypeImage;
}

std::shared_ptr<MPThumbnailGenerationOperation> MPThumbnailGenerationOperation::operationForSourceURL(
    const platform::URL& sourceURL, const std::optional<platform::URL>& destinationURL)
{
    if (!isThubnailGenerationSupportedForURL(sourceURL))
        return nullptr;
    return std::make_shared<MPImageThumbnailGenerator>(sourceURL, destinationURL);
}

MPThumbnailGenerationOperation::MPThumbnailGenerationOperation(platform::URL sourceURL, std::optional<platform::URL> destinationURL)
    : m_sourceURL(std::move(sourceURL))
    , m_destinationURL(std::move(destinationURL))
{
    setName("MPThumbnailGenerationOperation");
}

std::optional<platform::Error> MPThumbnailGenerationOperation::dumpGeneratedThumbnail() const
{
    const platform::Error failed(platform::kPOSIXErrorDomain, -1);
    if (!m_destinationURL || !m_generatedThumbnail)
        return failed;
    const auto png = m_generatedThumbnail->pngData();
    if (png.empty())
        return failed;
    return platform::FileManager::writeAtomically(m_destinationURL->path(), png);
}

void MPThumbnailGenerationOperation::main()
{
    // Cancellation is checked here, again after generation and once more in the delivery block; a
    // cancel seen at any of these points means no delegate call.
    if (isCancelled())
        return;
    m_generatedThumbnail = generateThumbnail();
    if (isCancelled())
        return;
    const auto error = dumpGeneratedThumbnail();
    if (error)
        m_generatedThumbnail = nullptr;
    auto self = std::static_pointer_cast<MPThumbnailGenerationOperation>(shared_from_this());
    // The block reads m_generatedThumbnail without a lock, which works because sync holds this
    // thread until the block is done.
    platform::DispatchQueue::main()->sync([self, error] {
        if (self->isCancelled())
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->thumbnailGenerationOperationDidComplete(self, self->m_generatedThumbnail, error);
    });
}
