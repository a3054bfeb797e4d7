#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/View.h"

namespace platform {

PLATFORM_DEFINE_CLASS(GestureRecognizer);
PLATFORM_DEFINE_CLASS(TapGestureRecognizer);
PLATFORM_DEFINE_CLASS(LongPressGestureRecognizer);
PLATFORM_DEFINE_CLASS(PanGestureRecognizer);
PLATFORM_DEFINE_CLASS(PinchGestureRecognizer);
PLATFORM_DEFINE_CLASS(SwipeGestureRecognizer);
PLATFORM_DEFINE_CLASS(RotationGestureRecognizer);

namespace gesture_recognizer_detail {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
} // namespace gesture_recognizer_detail

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled && (m_state == GestureState::Began || m_state == GestureState::Changed))
        setState(GestureState::Cancelled);
}

void GestureRecognizer::setState(GestureState state)
{
    const bool starting = m_state == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended);
    if (starting) {
        if (auto other = requiredToFail(); other && other.get() != this) {
            if (other->hasRecognized()) {
                m_state = GestureState::Failed;
                m_heldState = GestureState::Possible;
                return;
            }
            if (other->isUndecided()) {
                m_heldState = state;
                return;
            }
        }
        // The delegate is asked when the gesture would really begin.
        if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
            m_state = GestureState::Failed;
            m_heldState = GestureState::Possible;
            return;
        }
    }
    m_state = state;
    if (state != GestureState::Possible)
        m_heldState = GestureState::Possible;
    if (state == GestureState::Failed || state == GestureState::Possible)
        return;
    auto keep = shared_from_this();
    for (auto& action : std::vector<Action>(m_actions))
        action(*this);
}

bool GestureRecognizer::isUndecided() const
{
    return m_state == GestureState::Possible && (!m_touches.empty() || isAwaitingMoreTouches() || isWaitingForFailure());
}

bool GestureRecognizer::resolveHeldState()
{
    if (!isWaitingForFailure())
        return false;
    auto other = requiredToFail();
    if (other && other->hasRecognized()) {
        m_heldState = GestureState::Possible;
        m_state = GestureState::Failed;
        return true;
    }
    if (other && other->isUndecided())
        return false;
    GestureState held = m_heldState;
    m_heldState = GestureState::Possible;
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this)) {
        m_state = GestureState::Failed;
        return true;
    }
    m_state = held;
    auto keep = shared_from_this();
    for (auto& action : std::vector<Action>(m_actions))
        action(*this);
    return true;
}

void GestureRecognizer::reset()
{
    m_state = GestureState::Possible;
    m_heldState = GestureState::Possible;
    m_touches.clear();
}

void GestureRecognizer::trackTouches(const TouchSet& touches, bool add)
{
    for (auto& t : touches) {
        auto it = std::find(m_touches.begin(), m_touches.end(), t);
        if (add && it == m_touches.end())
            m_touches.push_back(t);
        else if (!add && it != m_touches.end())
            m_touches.erase(it);
    }
    if (!m_touches.empty()) {
        Point c;
        for (auto& t : m_touches) {
            c.x += t->locationInWindow().x;
            c.y += t->locationInWindow().y;
        }
        m_lastLocation = { c.x / m_touches.size(), c.y / m_touches.size() };
    }
}

Point GestureRecognizer::locationInView(const View* view) const
{
    // Window coordinates are those of the root of the view's tree.
    if (!view)
        return m_lastLocation;
    return view->convertPointFrom(m_lastLocation, nullptr);
}

void GestureRecognizer::touchesBegan(const TouchSet& t, const Event&) { trackTouches(t, true); }
void GestureRecognizer::touchesMoved(const TouchSet& t, const Event&) { trackTouches(t, true); }
void GestureRecognizer::touchesEnded(const TouchSet& t, const Event&)
{
    trackTouches(t, true);
    trackTouches(t, false);
}
void GestureRecognizer::touchesCancelled(const TouchSet& t, const Event&)
{
    trackTouches(t, false);
    if (m_state == GestureState::Began || m_state == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        m_state = GestureState::Failed;
}

// Tap

void TapGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesBegan(t, e);
    if (state() != GestureState::Possible)
        return;
    if (m_nextTapBy > 0) {
        // The next tap of a multiple tap: in time, and counted as the next.
        if (e.timestamp() > m_nextTapBy || t.front()->tapCount() == 1) {
            setState(GestureState::Failed);
            return;
        }
        m_nextTapBy = 0;
    }
    if (static_cast<int>(m_touches.size()) > m_touchCount) {
        setState(GestureState::Failed);
        return;
    }
    m_start = t.front()->locationInWindow();
}

void TapGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesMoved(t, e);
    if (state() == GestureState::Possible && gesture_recognizer_detail::distance(t.front()->locationInWindow(), m_start) > 10)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesEnded(t, e);
    if (state() != GestureState::Possible || isWaitingForFailure())
        return;
    if (t.front()->tapCount() >= m_taps)
        setState(GestureState::Ended);
    else
        m_nextTapBy = e.timestamp() + kMaximumTapInterval;
}

void TapGestureRecognizer::tick(double now)
{
    if (isAwaitingMoreTouches() && now > m_nextTapBy)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_nextTapBy = 0;
}

// Long press

void LongPressGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesBegan(t, e);
    m_began = e.timestamp();
    m_start = t.front()->locationInWindow();
}

