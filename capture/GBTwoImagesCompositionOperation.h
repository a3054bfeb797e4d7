#pragma once
// Composes two copies of an image side by side (two pages on one sheet):
// a portrait image gives a landscape composition of two halves, a landscape
// or square one a portrait composition of two halves; each copy fills its
// half, centred, the overflow cut. Runs on an operation queue's thread and
// hands the result to its delegate on the main thread (waiting until it is
// handled).
// Thread-safe: made on one thread, run on the queue's thread; its fields
// are fixed at creation apart from the delegate, set before it is queued.

#include <array>
#include <memory>

#include "capture/GBImagePrepareOperation.h"
#include "platform/foundation/Operation.h"
#include "platform/graphics/GraphicsContext.h"

class GBTwoImagesCompositionOperation : public platform::Operation, public GBImagePrepareOperation {
public:
    static constexpr const char* kName = "GBTwoImagesCompositionOperation";

    // `compositionSize` gives the proportions, `fitInSize` the size the
    // composition must cover in both directions.
    GBTwoImagesCompositionOperation(platform::ImageRef image, platform::Size compositionSize, platform::Size fitInSize);
    static std::shared_ptr<GBTwoImagesCompositionOperation> compositionWithImage(
        platform::ImageRef image, platform::Size compositionSize, platform::Size fitInSize);

    // The size of the composition derived at creation.
    static platform::Size destinationSizeFor(platform::Size imageSize, platform::Size compositionSize, platform::Size fitInSize);
    // The two halves, in bitmap coordinates with the origin at the bottom
    // left: side by side when wider than high, else one above the other.
    static std::array<platform::Rect, 2> halvesFor(platform::Size destination);

    std::string prepareName() const override { return kName; }
    platform::Size expectedImageSize() const override { return m_destinationCompositionSize; }
    void setDelegate(std::weak_ptr<GBImagePrepareOperationDelegate> delegate) override { m_delegate = std::move(delegate); }
    platform::Size destinationCompositionSize() const { return m_destinationCompositionSize; }

    // The composed image; null when the bitmap cannot be made.
    [[nodiscard]] platform::ImageRef composedImage() const;

    void main() override;

private:
    void drawImageInContext(platform::GraphicsContext& context, const platform::Rect& rect) const;

    platform::ImageRef m_image;
    platform::Size m_destinationCompositionSize;
    std::weak_ptr<GBImagePrepareOperationDelegate> m_delegate;
};
