#pragma once
// The boundary screen's picture: the captured image scaled to fit the
// view, with the page quadrilateral over it. With a detected quadrilateral
// it first plays the animation from the whole image to the detected page,
// then hands over to the quadrilateral view the user adjusts; without one
// the quadrilateral view shows the whole image at once.
// Lives on the main thread, like every view.

#include <memory>

#include "capture/views/MPDocumentCaptureAnimQuadView.h"
#include "capture/views/MPDocumentCaptureQuadView.h"
#include "capture/views/MPDocumentCaptureViewDelegate.h"
#include "platform/ui/ImageView.h"

class MPDocumentCaptureDrawView : public platform::View, public MPDocumentCaptureViewDelegate {
    PLATFORM_CLASS(MPDocumentCaptureDrawView, platform::View)

public:
    // `image` is the full-size captured image; `quad` the detected page (in
    // its pixels) or null. Give the view a frame of the image's aspect
    // ratio, so that image and quadrilateral fill it.
    [[nodiscard]] static std::shared_ptr<MPDocumentCaptureDrawView> make(platform::Rect frame,
        platform::ImageRef image, const QXQuadrilateral* quad);
    // Use make, which builds the subviews.
    MPDocumentCaptureDrawView(platform::Rect frame, platform::ImageRef image);

    // The quadrilateral as the user left it; invalid without a quadrilateral
    // view, and also while it is the default one (moved or not).
    [[nodiscard]] QXQuadrilateral getCurQuad() const;
    void resetToAutoQuad();
    void resetToFullQuad();

    // A new size: take the views out, then rebuild them for the new bounds
    // (the user's corrections start again from the original quadrilateral).
    void prepForOrientationChange();
    void setNewOrientation();

    // Also the quadrilateral view's delegate.
    void setDelegate(std::weak_ptr<MPDocumentCaptureViewDelegate> delegate);
    [[nodiscard]] std::shared_ptr<MPDocumentCaptureViewDelegate> delegate() const { return m_delegate.lock(); }
    // The animation is over: tells the delegate (once) and shows the
    // quadrilateral view.
    void notifyAnimationDone() override;

    // Scales the image to fit `size`: sets `scale` and `scaleFillRect`.
    [[nodiscard]] platform::ImageRef imageByScalingToSize(platform::Size size, const platform::ImageRef& image);
    void addBackgroundImageView();
    [[nodiscard]] platform::Point getCurrentCenterPoint() const;

    [[nodiscard]] const QXQuadrilateral& originalQuad() const { return m_originalQuad; }
    [[nodiscard]] float scale() const { return m_scale; }
    [[nodiscard]] platform::Rect scaleFillRect() const { return m_scaleFillRect; }
    [[nodiscard]] const platform::ImageRef& originalImage() const { return m_originalImage; }
    [[nodiscard]] const platform::ImageRef& backgroundImage() const { return m_backgroundImage; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& backgroundView() const { return m_backgroundView; }
    [[nodiscard]] const MPDocumentCaptureQuadViewRef& quadView() const { return m_quadView; }
    [[nodiscard]] const MPDocumentCaptureAnimQuadViewRef& animQuadView() const { return m_animQuadView; }

private:
    void build(const QXQuadrilateral* quad);
    void makeQuadView();

    QXQuadrilateral m_originalQuad;
    float m_scale { 0 };
    platform::Rect m_scaleFillRect;
    platform::ImageRef m_originalImage;
    platform::ImageRef m_backgroundImage;
    std::shared_ptr<platform::ImageView> m_backgroundView;
    MPDocumentCaptureQuadViewRef m_quadView;
    MPDocumentCaptureAnimQuadViewRef m_animQuadView;
    // Told of the animation's end once, then dropped.
    std::weak_ptr<MPDocumentCaptureViewDelegate> m_delegate;
    // Kept for every quadrilateral view the draw view makes.
    std::weak_ptr<MPDocumentCaptureViewDelegate> m_touchDelegate;
};

using MPDocumentCaptureDrawViewRef = std::shared_ptr<MPDocumentCaptureDrawView>;
