/*
 * Shows the quadrilateral and lets a long press drag parts of it. The model in m_adjustDraw holds
 * the points being moved and is what draw reads, while m_currentQuad is the copy callers get under
 * a lock. Each gesture change therefore moves the model first and then copies its result into
 * m_currentQuad, and the resets replace both. The model is given unscaled coordinates: touches are
 * divided by m_scale on the way in, and its points are multiplied by it for drawing.
 */
#include "capture/views/MPDocumentCaptureQuadView.h"

#include <numbers>

#include "capture/views/MPDocumentCaptureViewGeometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

PLATFORM_DEFINE_CLASS(MPDocumentCaptureQuadView);

namespace capture_quad_view {

void strokeSegments(platform::GraphicsContext& context, const MPDocumentCaptureAdjustPoints& points, int count,
    float scale, const platform::Color& color)
{
    if (count <= 0)
        return;
    platform::Path path;
    // Points are read in pairs, one segment each, and a last point without a partner is left out:
    // a count of 5 draws 0-1 and 2-3.
    for (int i = 0; i + 1 < count; i += 2) {
        const auto& a = points[static_cast<std::size_t>(i)];
        const auto& b = points[static_cast<std::size_t>(i + 1)];
        path.moveTo({ a.x * scale, a.y * scale });
        path.lineTo({ b.x * scale, b.y * scale });
    }
    context.setStrokeColor(color);
    context.setLineWidth(capture_views::kLineWidth);
    context.strokePath(path);
}

} // namespace capture_quad_view

std::shared_ptr<MPDocumentCaptureQuadView> MPDocumentCaptureQuadView::make(platform::Rect frame,
    QXQuadrilateral& quad, platform::Rect scaleFillRect, float scale, const platform::ImageRef& scaledImage)
{
    // Touch positions are divided by the scale, so zero must not get through. Written as a
    // negation, the test also turns away NaN, which a plain scale <= 0 would let pass.
    if (!(scale > 0))
        return nullptr;
    auto view = platform::makeView<MPDocumentCaptureQuadView>(frame, quad, scaleFillRect, scale, scaledImage);
    // Needs shared_from_this, so it cannot be part of the constructor.
    view->installRecognizers();
    return view;
}

MPDocumentCaptureQuadView::MPDocumentCaptureQuadView(platform::Rect frame, QXQuadrilateral& quad,
    platform::Rect scaleFillRect, float scale, const platform::ImageRef& scaledImage)
    : platform::View(frame)
    , m_scaleFillRect(scaleFillRect)
    , m_scale(scale)
{
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    if (scaledImage) {
        m_imageWidth = static_cast<float>(scaledImage->size().width);
        m_imageHeight = static_cast<float>(scaledImage->size().height);
    }
    // An invalid quadrilateral is replaced by the default one in the caller's own object too, as
    // quad is a reference. The image size must be set before this, because the default is worked
    // out from it.
    if (!quad.m_bvalid)
        createDefaultQuadInFrame(quad);
    m_currentQuad = quad;
    m_originalQuad = quad;
    m_adjustDraw = makeModel(quad);
}

void MPDocumentCaptureQuadView::installRecognizers()
{
    auto self = std::static_pointer_cast<MPDocumentCaptureQuadView>(shared_from_this());
    m_longPress = std::make_shared<platform::LongPressGestureRecognizer>();
    m_longPress->setMinimumPressDuration(kMinimumPressDuration);
    m_longPress->addTarget(self, &MPDocumentCaptureQuadView::handleLongPressRecognizer);
    addGestureRecognizer(m_longPress);
    m_swipe = std::make_shared<platform::SwipeGestureRecognizer>();
    m_swipe->addTarget(self, &MPDocumentCaptureQuadView::handleSwipeRecognizer);
    // A swipe is recognised only once the long press has failed, so dragging a point is not also
    // taken for a swipe.
    m_swipe->requireToFail(m_longPress);
    addGestureRecognizer(m_swipe);
    setNeedsDisplay();
}

std::unique_ptr<MPDocumentCaptureAdjustDraw> MPDocumentCaptureQuadView::makeModel(const QXQuadrilateral& quad) const
{
    return std::make_unique<MPDocumentCaptureAdjustDraw>(quad, m_imageWidth, m_imageHeight, m_scale);
}

void MPDocumentCaptureQuadView::createDefaultQuadInFrame(QXQuadrilateral& quad)
{
    if (capture_views::hasNoProperDimensions(m_imageWidth, m_imageHeight))
        capture_views::debugTrace("ERROR:Do not have proper dimensions for sizing adjust rect.");
    capture_views::fillDefaultQuad(quad, m_imageWidth, m_imageHeight, m_scale);
    m_adjustedStarted = true;
}

