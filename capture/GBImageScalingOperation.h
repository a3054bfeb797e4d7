#pragma once
// Scales an image by a factor on an operation queue's thread and hands the
// result to its delegate on the main thread (waiting until it is handled).
// The picture is drawn upright: the result's orientation is up.
// Thread-safe: made on one thread, run on the queue's thread; its fields
// are fixed at creation apart from the delegate, set before it is queued.

#include <memory>

#include "capture/GBImagePrepareOperation.h"
#include "platform/foundation/Operation.h"

class GBImageScalingOperation : public platform::Operation, public GBImagePrepareOperation {
public:
    static constexpr const char* kName = "GBImageScalingOperation";

    GBImageScalingOperation(platform::ImageRef image, float scaleFactor);
    static std::shared_ptr<GBImageScalingOperation> operationWithImage(platform::ImageRef image, float scaleFactor);

    std::string prepareName() const override { return kName; }
    // The image's size (points) times the factor.
    platform::Size expectedImageSize() const override;
    void setDelegate(std::weak_ptr<GBImagePrepareOperationDelegate> delegate) override { m_delegate = std::move(delegate); }

    const platform::ImageRef& image() const { return m_image; }
    float scaleFactor() const { return m_scaleFactor; }

    // The scaled bitmap: (width x factor) x (height x factor) pixels, each
    // truncated; null when it cannot be made or the operation is cancelled.
    [[nodiscard]] platform::ImageRef newScaledImage() const;

    void main() override;

private:
    platform::ImageRef m_image;
    float m_scaleFactor;
    std::weak_ptr<GBImagePrepareOperationDelegate> m_delegate;
};
