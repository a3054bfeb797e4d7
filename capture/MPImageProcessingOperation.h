#pragma once
// The base of the file-based image operations of the image processing
// manager (the JPEG crop): where processed files go, and the completion
// report to the delegate on the main thread.
// Thread-safe: made on one thread, run on the manager's queue thread; the
// delegate is set before the operation is queued.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"

class MPImageProcessingOperation;

class IMPImageProcessingOperationDelegate {
public:
    virtual ~IMPImageProcessingOperationDelegate() = default;
    // On the main thread once the operation has completed (optional).
    virtual void imageProcessingOperation(
        const std::shared_ptr<MPImageProcessingOperation>& operation, const std::optional<platform::Error>& error)
    {
        (void)operation;
        (void)error;
    }
};

class MPImageProcessingOperation : public platform::Operation {
public:
    static constexpr const char* kFolderName = "ImageProcessing";

    // Held weakly: the operation does not keep its delegate.
    void setDelegate(std::weak_ptr<IMPImageProcessingOperationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Unless cancelled, reports to the delegate on the main queue
    // (asynchronously), if it is still not cancelled then.
    void notifyDidCompleteWithError(const std::optional<platform::Error>& error);

    // Caches/ImageProcessing/<name>-<digest>.<extension>: the source's file
    // name with the first 16 hexadecimal digits of the SHA-256 of its
    // absolute path, so same-named files from different folders do not
    // share a result, while the same file always gets the same one. When
    // preparing, the folder is made and an earlier file there is removed.
    [[nodiscard]] static std::string pathToProcessedImageForImageAtPath(const std::string& path, bool preparingLocation);

private:
    std::weak_ptr<IMPImageProcessingOperationDelegate> m_delegate;
};
