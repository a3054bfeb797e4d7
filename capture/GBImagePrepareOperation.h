#pragma once
// The protocol of the operations that prepare an image for the image
// processing manager (scaling, two-copy composition) and of their delegate.

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class GBImagePrepareOperation;

class GBImagePrepareOperationDelegate {
public:
    virtual ~GBImagePrepareOperationDelegate() = default;
    // On the main thread, once the image is ready (optional).
    virtual void imagePrepareCompleted(const platform::ImageRef& image, const std::shared_ptr<GBImagePrepareOperation>& operation)
    {
        (void)image;
        (void)operation;
    }
};

class GBImagePrepareOperation {
public:
    virtual ~GBImagePrepareOperation() = default;
    // A fixed name per class.
    [[nodiscard]] virtual std::string prepareName() const = 0;
    [[nodiscard]] virtual platform::Size expectedImageSize() const = 0;
    virtual void setDelegate(std::weak_ptr<GBImagePrepareOperationDelegate> delegate) = 0;
};
