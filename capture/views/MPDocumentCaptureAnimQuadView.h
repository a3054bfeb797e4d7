#pragma once
// The opening animation of the boundary screen: the quadrilateral moves
// from the whole displayed image to the detected page in eight steps over
// one second, played as nine prepared images (the last is never shown: the
// quadrilateral view takes over with the detected quadrilateral), and the
// delegate hears once when it is over.
// Lives on the main thread, like every view; its timer fires there.

#include <memory>
#include <vector>

#include "capture/views/MPDocumentCaptureViewDelegate.h"
#include "libQuadrixKernel/common/KernelTypes.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"

class MPDocumentCaptureAnimQuadView : public platform::ImageView {
    PLATFORM_CLASS(MPDocumentCaptureAnimQuadView, platform::ImageView)

public:
    static constexpr int kIncrements = 8;
    static constexpr double kDuration = 1.0;

    // Builds the images and starts playing at once.
    [[nodiscard]] static std::shared_ptr<MPDocumentCaptureAnimQuadView> make(platform::Rect frame,
        const QXQuadrilateral& endQuad, platform::Rect scaleFillRect, float scale, const platform::ImageRef& scaledImage);
    // Use make, which starts the animation.
    MPDocumentCaptureAnimQuadView(platform::Rect frame, platform::Rect scaleFillRect, float scale,
        const platform::ImageRef& scaledImage);
    ~MPDocumentCaptureAnimQuadView() override;

    void createDefaultQuadInFrame(QXQuadrilateral& quad) const;
    // The images, start to end.
    [[nodiscard]] const std::vector<platform::ImageRef>& frameImages() const { return m_frameImages; }
    [[nodiscard]] int currentArrayIndex() const { return m_currentArrayIndex; }

    void nextImage();
    void notifyAnimationDone();

    void setDelegate(std::weak_ptr<MPDocumentCaptureViewDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<MPDocumentCaptureViewDelegate> delegate() const { return m_delegate.lock(); }

private:
    void createImageSequence(const QXQuadrilateral& endQuad);
    void scheduleNextImage();

    platform::Rect m_scaleFillRect;
    float m_scale { 0 };
    float m_imageWidth { 0 };
    float m_imageHeight { 0 };
    int m_currentArrayIndex { 0 };
    int m_maxArrayIndex { kIncrements };
    double m_timeInterval { kDuration / kIncrements };
    std::weak_ptr<MPDocumentCaptureViewDelegate> m_delegate;
    std::vector<platform::ImageRef> m_frameImages;
    std::shared_ptr<platform::Timer> m_timer;
};

using MPDocumentCaptureAnimQuadViewRef = std::shared_ptr<MPDocumentCaptureAnimQuadView>;