void LongPressGestureRecognizer::tick(double now)
{
    if (state() == GestureState::Possible && !m_touches.empty() && now - m_began >= m_minimum)
        setState(GestureState::Began);
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesMoved(t, e);
    tick(e.timestamp());
    if (state() == GestureState::Possible && gesture_recognizer_detail::distance(t.front()->locationInWindow(), m_start) > m_allowable)
        setState(GestureState::Failed);
    else if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e)
{
    tick(e.timestamp());
    GestureRecognizer::touchesEnded(t, e);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_began = 0;
}

// Pan

void PanGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesBegan(t, e);
    if (m_touches.size() == 1) {
        m_startInWindow = m_currentInWindow = t.front()->locationInWindow();
        m_lastTime = e.timestamp();
    }
}

void PanGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesMoved(t, e);
    Point p = t.front()->locationInWindow();
    double dt = e.timestamp() - m_lastTime;
    if (dt > 0)
        m_velocity = { (p.x - m_currentInWindow.x) / dt, (p.y - m_currentInWindow.y) / dt };
    m_lastTime = e.timestamp();
    m_currentInWindow = p;
    if (state() == GestureState::Possible) {
        if (gesture_recognizer_detail::distance(p, m_startInWindow) >= 10)
            setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesEnded(t, e);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

Point PanGestureRecognizer::translationInView(const View* view) const
{
    if (!view)
        return { m_currentInWindow.x - m_startInWindow.x, m_currentInWindow.y - m_startInWindow.y };
    Point a = view->convertPointFrom(m_startInWindow, nullptr);
    Point b = view->convertPointFrom(m_currentInWindow, nullptr);
    return { b.x - a.x, b.y - a.y };
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view)
{
    Point current = view ? view->convertPointFrom(m_currentInWindow, nullptr) : m_currentInWindow;
    Point start { current.x - translation.x, current.y - translation.y };
    m_startInWindow = view ? view->convertPointTo(start, nullptr) : start;
}

Point PanGestureRecognizer::velocityInView(const View*) const { return m_velocity; }

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_velocity = {};
}

// Pinch

double PinchGestureRecognizer::spread() const
{
    if (m_touches.size() < 2)
        return 0;
    return gesture_recognizer_detail::distance(m_touches[0]->locationInWindow(), m_touches[1]->locationInWindow());
}

void PinchGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesBegan(t, e);
    if (m_touches.size() == 2)
        m_startSpread = spread() / m_scale;
}

void PinchGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesMoved(t, e);
    if (m_touches.size() < 2 || m_startSpread <= 0)
        return;
    m_scale = spread() / m_startSpread;
    if (state() == GestureState::Possible)
        setState(GestureState::Began);
    else if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesEnded(t, e);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible && m_touches.empty())
        setState(GestureState::Failed);
}

void PinchGestureRecognizer::applyScaleStep(double factor, Point location)
{
    m_scale *= factor;
    auto touch = std::make_shared<Touch>(location, 0);
    trackTouches({ touch }, true);
    trackTouches({ touch }, false);
    if (state() == GestureState::Possible)
        setState(GestureState::Began);
    else if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void PinchGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_scale = 1;
    m_startSpread = 0;
}

// Rotation

double RotationGestureRecognizer::angle() const
{
    if (m_touches.size() < 2)
        return 0;
    Point a = m_touches[0]->locationInWindow(), b = m_touches[1]->locationInWindow();
    return std::atan2(b.y - a.y, b.x - a.x);
}

void RotationGestureRecognizer::setRotation(double radians)
{
    // Later turns count from here.
    m_startAngle += m_rotation - radians;
    m_rotation = radians;
}

void RotationGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesBegan(t, e);
    if (m_touches.size() == 2) {
        m_startAngle = angle() - m_rotation;
        m_lastTime = e.timestamp();
    }
}

void RotationGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesMoved(t, e);
    if (m_touches.size() < 2)
        return;
    // The turn since the start, taken the short way round.
    double turned = std::remainder(angle() - m_startAngle, 2 * M_PI);
    double dt = e.timestamp() - m_lastTime;
    if (dt > 0)
        m_velocity = std::remainder(turned - m_rotation, 2 * M_PI) / dt;
    m_lastTime = e.timestamp();
    m_rotation = turned;
    if (state() == GestureState::Possible) {
        if (std::abs(m_rotation) >= kStartAngle)
            setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void RotationGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesEnded(t, e);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible && m_touches.empty())
        setState(GestureState::Failed);
}

void RotationGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    m_rotation = 0;
    m_startAngle = 0;
    m_velocity = 0;
}

// Swipe

void SwipeGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesBegan(t, e);
    m_start = t.front()->locationInWindow();
    m_startTime = e.timestamp();
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e)
{
    GestureRecognizer::touchesEnded(t, e);
    if (state() != GestureState::Possible)
        return;
    Point end = t.front()->locationInWindow();
    double dx = end.x - m_start.x, dy = end.y - m_start.y;
    unsigned seen = 0;
    if (std::abs(dx) >= 50 && std::abs(dx) > 2 * std::abs(dy))
        seen = dx > 0 ? SwipeRight : SwipeLeft;
    else if (std::abs(dy) >= 50 && std::abs(dy) > 2 * std::abs(dx))
        seen = dy > 0 ? SwipeDown : SwipeUp;
    if (seen && (seen & m_direction) && e.timestamp() - m_startTime < 0.6)
        setState(GestureState::Ended);
    else
        setState(GestureState::Failed);
}

void SwipeGestureRecognizer::reset() { GestureRecognizer::reset(); }

} // namespace platform