QXQuadrilateral MPDocumentCaptureQuadView::currentQuad() const
{
    // The return value is copied before the guard unlocks, so the caller gets a quadrilateral of
    // its own that later gestures do not change.
    std::lock_guard lock(m_currentQuadLock);
    return m_currentQuad;
}

void MPDocumentCaptureQuadView::setCurrentQuad(const QXQuadrilateral& quad)
{
    std::lock_guard lock(m_currentQuadLock);
    m_currentQuad = quad;
}

void MPDocumentCaptureQuadView::draw(platform::GraphicsContext& context, const platform::Rect&)
{
    using capture_quad_view::strokeSegments;
    context.save();
    context.translate(m_scaleFillRect.origin.x, m_scaleFillRect.origin.y);
    MPDocumentCaptureAdjustPoints points {};
    int count = 0;
    // The same array serves all three queries, and count tells how many entries the latest one
    // filled. Moving lines are stroked after the resting ones, and dots come last, so each lies
    // over what came before.
    m_adjustDraw->getNonActiveLinePoints(points, count);
    strokeSegments(context, points, count, m_scale, capture_views::quadLineColor());
    m_adjustDraw->getActiveLinePoints(points, count);
    strokeSegments(context, points, count, m_scale, capture_views::movingLineColor());
    m_adjustDraw->getNonActiveAdjustPoints(points, count);
    context.setFillColor(capture_views::quadLineColor());
    for (int i = 0; i < count; ++i) {
        const auto& p = points[static_cast<std::size_t>(i)];
        platform::Path dot;
        const platform::Point centre { p.x * m_scale, p.y * m_scale };
        dot.moveTo(centre);
        dot.arc(centre, capture_views::kDotRadius, 0, 2 * std::numbers::pi);
        context.fillPath(dot);
    }
    context.restore();
}

void MPDocumentCaptureQuadView::handleLongPressRecognizer(platform::GestureRecognizer& recognizer)
{
    const auto location = recognizer.locationInView(this);
    switch (recognizer.state()) {
    case platform::GestureState::Began:
        m_lastPoint = m_newPoint = location;
        m_adjustedStarted = true;
        // The inverse of what draw does: take off the origin, then divide by the scale. With
        // origin 0 and scale 0.25, a touch at x 100 is looked up at x 400.
        m_adjustDraw->activateNearestAdjustPoints(static_cast<float>((location.x - m_scaleFillRect.origin.x) / m_scale),
            static_cast<float>((location.y - m_scaleFillRect.origin.y) / m_scale));
        setNeedsDisplay();
        notifyDrawViewTouch();
        break;
    case platform::GestureState::Changed: {
        m_newPoint = location;
        // Only the distance since the last event is passed, so the origin cancels out. At scale
        // 0.25 a drag of 5 moves the model by 20. m_lastPoint must then be advanced, or the next
        // event would add this distance again.
        m_adjustDraw->moveQuad(static_cast<float>((m_newPoint.x - m_lastPoint.x) / m_scale),
            static_cast<float>((m_newPoint.y - m_lastPoint.y) / m_scale));
        QXQuadrilateral quad = currentQuad();
        m_adjustDraw->getCurrentQuad(quad);
        setCurrentQuad(quad);
        m_lastPoint = m_newPoint;
        notifyDrawViewTouch();
        setNeedsDisplay();
        break;
    }
    case platform::GestureState::Ended:
    // A cancelled press is treated like a finished one: the points are let go, and the
    // quadrilateral stays where the last change put it.
    case platform::GestureState::Cancelled:
        m_adjustDraw->deactiveAdjustPoints();
        setNeedsDisplay();
        break;
    default:
        break;
    }
}

void MPDocumentCaptureQuadView::resetToAutoQuad()
{
    // Both copies have to be replaced: draw reads the model and currentQuad() reads the stored
    // value, so changing one alone would show one shape and return another.
    setCurrentQuad(m_originalQuad);
    m_adjustDraw = makeModel(m_originalQuad);
    setNeedsDisplay();
}

void MPDocumentCaptureQuadView::resetToFullQuad()
{
    // Works on a copy and leaves m_originalQuad alone, so resetToAutoQuad can still bring the
    // starting quadrilateral back.
    QXQuadrilateral quad = currentQuad();
    createDefaultQuadInFrame(quad);
    setCurrentQuad(quad);
    m_adjustDraw = makeModel(quad);
    setNeedsDisplay();
}

void MPDocumentCaptureQuadView::notifyDrawViewTouch()
{
    if (auto delegate = m_delegate.lock())
        delegate->imageTouched();
}
