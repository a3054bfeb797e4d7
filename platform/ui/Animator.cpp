/*
 * Keeps, for each moving view, where it started and when, and works out on demand what to draw at
 * the current time. Views are compared before and after a change to find what to animate, and
 * tables keyed by view address hold the animations and transitions. Drawing asks presentation and
 * transitionFrame, which change nothing, while tick drops finished entries. Entries hold views
 * weakly, so one whose view has died is passed over and later erased.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace animator_detail {

// In seconds; limits how long an ended animation can hold a view that stays in its window.
constexpr double kLeavingGrace = 1.0;

// A cubic that starts and stops with no speed: 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 gives 0.5.
// The clamp also holds an animation at its start during its delay, when the elapsed time is
// negative.
double ease(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

bool sameColor(const std::optional<Color>& a, const std::optional<Color>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

bool same(const PresentationState& a, const PresentationState& b)
{
    return a.center == b.center && a.bounds == b.bounds && a.transform == b.transform && a.alpha == b.alpha
        && sameColor(a.backgroundColor, b.backgroundColor);
}

// Patterns are not mixed: with one on either side the old background stays until t reaches 1 and
// then switches.
std::optional<Color> mixColor(const std::optional<Color>& from, const std::optional<Color>& to, double t)
{
    if ((from && from->pattern()) || (to && to->pattern()) || (!from && !to))
        return t < 1 ? from : to;
    // No colour fades as the other colour at no opacity.
    Color a = from ? *from : to->withAlpha(0);
    Color b = to ? *to : from->withAlpha(0);
    return Color(mix(a.red(), b.red(), t), mix(a.green(), b.green(), t), mix(a.blue(), b.blue(), t), mix(a.alpha(), b.alpha(), t));
}

void collect(View& v, std::unordered_map<const View*, std::pair<std::weak_ptr<View>, PresentationState>>& out)
{
    out.emplace(&v, std::make_pair(std::weak_ptr<View>(v.self()), Animator::modelState(v)));
    for (auto& s : v.subviews())
        collect(*s, out);
}

} // namespace animator_detail

// Splits the matrix by making (c, d) perpendicular to (a, b): what is taken off is the shear, what
// is left the vertical scale. A mirror image is told by the sign of scaleY, so a scale of (-1, 1)
// comes out as a half-turn with scaleY = -1.
TransformParts TransformParts::of(const AffineTransform& t)
{
    TransformParts p;
    p.translateX = t.tx;
    p.translateY = t.ty;
    double a = t.a, b = t.b, c = t.c, d = t.d;
    p.scaleX = std::hypot(a, b);
    // A zero scale would divide by zero; a and b then stay 0 and the rotation comes out as 0.
    if (p.scaleX > 0) {
        a /= p.scaleX;
        b /= p.scaleX;
    }
    p.shear = a * c + b * d;
    c -= a * p.shear;
    d -= b * p.shear;
    p.scaleY = std::hypot(c, d);
    if (p.scaleY > 0)
        p.shear /= p.scaleY;
    // A mirror image: one scale turns negative.
    if (t.a * t.d - t.b * t.c < 0) {
        p.scaleY = -p.scaleY;
        p.shear = -p.shear;
    }
    p.rotation = std::atan2(b, a);
    return p;
}

AffineTransform TransformParts::compose() const
{
    const double co = std::cos(rotation), s = std::sin(rotation);
    return { co * scaleX, s * scaleX, scaleY * (co * shear - s), scaleY * (s * shear + co), translateX, translateY };
}

AffineTransform interpolateTransform(const AffineTransform& from, const AffineTransform& to, double t)
{
    using animator_detail::mix;
    // The ends are returned as given, since splitting and composing again could bring in rounding.
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    TransformParts f = TransformParts::of(from), g = TransformParts::of(to);
    double turn = g.rotation - f.rotation;
    // From 170 to -170 degrees the plain difference is -340; adding 360 makes it a turn of 20.
    if (turn > std::numbers::pi)
        turn -= 2 * std::numbers::pi;
    else if (turn < -std::numbers::pi)
        turn += 2 * std::numbers::pi;
    TransformParts p;
    p.translateX = mix(f.translateX, g.translateX, t);
    p.translateY = mix(f.translateY, g.translateY, t);
    p.rotation = f.rotation + turn * t;
    p.scaleX = mix(f.scaleX, g.scaleX, t);
    p.scaleY = mix(f.scaleY, g.scaleY, t);
    p.shear = mix(f.shear, g.shear, t);
    return p.compose();
}

Animator& Animator::shared()
{
    static Animator animator;
    return animator;
}

PresentationState Animator::modelState(const View& v)
{
    return { v.center(), v.bounds(), v.transform(), v.alpha(), v.backgroundColor() };
}

PresentationState Animator::interpolate(const PresentationState& from, const PresentationState& to, double t)
{
    using animator_detail::mix;
    if (t >= 1)
        return to;
    PresentationState p;
    p.center = { mix(from.center.x, to.center.x, t), mix(from.center.y, to.center.y, t) };
    p.bounds = { mix(from.bounds.x(), to.bounds.x(), t), mix(from.bounds.y(), to.bounds.y(), t),
        mix(from.bounds.width(), to.bounds.width(), t), mix(from.bounds.height(), to.bounds.height(), t) };
    p.alpha = mix(from.alpha, to.alpha, t);
    p.transform = interpolateTransform(from.transform, to.transform, t);
    p.backgroundColor = animator_detail::mixColor(from.backgroundColor, to.backgroundColor, t);
    return p;
}

Animator::Recording Animator::record()
{
    Recording out;
    for (auto& w : ApplicationWindows::shared().windows())
        animator_detail::collect(*w, out);
    return out;
}

// Views are matched against the recording made first, so one added to a window by `changes` itself
// is not animated.
void Animator::animateChanges(double duration, double delay, const std::function<void()>& changes)
{
    Recording before = record();
    // A view already moving starts from where it is drawn now.
    const double now = AnimationClock::now();
    // Worked out before `changes` runs: an animation that ends at the model would otherwise be
    // read against the new model and start from the wrong place.
    std::unordered_map<const View*, PresentationState> shownBefore;
    for (auto& [key, entry] : before)
        if (auto it = m_animations.find(key); it != m_animations.end() && now < it->second.start + it->second.duration)
            if (auto v = entry.first.lock())
                shownBefore[key] = presentation(*v);
    // Points at a local, so it must be popped before this returns. Nested blocks stack up, and
    // withoutAnimation reads the innermost.
    m_open.push_back(&before);
    if (changes)
        changes();
    m_open.pop_back();
    for (auto& [key, entry] : before) {
        auto v = entry.first.lock();
        // An unchanged view keeps whatever animation it has; a changed one has its entry replaced
        // below.
        if (!v || animator_detail::same(entry.second, modelState(*v)))
            continue;
        auto shown = shownBefore.find(key);
        const PresentationState& from = shown != shownBefore.end() ? shown->second : entry.second;
        m_animations[key] = Animation { v, from, modelState(*v), true, now + delay, duration };
    }
    View::markDisplayDirty();
}

void Animator::withoutAnimation(const std::function<void()>& changes)
{
    if (m_open.empty()) {
        if (changes)
            changes();
        return;
    }
    // What the changes touch counts as already there for the open recording.
    Recording before = record();
    if (changes)
        changes();
    Recording* open = m_open.back();
    for (auto& [key, entry] : before) {
        auto v = entry.first.lock();
        if (!v)
            continue;
        PresentationState now = modelState(*v);
        if (animator_detail::same(entry.second, now))
            continue;
        // With the new state written into the recording, the outer comparison sees no change from
        // here and starts no animation for it.
        if (auto it = open->find(key); it != open->end())
            it->second.second = now;
        // An animation from before would still draw the view on its old way.
        removeAnimations(*v);
    }
}

void Animator::animate(View& view, const PresentationState& from, double duration)
{
    m_animations[&view] = Animation { view.self(), from, modelState(view), true, AnimationClock::now(), duration };
    View::markDisplayDirty();
}

// With toModel false the end state is fixed here and does not follow later changes of the model.
void Animator::animate(View& view, const PresentationState& from, const PresentationState& to, double duration)
{
    m_animations[&view] = Animation { view.self(), from, to, false, AnimationClock::now(), duration };
    View::markDisplayDirty();
}

void Animator::removeAnimations(const View& view)
{
    if (m_animations.erase(&view))
        View::markDisplayDirty();
}

void Animator::transition(View& view, ViewTransition style, double duration, const std::function<void()>& changes)
{
    std::shared_ptr<Image> before;
    // The picture must be taken before `changes` runs. With no style, no duration or a failed
    // snapshot the changes still happen, only without a new transition.
    if (style != ViewTransition::None && duration > 0)
        if (auto picture = snapshotView(view, 2); picture.ok())
            before = picture.value();
    if (changes)
        changes();
    if (before)
        m_transitions[&view] = Transition { view.self(), style, before, AnimationClock::now(), duration };
    View::markDisplayDirty();
}

PresentationState Animator::presentation(const View& view) const
{
    auto it = m_animations.find(&view);
    // A dead entry may share its address with a newer view, which must not take over its
    // animation.
    if (it == m_animations.end() || it->second.view.expired())
        return modelState(view);
    const Animation& a = it->second;
    // Reading the model each time lets the goal move with later changes, for instance a layout,
    // without a new start.
    PresentationState to = a.toModel ? modelState(view) : a.to;
    double t = a.duration > 0 ? animator_detail::ease((AnimationClock::now() - a.start) / a.duration) : 1;
    return interpolate(a.from, to, t);
}

std::optional<Animator::TransitionFrame> Animator::transitionFrame(const View& view) const
{
    auto it = m_transitions.find(&view);
    if (it == m_transitions.end() || it->second.view.expired())
        return std::nullopt;
    const Transition& tr = it->second;
    double t = tr.duration > 0 ? (AnimationClock::now() - tr.start) / tr.duration : 1;
    // A finished transition yields nothing even before tick has removed it.
    if (t >= 1)
        return std::nullopt;
    return TransitionFrame { tr.style, tr.before, animator_detail::ease(t) };
}

bool Animator::tick()
{
    double t = AnimationClock::now();
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        const Animation& a = it->second;
        auto view = a.view.lock();
        const double end = a.start + a.duration;
        // A view animated on its way out keeps its end state until it
        // leaves the window (a moment later), so it never flashes back.
        const bool leaving = view && !a.toModel && view->window() && t < end + animator_detail::kLeavingGrace;
        if (!view || (t >= end && !leaving))
            it = m_animations.erase(it);
        else
            ++it;
    }
    for (auto it = m_transitions.begin(); it != m_transitions.end();) {
        if (it->second.view.expired() || t >= it->second.start + it->second.duration)
            it = m_transitions.erase(it);
        else
            ++it;
    }
    return isAnimating();
}

} // namespace platform
