/*
 * Plays a short line animation by drawing its images up front and then swapping them on a timer.
 * make builds the view and calls createImageSequence, which interpolates from the default
 * quadrilateral to the given one, shows the first image and sets the first tick. From then on
 * scheduleNextImage and nextImage take turns until the index reaches m_maxArrayIndex, when the
 * delegate is told.
 */
#include "capture/views/MPDocumentCaptureAnimQuadView.h"

#include "capture/views/MPDocumentCaptureViewGeometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPDocumentCaptureAnimQuadView);

std::shared_ptr<MPDocumentCaptureAnimQuadView> MPDocumentCaptureAnimQuadView::make(platform::Rect frame,
    const QXQuadrilateral& endQuad, platform::Rect scaleFillRect, float scale, const platform::ImageRef& scaledImage)
{
    auto view = platform::makeView<MPDocumentCaptureAnimQuadView>(frame, scaleFillRect, scale, scaledImage);
    // Has to follow construction: scheduleNextImage calls shared_from_this, which needs a
    // shared_ptr that already owns the view.
    view->createImageSequence(endQuad);
    return view;
}

MPDocumentCaptureAnimQuadView::MPDocumentCaptureAnimQuadView(platform::Rect frame, platform::Rect scaleFillRect,
    float scale, const platform::ImageRef& scaledImage)
    : platform::ImageView(frame)
    , m_scaleFillRect(scaleFillRect)
    , m_scale(scale)
{
    if (scaledImage) {
        m_imageWidth = static_cast<float>(scaledImage->size().width);
        m_imageHeight = static_cast<float>(scaledImage->size().height);
    }
}

MPDocumentCaptureAnimQuadView::~MPDocumentCaptureAnimQuadView()
{
    if (m_timer)
        m_timer->invalidate();
}

void MPDocumentCaptureAnimQuadView::createDefaultQuadInFrame(QXQuadrilateral& quad) const
{
    if (capture_views::hasNoProperDimensions(m_imageWidth, m_imageHeight))
        capture_views::debugTrace("ERROR:Do not have proper dimensions for sizing init rect in anim.");
    capture_views::fillDefaultQuad(quad, m_imageWidth, m_imageHeight, m_scale);
}

void MPDocumentCaptureAnimQuadView::createImageSequence(const QXQuadrilateral& endQuad)
{
    QXQuadrilateral startQuad;
    createDefaultQuadInFrame(startQuad);
    const auto start = capture_views::sidePoints(startQuad);
    const auto end = capture_views::sidePoints(endQuad);
    capture_views::SidePoints increment {};
    // The step per image for each side point. A point going from x 100 to x 180 gets 80 / 8 = 10,
    // so image 3 has it at 130 and image 8 at 180.
    for (std::size_t k = 0; k < increment.size(); ++k)
        increment[k] = { (end[k].x - start[k].x) / kIncrements, (end[k].y - start[k].y) / kIncrements };

    const double screenScale = platform::Screen::main().scale();
    for (int i = 0; i <= kIncrements; ++i) {
        platform::ImageRenderer renderer(frame().size, screenScale, false);
        auto& context = renderer.context();
        context.setStrokeColor(capture_views::quadLineColor());
        context.setLineWidth(capture_views::kLineWidth);
        context.translate(m_scaleFillRect.origin.x, m_scaleFillRect.origin.y);
        platform::Path path;
        // Side points are used in pairs, the two ends of one segment, so k advances by two.
        // Positions are interpolated unscaled, and m_scale then brings them to the view's size.
        for (std::size_t k = 0; k < start.size(); k += 2) {
            const auto at = [&](std::size_t j) {
                return platform::Point { m_scale * (start[j].x + i * increment[j].x),
                    m_scale * (start[j].y + i * increment[j].y) };
            };
            path.moveTo(at(k));
            path.lineTo(at(k + 1));
        }
        context.strokePath(path);
        m_frameImages.push_back(renderer.image());
    }
    m_currentArrayIndex = 0;
    m_maxArrayIndex = kIncrements;
    m_timeInterval = kDuration / kIncrements;
    setImage(m_frameImages.front());
    scheduleNextImage();
}

void MPDocumentCaptureAnimQuadView::scheduleNextImage()
{
    std::weak_ptr<MPDocumentCaptureAnimQuadView> weak
        = std::static_pointer_cast<MPDocumentCaptureAnimQuadView>(shared_from_this());
    // The view owns the timer, so the callback holds the view only weakly; a strong capture could
    // keep both alive.
    m_timer = platform::Timer::scheduled(m_timeInterval, false, [weak](platform::Timer&) {
        if (auto view = weak.lock())
            view->nextImage();
    });
}

void MPDocumentCaptureAnimQuadView::nextImage()
{
    const int next = m_currentArrayIndex + 1;
    // With m_maxArrayIndex at 8, ticks one to seven show images 1 to 7, and the eighth, after 8 *
    // 0.125 = 1 second, ends the run without scheduling another.
    if (next >= m_maxArrayIndex) {
        m_timer.reset();
        notifyAnimationDone();
        return;
    }
    setImage(m_frameImages[static_cast<std::size_t>(next)]);
    m_currentArrayIndex = next;
    scheduleNextImage();
    setNeedsDisplay();
}

void MPDocumentCaptureAnimQuadView::notifyAnimationDone()
{
    if (auto delegate = m_delegate.lock())
        delegate->notifyAnimationDone();
}
