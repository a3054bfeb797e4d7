/*
 * Turns finger movement into the view's transform one gesture step at a time. A step starts from
 * m_originalTransform and the cached begin points; moves redraw the view from those two and change
 * neither. When a finger lands, lifts or is cancelled, the step is committed and the fingers that
 * stay down get new begin points, otherwise the same movement would count twice. Begin points are
 * kept in superview coordinates, which do not shift while this view transforms.
 */
#include "printui/preview/GBTouchImageView.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/MPPopoverContentViews.h"

PLATFORM_DEFINE_CLASS(GBTouchImageView);

namespace touch_image_view_detail {

double distanceBetween(platform::Point p, platform::Point q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Zoom springs back in this time when a gesture step leaves it too large.
constexpr double kSpringBackDuration = 0.3;

} // namespace touch_image_view_detail

int UITouch_GBSorting::gb_compareByAddress(const platform::Touch& touch, const platform::Touch& other)
{
    if (&touch == &other)
        return 0;
    // std::less orders pointers to unrelated objects consistently, which a bare < does not
    // promise; the sort of the touches needs that.
    return std::less<const platform::Touch*>()(&touch, &other) ? -1 : 1;
}

GBTouchImageView::GBTouchImageView() { setUp(); }

GBTouchImageView::GBTouchImageView(const platform::Rect& frame)
    : platform::ImageView(frame)
{
    setUp();
}

GBTouchImageView::GBTouchImageView(platform::ImageRef image)
    : platform::ImageView(std::move(image))
{
    setUp();
}

void GBTouchImageView::setUp()
{
    // Each constructor comes through here, so setImageFilter can use m_overlay without a null
    // check.
    m_overlay = platform::makeView<GBTouchResponderView>(platform::Rect { { 0, 0 }, frame().size });
    m_overlay->setTag(kBrightnessOverlayTag);
    m_overlay->setBackgroundColor(platform::Color::clear());
    m_overlay->setOpaque(false);
    m_overlay->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_overlay->setMultipleTouchEnabled(true);
    addSubview(m_overlay);
    m_originalTransform = platform::AffineTransform::identity();
    setUserInteractionEnabled(true);
    setMultipleTouchEnabled(true);
    setExclusiveTouch(true);
    m_maxScaleFactor = -1.0;
}

void GBTouchImageView::setTransform(const platform::AffineTransform& transform)
{
    // The qualified call only changes what is shown. touchesMoved uses that same call to preview a
    // step without committing it.
    platform::View::setTransform(transform);
    m_originalTransform = transform;
}

void GBTouchImageView::setFrame(const platform::Rect& newFrame)
{
    platform::AffineTransform t = transform();
    const platform::Rect oldBounds = bounds();
    // The new frame is set with no transform in place, so that bounds() afterwards gives the plain
    // size for the ratios. The pan waits in t meanwhile.
    platform::View::setTransform(platform::AffineTransform::identity());
    platform::ImageView::setFrame(newFrame);
    if (oldBounds != platform::Rect {}) {
        const platform::Size newSize = bounds().size;
        // Each axis scales on its own: a width going from 200 to 400 turns tx 10 into 20. An axis
        // that was zero has no ratio and keeps its offset.
        if (oldBounds.width() != 0)
            t.tx *= newSize.width / oldBounds.width();
        if (oldBounds.height() != 0)
            t.ty *= newSize.height / oldBounds.height();
    }
    setTransform(t);
}

void GBTouchImageView::setImageFilter(GBImageFilterRef filter)
{
    // Compares the pointers, not the contents: a new filter object with equal values is applied
    // again.
    if (filter == m_imageFilter)
        return;
    m_imageFilter = std::move(filter);
    m_overlay->setBackgroundColor(m_imageFilter && m_imageFilter->imageBrightness ? *m_imageFilter->imageBrightness
                                                                                 : platform::Color::clear());
    // The image shown before is not stored, so a later filter without an image clears or changes
    // the tint but leaves the current image.
    if (m_imageFilter && m_imageFilter->image)
        setImage(m_imageFilter->image);
}

// Counting b as well keeps the result right under rotation: a = 0, b = 2 still gives 2.
double GBTouchImageView::scaleOfTransform(const platform::AffineTransform& t) { return std::sqrt(t.a * t.a + t.b * t.b); }

platform::TouchSet GBTouchImageView::touchesOfView(const platform::TouchSet& touches) const
{
    // Keying by address merges a touch that is both cached and passed in. Cached touches that have
    // died are skipped, and an empty argument yields just the cached ones.
    std::map<const platform::Touch*, platform::TouchRef> all;
    for (const auto& [key, entry] : m_touchBeginPoints)
        if (auto touch = entry.touch.lock())
            all[key] = touch;
    for (const auto& touch : touches)
        if (touch)
            all[touch.get()] = touch;
    platform::TouchSet ordered;
    for (auto& [key, touch] : all)
        ordered.push_back(touch);
    return ordered;
}

platform::AffineTransform GBTouchImageView::incrementalTransformWithTouches(const platform::TouchSet& touches) const
{
    platform::TouchSet sorted = touches;
    std::sort(sorted.begin(), sorted.end(),
        [](const auto& x, const auto& y) { return UITouch_GBSorting::gb_compareByAddress(*x, *y) < 0; });
    if (sorted.empty())
        return platform::AffineTransform::identity();
    const View* parent = superview();
    if (sorted.size() == 1) {
        const platform::Point now = sorted[0]->locationInView(parent);
        const platform::Point begin = cachedBeginPointForTouch(*sorted[0]);
        return platform::AffineTransform::translation(now.x - begin.x, now.y - begin.y);
    }
    // With two or more fingers the two lowest addresses decide and the others are ignored. Going
    // from 100 to 200 apart gives k = 2.
    const double before = touch_image_view_detail::distanceBetween(cachedBeginPointForTouch(*sorted[0]), cachedBeginPointForTouch(*sorted[1]));
    const double after = touch_image_view_detail::distanceBetween(sorted[0]->locationInView(parent), sorted[1]->locationInView(parent));
    // Begin points on the same spot, or two touches without one (both read as zero), leave no
    // distance to divide by.
    if (before <= 0)
        return platform::AffineTransform::identity();
    const double k = after / before;
    return platform::AffineTransform::scale(k, k);
}

void GBTouchImageView::updateTransformForTouches(const platform::TouchSet& touches)
{
    if (!m_allowsTransformChangeOnTouches)
        return;
    // The step is applied after the original transform, so a zoom multiplies the earlier pan: tx
    // 10 zoomed by 2 becomes 20.
    platform::AffineTransform t = m_originalTransform.concat(incrementalTransformWithTouches(touches));
    const double scale = scaleOfTransform(t);
    // A limit of 4 at scale 6 gives r = 2/3 and shrinks. Within the limit r is at least 1, and a
    // limit of -1 makes it negative, so both go past the branch.
    const double r = scale > 0 ? m_maxScaleFactor / scale : 0;
    if (r > 0 && r < 1) {
        t = t.concat(platform::AffineTransform::scale(r, r));
        platform::View::animate(touch_image_view_detail::kSpringBackDuration, [&] { setTransform(t); });
        return;
    }
    setTransform(t);
}

platform::Point GBTouchImageView::cachedBeginPointForTouch(const platform::Touch& touch) const
{
    auto it = m_touchBeginPoints.find(&touch);
    return it == m_touchBeginPoints.end() ? platform::Point {} : it->second.point;
}

// A touch already cached gets its begin point overwritten, which is how a new step starts for it.
void GBTouchImageView::cacheBeginPointForTouches(const platform::TouchSet& touches)
{
    for (const auto& touch : touches)
        if (touch)
            m_touchBeginPoints[touch.get()] = BeginPoint { touch, touch->locationInView(superview()) };
}

void GBTouchImageView::removeTouchesFromCache(const platform::TouchSet& touches)
{
    for (const auto& touch : touches)
        if (touch)
            m_touchBeginPoints.erase(touch.get());
}

void GBTouchImageView::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    // The fingers already down close their gesture step and start a new one
    // from where they are, so the next step starts from the committed look.
    platform::TouchSet others;
    for (const auto& touch : touchesOfView({}))
        if (std::find(touches.begin(), touches.end(), touch) == touches.end())
            others.push_back(touch);
    if (!others.empty()) {
        // Commits before caching again, because the commit still measures from the old begin
        // points.
        updateTransformForTouches(others);
        cacheBeginPointForTouches(others);
    }
    cacheBeginPointForTouches(touches);
    platform::ImageView::touchesBegan(touches, event);
}

void GBTouchImageView::touchesMoved(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    if (m_allowsTransformChangeOnTouches) {
        // Straight onto the view: the original transform stays the step's start.
        platform::View::setTransform(m_originalTransform.concat(incrementalTransformWithTouches(touchesOfView(touches))));
    }
    platform::ImageView::touchesMoved(touches, event);
}

void GBTouchImageView::endTouches(const platform::TouchSet& touches, const platform::Event& event)
{
    // The order matters: the lifting fingers still count in the commit, then leave the cache, and
    // the remaining ones restart from where they are.
    updateTransformForTouches(touchesOfView(touches));
    removeTouchesFromCache(touches);
    cacheBeginPointForTouches(touchesOfView({}));
    platform::ImageView::touchesEnded(touches, event);
}

void GBTouchImageView::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    endTouches(touches, event);
}

void GBTouchImageView::touchesCancelled(const platform::TouchSet& touches, const platform::Event& event)
{
    m_threadAffinity.check();
    // endTouches already passes the touches on as ended, so the next responder gets ended and then
    // cancelled for the same touches.
    endTouches(touches, event);
    platform::ImageView::touchesCancelled(touches, event);
}
