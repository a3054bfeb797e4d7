/*
 * Builds, and on a new orientation rebuilds, a stack of views over one scaled image.
 * addBackgroundImageView has to come first, since it sets m_scale, m_scaleFillRect and
 * m_backgroundImage, from which the overlay views are made. The overlays take the background
 * view's centre so that lines and picture line up. The animation view reports to this view, whose
 * notifyAnimationDone passes the news on and puts in the quadrilateral view.
 */
#include "capture/views/MPDocumentCaptureDrawView.h"

#include <algorithm>
#include <cmath>

#include "capture/views/MPDocumentCaptureViewGeometry.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(MPDocumentCaptureDrawView);

std::shared_ptr<MPDocumentCaptureDrawView> MPDocumentCaptureDrawView::make(platform::Rect frame,
    platform::ImageRef image, const QXQuadrilateral* quad)
{
    auto view = platform::makeView<MPDocumentCaptureDrawView>(frame, std::move(image));
    view->build(quad);
    return view;
}

MPDocumentCaptureDrawView::MPDocumentCaptureDrawView(platform::Rect frame, platform::ImageRef image)
    : platform::View(frame)
    , m_originalImage(std::move(image))
{
}

void MPDocumentCaptureDrawView::build(const QXQuadrilateral* quad)
{
    if (!m_originalImage)
        return;
    addBackgroundImageView();
    if (quad)
        m_originalQuad = *quad;
    makeQuadView();
    if (quad) {
        m_animQuadView = MPDocumentCaptureAnimQuadView::make(frame(), *quad, m_scaleFillRect, m_scale, m_backgroundImage);
        m_animQuadView->setCenter(m_backgroundView->center());
        // The draw view is the animation's delegate itself, so it can swap the two overlays when
        // the end is reported. The pointer is weak because the draw view owns the animation view.
        std::weak_ptr<MPDocumentCaptureViewDelegate> self
            = std::static_pointer_cast<MPDocumentCaptureDrawView>(shared_from_this());
        m_animQuadView->setDelegate(self);
        addSubview(m_animQuadView);
    } else {
        if (m_quadView)
            m_quadView->resetToFullQuad();
        // With nothing to play, the end-of-animation path runs directly, which adds the
        // quadrilateral view.
        notifyAnimationDone();
    }
}

void MPDocumentCaptureDrawView::makeQuadView()
{
    // The quadrilateral goes in by reference, and the view's constructor fills in an invalid one,
    // so this call can change m_originalQuad. The result is null unless m_scale is above zero,
    // hence the null checks on m_quadView.
    m_quadView = MPDocumentCaptureQuadView::make(bounds(), m_originalQuad, m_scaleFillRect, m_scale, m_backgroundImage);
    if (!m_quadView)
        return;
    m_quadView->setCenter(m_backgroundView->center());
    // Centring can leave a fractional origin: a view 301 wide centred on 150 starts at -0.5. The
    // rounding therefore has to come after setCenter.
    m_quadView->setFrame(m_quadView->frame().integral());
    m_quadView->setDelegate(m_touchDelegate);
}

QXQuadrilateral MPDocumentCaptureDrawView::getCurQuad() const
{
    if (!m_quadView)
        return {};
    return m_quadView->currentQuad();
}

void MPDocumentCaptureDrawView::resetToAutoQuad()
{
    if (m_quadView)
        m_quadView->resetToAutoQuad();
}

void MPDocumentCaptureDrawView::resetToFullQuad()
{
    if (m_quadView)
        m_quadView->resetToFullQuad();
}

void MPDocumentCaptureDrawView::setDelegate(std::weak_ptr<MPDocumentCaptureViewDelegate> delegate)
{
    // Two copies are kept because notifyAnimationDone drops m_delegate, while touches must still
    // be reported after that.
    m_delegate = delegate;
    m_touchDelegate = delegate;
    if (m_quadView)
        m_quadView->setDelegate(std::move(delegate));
}

void MPDocumentCaptureDrawView::notifyAnimationDone()
{
    if (auto delegate = m_delegate.lock())
        delegate->notifyAnimationDone();
    m_delegate.reset();
    if (m_animQuadView) {
        m_animQuadView->removeFromSuperview();
        m_animQuadView->setDelegate({});
        m_animQuadView.reset();
    }
    if (m_quadView)
        addSubview(m_quadView);
}

platform::ImageRef MPDocumentCaptureDrawView::imageByScalingToSize(platform::Size size, const platform::ImageRef& image)
{
    if (!image) {
        capture_views::debugTrace("ERROR:In draw view start image is nil.");
        return nullptr;
    }
    const auto imageSize = image->size();
    // The smaller ratio makes the whole image fit. For 1000 x 2000 into 500 x 500 the ratios are
    // 0.5 and 0.25, so the scale is 0.25 and the result 250 x 500.
    m_scale = static_cast<float>(std::min(size.width / imageSize.width, size.height / imageSize.height));
    const double width = imageSize.width * m_scale, height = imageSize.height * m_scale;
    auto renderer = platform::ImageRenderer::create({ std::trunc(width), std::trunc(height) });
    // Only the canvas is truncated to whole numbers. A width of 250.25 gets a canvas of 250, but
    // the image is drawn 250.25 wide, so it keeps the same scale as the quadrilateral.
    m_scaleFillRect = { 0, 0, width, height };
    if (!renderer)
        return nullptr;
    renderer->context().drawImage(image, m_scaleFillRect);
    return renderer->takeImage();
}

void MPDocumentCaptureDrawView::addBackgroundImageView()
{
    m_backgroundImage.reset();
    m_backgroundImage = imageByScalingToSize(bounds().size, m_originalImage);
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = platform::makeView<platform::ImageView>(m_backgroundImage);
    m_backgroundView->setUserInteractionEnabled(true);
    addSubview(m_backgroundView);
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone)
        m_backgroundView->setCenter(getCurrentCenterPoint());
}

platform::Point MPDocumentCaptureDrawView::getCurrentCenterPoint() const
{
    if (!m_backgroundImage)
        capture_views::debugTrace("ERROR:backgroundImage is nil in center point.");
    return { bounds().width() / 2, bounds().height() / 2 };
}

// The views are only taken out, not released. A running animation therefore keeps its timer and
// still reports its end.
void MPDocumentCaptureDrawView::prepForOrientationChange()
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    if (m_animQuadView)
        m_animQuadView->removeFromSuperview();
    if (m_quadView)
        m_quadView->removeFromSuperview();
}

void MPDocumentCaptureDrawView::setNewOrientation()
{
    if (!m_originalImage)
        return;
    addBackgroundImageView();
    m_quadView.reset();
    makeQuadView();
    const auto b = bounds();
    setFrame({ b.origin.x, 0, b.width(), b.height() });
    if (m_quadView)
        addSubview(m_quadView);
}
