#pragma once
// The page quadrilateral over the captured image: its sides and adjust
// point dots, drawn from the geometry model, and long-press drags that move
// a corner or a side. Points are kept in pixels of the full-size image; a
// view point is pixel x scale plus the origin of the scaled image's
// rectangle. Transparent.
// Lives on the main thread, like every view.

#include <memory>
#include <mutex>

#include "capture/MPDocumentCaptureAdjustDraw.h"
#include "capture/views/MPDocumentCaptureViewDelegate.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

class MPDocumentCaptureQuadView : public platform::View {
    PLATFORM_CLASS(MPDocumentCaptureQuadView, platform::View)

public:
    // The long press that grabs a point.
    static constexpr double kMinimumPressDuration = static_cast<double>(0.1f);

    // Null when `scale` is not above 0. An invalid `quad` is first filled
    // with the default quadrilateral (and stays invalid).
    [[nodiscard]] static std::shared_ptr<MPDocumentCaptureQuadView> make(platform::Rect frame, QXQuadrilateral& quad,
        platform::Rect scaleFillRect, float scale, const platform::ImageRef& scaledImage);
    // Use make, which also installs the recognisers.
    MPDocumentCaptureQuadView(platform::Rect frame, QXQuadrilateral& quad, platform::Rect scaleFillRect, float scale,
        const platform::ImageRef& scaledImage);

    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;

    void handleLongPressRecognizer(platform::GestureRecognizer& recognizer);
    void handleSwipeRecognizer(platform::GestureRecognizer&) { }

    // Back to the quadrilateral given at construction.
    void resetToAutoQuad();
    // The whole displayed image, less the margin.
    void resetToFullQuad();
    void cancelDrawing() { setNeedsDisplay(); }
    void createDefaultQuadInFrame(QXQuadrilateral& quad);
    void notifyDrawViewTouch();

    // The quadrilateral as the user left it, in image pixels.
    [[nodiscard]] QXQuadrilateral currentQuad() const;
    void setCurrentQuad(const QXQuadrilateral& quad);
    [[nodiscard]] const QXQuadrilateral& originalQuad() const { return m_originalQuad; }
    [[nodiscard]] const MPDocumentCaptureAdjustDraw& adjustDraw() const { return *m_adjustDraw; }
    [[nodiscard]] bool adjustedStarted() const { return m_adjustedStarted; }
    [[nodiscard]] const std::shared_ptr<platform::LongPressGestureRecognizer>& longPressRecognizer() const
    {
        return m_longPress;
    }

    void setDelegate(std::weak_ptr<MPDocumentCaptureViewDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<MPDocumentCaptureViewDelegate> delegate() const { return m_delegate.lock(); }

private:
    void installRecognizers();
    [[nodiscard]] std::unique_ptr<MPDocumentCaptureAdjustDraw> makeModel(const QXQuadrilateral& quad) const;

    QXQuadrilateral m_originalQuad;
    platform::Rect m_scaleFillRect;
    float m_scale { 0 };
    bool m_adjustedStarted { false };
    platform::Point m_lastPoint;
    platform::Point m_newPoint;
    float m_imageWidth { 0 };
    float m_imageHeight { 0 };
    std::weak_ptr<MPDocumentCaptureViewDelegate> m_delegate;
    std::unique_ptr<MPDocumentCaptureAdjustDraw> m_adjustDraw;
    mutable std::mutex m_currentQuadLock;
    QXQuadrilateral m_currentQuad;
    std::shared_ptr<platform::LongPressGestureRecognizer> m_longPress;
    std::shared_ptr<platform::SwipeGestureRecognizer> m_swipe;
};

using MPDocumentCaptureQuadViewRef = std::shared_ptr<MPDocumentCaptureQuadView>;
