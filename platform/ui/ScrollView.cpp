/*
 * Scrolls by moving the origin of the view's bounds, driven by fingers, direct calls and timed
 * motion, and draws fading position indicators on top. A drag is measured from its starting offset
 * and stretched past the limits; on release each axis gets its own motion (a glide, a spring or
 * none), and a repeating timer steps both until they rest. The new offsets pass through
 * applyOffset, which asks for layout and tells the delegate. While a drag, release or motion is
 * flagged, keepOffsetInside leaves the content alone, since those paths find the limits
 * themselves. The timer runs only for a view held by a shared pointer.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ScrollView);

namespace scroll_view_detail {

// How stiff the rubber band is: a drag of one view height past the edge
// shows a little over a third of it.
constexpr double kRubberBand = 0.55;
// Slower releases do not glide (points per second).
constexpr double kMinimumGlideSpeed = 20;
// The critically damped spring that brings the content back to an edge.
constexpr double kSpringStiffness = 12;
// Paging settles on its page at this rate (per second).
constexpr double kPagingRate = 12;
// A page turns when dragged this share of a page, or released this fast.
constexpr double kPageTurnShare = 0.15;
constexpr double kPageTurnSpeed = 300;
// Closer and slower than this, a motion has arrived.
constexpr double kRestDistance = 0.5;
constexpr double kRestSpeed = 5;
constexpr double kAnimatedScrollDuration = 0.3;
// After the last activity the indicators stay at full strength for the hold, then fade over the
// next constant, both in seconds.
constexpr double kIndicatorHold = 0.25;
constexpr double kIndicatorFade = 0.3;
constexpr double kFrameInterval = 1.0 / 60;

// Maps the raw distance past an edge to the distance shown, which grows ever more slowly and stays
// below the dimension. With a dimension of 500, 100 raw gives 1 - 1/1.11, or about 49.5 shown.
double stretch(double beyond, double dimension)
{
    if (dimension <= 0 || beyond <= 0)
        return 0;
    return (1 - 1 / (beyond * kRubberBand / dimension + 1)) * dimension;
}

// The inverse of stretch: about 49.5 shown in a dimension of 500 gives back 100 raw.
double unstretch(double shown, double dimension)
{
    if (dimension <= 0 || shown <= 0)
        return 0;
    // At the full dimension the division below would be by zero, so the shown distance is capped
    // just short of it.
    shown = std::min(shown, dimension * 0.99);
    return dimension / kRubberBand * (1 / (1 - shown / dimension) - 1);
}

// Where a finger's raw offset shows, stretched past the edges.
double placeDragged(double raw, double min, double max, bool bounces, double dimension)
{
    if (raw < min)
        return bounces ? min - stretch(min - raw, dimension) : min;
    if (raw > max)
        return bounces ? max + stretch(raw - max, dimension) : max;
    return raw;
}

// Undoes placeDragged for a bouncing axis: an offset within the limits is returned as is, one
// beyond them becomes the raw offset that would show there.
double unplace(double shown, double min, double max, double dimension)
{
    if (shown < min)
        return min - unstretch(min - shown, dimension);
    if (shown > max)
        return max + unstretch(shown - max, dimension);
    return shown;
}

// Eases in and out with zero slope at both ends. A quarter of the time covers 0.0625 * 2.5, about
// 16% of the way.
double smoothStep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace scroll_view_detail

ScrollView::ScrollView() { init(); }
ScrollView::ScrollView(Rect frame) : View(frame) { init(); }

ScrollView::~ScrollView()
{
    if (m_timer)
        m_timer->invalidate();
}

void ScrollView::init()
{
    setClipsToBounds(true);
    // The recogniser calls back through a weak link: the view owns it.
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->setCancelsTouchesInView(true);
    View* self = this;
    // The recogniser forgets its view when the view goes, even mid-drag.
    m_pan->addAction([self](GestureRecognizer& g) {
        if (g.view() == self)
            static_cast<ScrollView*>(self)->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    addGestureRecognizer(m_pan);
}

// Negative, infinite and NaN sizes count as zero here, so the limits computed from the content
// size stay usable whatever was set.
Size ScrollView::usableContentSize() const
{
    auto usable = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    return { usable(m_contentSize.width), usable(m_contentSize.height) };
}

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    setNeedsDisplay();
    keepOffsetInside();
}

void ScrollView::setContentInset(const EdgeInsets& insets)
{
    m_contentInset = insets;
    keepOffsetInside();
}

void ScrollView::setBounds(const Rect& b)
{
    Size old = bounds().size;
    View::setBounds(b);
    // Only a change of size moves the limits. A change of origin alone is scrolling and must be
    // free to pass them, or the rubber band could not show.
    if (old != b.size && !m_applyingOffset)
        keepOffsetInside();
}

void ScrollView::keepOffsetInside()
{
    // A drag or a glide heads for the limits by itself.
    if (m_dragging || m_releasing || m_motion != Motion::None)
        return;
    applyOffset(clamp(contentOffset()));
}

void ScrollView::setScrollEnabled(bool e)
{
    m_scrollEnabled = e;
    m_pan->setEnabled(e);
}

void ScrollView::setDecelerationRate(double rate)
{
    // Staying below 1 keeps the logarithm in glideRate negative, so the rate that glides divide by
    // is above zero.
    m_decelerationRate = std::isfinite(rate) ? std::clamp(rate, 0.5, 0.9999) : kScrollViewDecelerationRateNormal;
}

// Turns the fraction of speed kept per millisecond into an exponential decay rate per second. A
// setting of 0.998 gives about 2.0, so a release at 1000 points per second travels about 500
// points.
double ScrollView::glideRate() const { return -1000 * std::log(m_decelerationRate); }

Point ScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

// The maximum never falls below the minimum, which std::clamp requires. Content 1200 high with a
// bottom inset of 50 in a view 500 high gives 750; content shorter than the view, without insets,
// gives 0 and stays put.
Point ScrollView::maximumContentOffset() const
{
    Point min = minimumContentOffset();
    Size content = usableContentSize();
    double maxX = content.width + m_contentInset.right - bounds().width();
    double maxY = content.height + m_contentInset.bottom - bounds().height();
    return { std::max(min.x, maxX), std::max(min.y, maxY) };
}

bool ScrollView::canScrollHorizontally() const
{
    return maximumContentOffset().x > minimumContentOffset().x || m_alwaysBounceHorizontal;
}

bool ScrollView::canScrollVertically() const
{
    return maximumContentOffset().y > minimumContentOffset().y || m_alwaysBounceVertical;
}

bool ScrollView::bouncesHorizontally() const { return m_bounces && canScrollHorizontally(); }
bool ScrollView::bouncesVertically() const { return m_bounces && canScrollVertically(); }

Point ScrollView::clamp(Point p) const
{
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return { std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y) };
}

// Does not clamp: drags and springs pass offsets beyond the limits on purpose, so callers that
// want the limits clamp first. An unchanged or non-finite offset is dropped without layout or a
// delegate call.
void ScrollView::applyOffset(Point offset)
{
    if (offset == contentOffset() || !std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    Rect b = bounds();
    b.origin = offset;
    m_applyingOffset = true;
    setBounds(b);
    m_applyingOffset = false;
    setNeedsLayout();
    contentOffsetDidChange();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    // Without a shared owner no timer can tick the view, so an animated request then falls through
    // to an immediate jump, and the delegate still hears that the animation ended.
    if (animated && View::areAnimationsEnabled() && View::hasDeferredCallScheduler() && !weak_from_this().expired()) {
        stopMotion();
        const double now = AnimationClock::now();
        Point o = contentOffset();
        // The values are phase, start time, origin, velocity, target, rate and duration; a spring
        // also gives the side of its edge last. Easing uses neither velocity nor rate.
        m_motionX = { AxisMotion::Phase::Ease, now, o.x, 0, offset.x, 0, scroll_view_detail::kAnimatedScrollDuration };
        m_motionY = { AxisMotion::Phase::Ease, now, o.y, 0, offset.y, 0, scroll_view_detail::kAnimatedScrollDuration };
        startMotion(Motion::Animating);
        return;
    }
    // Otherwise the next tick would put the content back on the eased path and undo this offset.
    if (m_motion == Motion::Animating)
        stopMotion();
    applyOffset(offset);
    if (animated)
        if (auto d = delegate())
            d->scrollViewDidEndScrollingAnimation(*this);
}

// The far edges are tested first and the near edges last, so a rectangle larger than the view
// shows its beginning. For a view 100 high at offset 0 and a rectangle from 150 to 300, the first
// test gives 200 and the second brings it back to 150.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Point o = contentOffset();
    Rect b = bounds();
    if (rect.maxY() > b.maxY())
        o.y = rect.maxY() - b.height();
    if (rect.minY() < o.y)
        o.y = rect.minY();
    if (rect.maxX() > b.maxX())
        o.x = rect.maxX() - b.width();
    if (rect.minX() < o.x)
        o.x = rect.minX();
    setContentOffset(clamp(o), animated);
}

void ScrollView::scrollBy(double dx, double dy)
{
    if (!m_scrollEnabled)
        return;
    Point o = contentOffset();
    Point target = clamp({ o.x + dx, o.y + dy });
    if (m_pagingEnabled && bounds().width() > 0) {
        double page = bounds().width();
        double current = std::round(o.x / page);
        // With paging, a horizontal step turns one page whatever its size. With pages of 320 and
        // an offset of 330, a dx of 5 goes from page 1 to page 2, at 640, if the limits allow.
        if (std::abs(dx) > 0)
            target.x = clamp({ (current + (dx > 0 ? 1 : -1)) * page, target.y }).x;
    }
    noteActivity();
    applyOffset(target);
    if (auto d = delegate())
        d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::flashScrollIndicators() { noteActivity(); }

// Dragging and gliding

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureState::Began:
        beginDrag();
        // The gesture may already have moved when it is recognised, so that first translation is
        // applied right away.
        trackDrag(pan.translationInView(nullptr));
        break;
    case GestureState::Changed: trackDrag(pan.translationInView(nullptr)); break;
    case GestureState::Ended: endDrag(pan.velocityInView(nullptr)); break;
    // A cancelled drag ends like a release at zero speed, so stretched content still springs back
    // and paging still settles.
    case GestureState::Cancelled: endDrag({}); break;
    default: break;
    }
}

void ScrollView::beginDrag()
{
    using namespace scroll_view_detail;
    // A finger on gliding content catches it where it is.
    stopMotion();
    Animator::shared().removeAnimations(*this);
    m_dragging = true;
    Point o = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
    // Stored unstretched, because trackDrag stretches it again. Content caught about 49.5 past the
    // edge of a 500 point view starts from 100 raw, so it does not jump under the finger.
    m_dragStartOffset = { unplace(o.x, min.x, max.x, bounds().width()), unplace(o.y, min.y, max.y, bounds().height()) };
    noteActivity();
    if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
}

void ScrollView::trackDrag(Point t)
{
    using namespace scroll_view_detail;
    if (!m_dragging)
        return;
    Point o = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
    // The content follows the finger, so the offset moves the opposite way. Measuring from the
    // start of the drag, not from the last shown offset, keeps the stretch from being applied
    // twice.
    Point raw { m_dragStartOffset.x - t.x, m_dragStartOffset.y - t.y };
    Point shown = o;
    if (canScrollHorizontally())
        shown.x = placeDragged(raw.x, min.x, max.x, bouncesHorizontally(), bounds().width());
    if (canScrollVertically())
        shown.y = placeDragged(raw.y, min.y, max.y, bouncesVertically(), bounds().height());
    noteActivity();
    applyOffset(shown);
}

Point ScrollView::pagingTarget(Point o, Point v) const
{
    using namespace scroll_view_detail;
    Point target = o;
    auto axis = [&](double offset, double start, double speed, double page) {
        // Pages count from where the drag began, so one drag turns at most one page. With pages of
        // 320 and a start at 320, an offset of 370 has moved 50, more than the 48 needed, and the
        // target is 640.
        double first = std::round(start / page);
        double moved = offset - start;
        double next = first;
        if (moved > page * kPageTurnShare || speed > kPageTurnSpeed)
            next = first + 1;
        else if (moved < -page * kPageTurnShare || speed < -kPageTurnSpeed)
            next = first - 1;
        return next * page;
    };
    if (bounds().width() > 0 && canScrollHorizontally())
        target.x = axis(o.x, m_dragStartOffset.x, v.x, bounds().width());
    if (bounds().height() > 0 && canScrollVertically() && maximumContentOffset().y > minimumContentOffset().y)
        target.y = axis(o.y, m_dragStartOffset.y, v.y, bounds().height());
    return clamp(target);
}

// Picks the motion of one axis for a release with no special target. A glide that will overrun an
// edge is still planned as a plain glide; stepAxis turns it into a spring when it gets there.
ScrollView::AxisMotion ScrollView::releaseMotion(double o, double v, double min, double max, double now) const
{
    using namespace scroll_view_detail;
    AxisMotion m;
    m.start = now;
    m.origin = o;
    if (o < min || o > max) {
        // Stretched past an edge: spring back, whatever the speed.
        m.phase = AxisMotion::Phase::Spring;
        m.side = o < min ? -1 : 1;
        m.target = o < min ? min : max;
        m.velocity = v;
        m.rate = kSpringStiffness;
        return m;
    }
    if (std::abs(v) < kMinimumGlideSpeed)
        return m;
    m.phase = AxisMotion::Phase::Glide;
    m.velocity = v;
    m.rate = glideRate();
    return m;
}

void ScrollView::endDrag(Point fingerVelocity)
{
    using namespace scroll_view_detail;
    if (!m_dragging)
        return;
    auto keep = weak_from_this().lock(); // through the delegate's calls
    const double now = AnimationClock::now();
    // Finger velocity becomes offset velocity, hence the sign change. An axis that cannot scroll
    // gets none.
    Point v { canScrollHorizontally() ? -fingerVelocity.x : 0, canScrollVertically() ? -fingerVelocity.y : 0 };
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        v = {};
    Point o = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
    const bool paging = m_pagingEnabled;
    const double rate = glideRate();

    // Where the content would come to rest.
    Point rest = o;
    if (paging) {
        rest = pagingTarget(o, v);
    } else {
        if (std::abs(v.x) >= kMinimumGlideSpeed)
            rest.x = o.x + v.x / rate;
        if (std::abs(v.y) >= kMinimumGlideSpeed)
            rest.y = o.y + v.y / rate;
        rest = clamp(rest);
    }
    Point target = rest;
    auto d = delegate();
    if (d)
        d->scrollViewWillEndDragging(*this, v, target);
    // The delegate can change the target, so a value that is not finite falls back to the computed
    // rest.
    if (!std::isfinite(target.x) || !std::isfinite(target.y))
        target = rest;

    // Each axis: springs back, glides on, or settles on a chosen target
    // (a page, or where the delegate asked) by gliding just that far.
    auto plan = [&](double offset, double speed, double lo, double hi, double restAt, double asked) {
        if (paging || asked != restAt) {
            AxisMotion m;
            if (offset < lo || offset > hi || asked != offset) {
                // A glide covers velocity / rate, so this starting velocity lands it exactly on
                // the target. A page target 270 points away at a rate of 12 starts at 3240 points
                // per second, whatever the finger's speed was.
                double r = paging ? kPagingRate : rate;
                m = { AxisMotion::Phase::Glide, now, offset, (asked - offset) * r, 0, r, 0, 0 };
            }
            return m;
        }
        return releaseMotion(offset, speed, lo, hi, now);
    };
    // (Running into an edge is handled as the glide goes: it may move.)
    m_motionX = plan(o.x, v.x, min.x, max.x, rest.x, target.x);
    m_motionY = plan(o.y, v.y, min.y, max.y, rest.y, target.y);
    const bool decelerate = m_motionX.phase != AxisMotion::Phase::Idle || m_motionY.phase != AxisMotion::Phase::Idle;

    m_dragging = false;
    // While this is set, limits changed by the delegate do not clamp the offset at once; the
    // spring set up below can then carry the content to them.
    m_releasing = true;
    if (d)
        d->scrollViewDidEndDragging(*this, decelerate);
    m_releasing = false;
    // The delegate may have moved the limits (a refresh header showing).
    Point after = contentOffset();
    min = minimumContentOffset();
    max = maximumContentOffset();
    // An axis that already has a motion is left alone. One that was to stay put but now lies
    // outside the limits gets a spring from standstill.
    auto springIfOutside = [&](AxisMotion& m, double offset, double lo, double hi) {
        if (m.phase == AxisMotion::Phase::Idle && (offset < lo || offset > hi))
            m = { AxisMotion::Phase::Spring, now, offset, 0, offset < lo ? lo : hi, kSpringStiffness, 0, offset < lo ? -1 : 1 };
    };
    springIfOutside(m_motionX, after.x, min.x, max.x);
    springIfOutside(m_motionY, after.y, min.y, max.y);
    if (m_motionX.phase == AxisMotion::Phase::Idle && m_motionY.phase == AxisMotion::Phase::Idle) {
        noteActivity();
        return;
    }
    if (d)
        d->scrollViewWillBeginDecelerating(*this);
    startMotion(Motion::Decelerating);
}

void ScrollView::startMotion(Motion kind)
{
    m_motion = kind;
    noteActivity();
}

// Drops the motion of both axes without telling the delegate; the end callbacks are sent by
// motionTick when a motion runs out by itself.
void ScrollView::stopMotion()
{
    m_motion = Motion::None;
    m_motionX = {};
    m_motionY = {};
}

// Gives the offset of one axis at a given time, and sets the phase to Idle on arrival. Positions
// come from the start time by formula, not by adding up steps, so late ticks do not change the
// path.
double ScrollView::stepAxis(AxisMotion& m, double min, double max, bool bounces, double dimension, double now)
{
    using namespace scroll_view_detail;
    using Phase = AxisMotion::Phase;
    double t = std::max(0.0, now - m.start);
    if (m.phase == Phase::Ease) {
        double f = m.duration > 0 ? t / m.duration : 1;
        if (f >= 1) {
            m.phase = Phase::Idle;
            return m.target;
        }
        return m.origin + (m.target - m.origin) * smoothStep(f);
    }
    if (m.phase == Phase::Glide) {
        const double lambda = m.rate;
        const double decay = std::exp(-lambda * t);
        double pos = m.origin + m.velocity / lambda * (1 - decay);
        double vel = m.velocity * decay;
        // Running out past an edge: held there, or sprung back.
        bool pastMin = pos < min && vel < 0, pastMax = pos > max && vel > 0;
        if (pastMin || pastMax) {
            double edge = pastMin ? min : max;
            if (!bounces) {
                m.phase = Phase::Idle;
                return edge;
            }
            double startAt = now, from = pos, speed = vel;
            if (m.origin >= min && m.origin <= max) {
                // From the moment it crossed the edge.
                double q = 1 - (edge - m.origin) * lambda / m.velocity;
                if (q > 0 && q <= 1) {
                    startAt = m.start - std::log(q) / lambda;
                    from = edge;
                    speed = m.velocity * q;
                }
            }
            double stiffness = kSpringStiffness;
            if (dimension > 0)
                stiffness = std::max(stiffness, std::abs(speed) / (std::numbers::e * 0.25 * dimension));
            m = { Phase::Spring, startAt, from, speed, edge, stiffness, 0, pastMin ? -1 : 1 };
            // The phase is now Spring, so this goes one level deep and ends in the spring branch
            // below.
            return stepAxis(m, min, max, bounces, dimension, now);
        }
        // The decay never quite reaches its end, so once the remaining distance is small the
        // content is put exactly on the final spot.
        if (std::abs(m.velocity / lambda * decay) < kRestDistance) {
            m.phase = Phase::Idle;
            return m.origin + m.velocity / lambda;
        }
        return pos;
    }
    if (m.phase == Phase::Spring) {
        // The edge may have moved since the spring started: it follows.
        double edge = m.side < 0 ? min : m.side > 0 ? max : m.target;
        // The closed form of a critically damped spring, with its velocity as the derivative. It
        // reads the motion by reference, so a call after the restart below uses the new values.
        auto at = [&](double time, double& vel) {
            const double w = m.rate, x0 = m.origin - m.target, v0 = m.velocity;
            const double e = std::exp(-w * time);
            vel = ((v0 + w * x0) - w * (x0 + (v0 + w * x0) * time)) * e;
            return m.target + (x0 + (v0 + w * x0) * time) * e;
        };
        double vel = 0;
        double pos = at(t, vel);
        if (edge != m.target) {
            // Restarting from the present position and velocity lets the content head for the
            // moved edge without a jump.
            m = { Phase::Spring, now, pos, vel, edge, m.rate, 0, m.side };
            t = 0;
            pos = at(0, vel);
        }
        // Both tests are needed: a spring that has just left its edge is close to it but still
        // fast.
        if (std::abs(pos - m.target) < kRestDistance && std::abs(vel) < kRestSpeed) {
            m.phase = Phase::Idle;
            return m.target;
        }
        return pos;
    }
    return m.origin;
}

bool ScrollView::stepMotion(double now)
{
    using Phase = AxisMotion::Phase;
    Point o = contentOffset(), min = minimumContentOffset(), max = maximumContentOffset();
    Point next = o;
    if (m_motionX.phase != Phase::Idle)
        next.x = stepAxis(m_motionX, min.x, max.x, bouncesHorizontally(), bounds().width(), now);
    if (m_motionY.phase != Phase::Idle)
        next.y = stepAxis(m_motionY, min.y, max.y, bouncesVertically(), bounds().height(), now);
    // Both axes are applied together, so a diagonal motion tells the delegate once per tick.
    applyOffset(next);
    return m_motionX.phase != Phase::Idle || m_motionY.phase != Phase::Idle;
}

void ScrollView::motionTick()
{
    // Holds the view through the delegate's calls, which might otherwise release the last
    // reference to it.
    auto keep = weak_from_this().lock();
    const double now = AnimationClock::now();
    // The motion is checked again after the step, because the delegate may have stopped it while
    // being told of the scroll; no end is reported then.
    if (m_motion != Motion::None && !stepMotion(now) && m_motion != Motion::None) {
        Motion ended = m_motion;
        // Cleared before the delegate is told, so that a new motion started from the callback is
        // not wiped out.
        stopMotion();
        noteActivity();
        if (auto d = delegate()) {
            if (ended == Motion::Decelerating)
                d->scrollViewDidEndDecelerating(*this);
            else
                d->scrollViewDidEndScrollingAnimation(*this);
        }
    }
    const double alpha = scrollIndicatorAlpha();
    // At full strength the indicators do not change by themselves. During the fade each tick
    // redraws, including the one that finds them gone.
    if (alpha < 1)
        markDisplayDirty();
    // The timer also serves the fade, so it outlives the motion and goes only when nothing moves
    // and nothing shows. The next noteActivity makes a new one.
    if (m_motion == Motion::None && !m_dragging && alpha <= 0 && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void ScrollView::noteActivity()
{
    m_lastActivity = AnimationClock::now();
    markDisplayDirty();
    if (m_timer && m_timer->isValid())
        return;
    // The timer's callback holds the view weakly, so a running timer does not keep it alive.
    std::weak_ptr<Object> weak = weak_from_this();
    if (weak.expired())
        return; // not held by a shared pointer: nothing can tick it
    m_timer = Timer::create(scroll_view_detail::kFrameInterval, true, [weak](Timer&) {
        if (auto self = weak.lock())
            static_cast<ScrollView&>(*self).motionTick();
    });
    RunLoop::current()->addTimer(m_timer, kRunLoopCommonModes);
}

double ScrollView::scrollIndicatorAlpha() const
{
    using namespace scroll_view_detail;
    if (m_dragging || m_motion != Motion::None)
        return 1;
    double since = AnimationClock::now() - m_lastActivity;
    if (since < kIndicatorHold)
        return 1;
    // With a hold of 0.25 and a fade of 0.3 seconds, 0.4 seconds after the last activity gives
    // 0.5, and 0.55 seconds gives 0.
    return std::max(0.0, 1 - (since - kIndicatorHold) / kIndicatorFade);
}

void ScrollView::setMinimumZoomScale(double s)
{
    m_minZoom = s;
    // Lowering the minimum can open the zoom range too, so the check that adds the pinch
    // recogniser runs again.
    setMaximumZoomScale(m_maxZoom);
}

void ScrollView::setMaximumZoomScale(double s)
{
    m_maxZoom = s;
    if (m_maxZoom > m_minZoom && !m_pinch) {
        m_pinch = std::make_shared<PinchGestureRecognizer>();
        View* self = this;
        m_pinch->addAction([self](GestureRecognizer& g) {
            if (g.view() == self)
                static_cast<ScrollView*>(self)->handlePinch(static_cast<PinchGestureRecognizer&>(g));
        });
        addGestureRecognizer(m_pinch);
    }
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch)
{
    if (pinch.state() == GestureState::Began)
        m_pinchStartScale = m_zoomScale;
    m_zooming = pinch.state() == GestureState::Began || pinch.state() == GestureState::Changed;
    // The pinch scale is taken relative to the zoom at its start: a pinch of 1.5 begun at a zoom
    // of 2 asks for 3, before setZoomScale limits it.
    setZoomScale(m_pinchStartScale * pinch.scale());
    if (pinch.state() == GestureState::Ended)
        if (auto d = delegate())
            d->scrollViewDidEndZooming(*this, nullptr, m_zoomScale);
}

// Without a view to zoom only the number is kept. The scale takes effect at once, as the second
// argument is not used.
void ScrollView::setZoomScale(double scale, bool)
{
    auto d = delegate();
    std::shared_ptr<View> target = d ? d->viewForZooming(*this) : nullptr;
    scale = std::clamp(scale, m_minZoom, std::max(m_minZoom, m_maxZoom));
    if (!target) {
        m_zoomScale = scale;
        return;
    }
    m_zoomScale = scale;
    Size natural = target->bounds().size;
    target->setTransform(AffineTransform::scale(scale, scale));
    Rect f = target->frame();
    // Half the transformed frame as the centre puts the zoomed view's corner at the content's
    // origin. A view of 200 by 100 at scale 2 gets its centre at (200, 100) and a content size of
    // 400 by 200.
    target->setCenter({ f.width() / 2, f.height() / 2 });
    setContentSize({ natural.width * scale, natural.height * scale });
    // setContentSize leaves the offset alone during a drag or motion, or if the size is unchanged,
    // so it is clamped here in any case.
    applyOffset(clamp(contentOffset()));
    d->scrollViewDidZoom(*this);
}

void ScrollView::drawOverlay(GraphicsContext& context)
{
    const double alpha = scrollIndicatorAlpha();
    if (alpha <= 0)
        return;
    // The origin of the bounds is the scroll offset, so positions taken from them keep the
    // indicators fixed in the visible area.
    const Rect b = bounds();
    const Size content = usableContentSize();
    const Color color = m_indicatorStyle == ScrollIndicatorStyle::White ? Color(1, 1, 1, 0.6 * alpha) : Color(0, 0, 0, 0.35 * alpha);
    context.setFillColor(color);
    if (m_showsV && content.height > b.height() && b.height() > 0) {
        // The length is the visible share of the content, but at least 36 points. A view 500 high
        // over 2000 gives 125, and at offset 750 of 1500 it lies halfway, 187.5 down.
        double h = std::max(36.0, b.height() * b.height() / content.height);
        double travel = std::max(1.0, content.height - b.height());
        double share = std::clamp(contentOffset().y / travel, 0.0, 1.0);
        context.fillPath(Path::roundedRect({ b.maxX() - 5, b.y() + (b.height() - h) * share, 2.5, h }, 1.25));
    }
    if (m_showsH && content.width > b.width() && b.width() > 0) {
        double w = std::max(36.0, b.width() * b.width() / content.width);
        double travel = std::max(1.0, content.width - b.width());
        // Clamped, so that the indicator stops at the end of its track while the content is
        // stretched past an edge.
        double share = std::clamp(contentOffset().x / travel, 0.0, 1.0);
        context.fillPath(Path::roundedRect({ b.x() + (b.width() - w) * share, b.maxY() - 5, w, 2.5 }, 1.25));
    }
}

} // namespace platform
