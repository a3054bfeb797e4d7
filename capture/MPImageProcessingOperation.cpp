/*
 * Reports completion on the main queue and maps a source path to its place among the cached
 * results.
 */
#include "capture/MPImageProcessingOperation.h"

#include "capture/MPCachedResultPath.h"
#include "platform/foundation/DispatchQueue.h"

void MPImageProcessingOperation::notifyDidCompleteWithError(const std::optional<platform::Error>& error)
{
    if (isCancelled())
        return;
    auto self = std::static_pointer_cast<MPImageProcessingOperation>(shared_from_this());
    // The block holds the operation strongly, so it lives until the report; cancellation is asked
    // again because it can arrive meanwhile.
    platform::DispatchQueue::main()->async([self, error] {
        if (self->isCancelled())
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->imageProcessingOperation(self, error);
    });
}

std::string MPImageProcessingOperation::pathToProcessedImageForImageAtPath(const std::string& path, bool preparingLocation)
{
    return MPCachedResultPathForDocument(kFolderName, path, preparingLocation);
}
