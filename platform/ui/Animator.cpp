#include "platform/ui/Animator.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

double ease(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

bool same(const PresentationState& a, const PresentationState& b)
{
    return a.center == b.center && a.transform == b.transform && a.alpha == b.alpha;
}

void collect(View& v, std::vector<std::pair<std::weak_ptr<View>, PresentationState>>& out)
{
    out.emplace_back(v.self(), Animator::modelState(v));
    for (auto& s : v.subviews())
        collect(*s, out);
}

} // namespace

Animator& Animator::shared()
{
    static Animator animator;
    return animator;
}

double Animator::now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

PresentationState Animator::modelState(const View& v) { return { v.center(), v.transform(), v.alpha() }; }

void Animator::animateChanges(double duration, double delay, const std::function<void()>& changes)
{
    std::vector<std::pair<std::weak_ptr<View>, PresentationState>> before;
    for (auto& w : ApplicationWindows::shared().windows())
        collect(*w, before);
    if (changes)
        changes();
    for (auto& [weak, state] : before) {
        auto v = weak.lock();
        if (!v || same(state, modelState(*v)))
            continue;
        // A view already moving starts from where it is drawn now.
        PresentationState from = m_animations.count(v.get()) ? presentation(*v) : state;
        Animation a { v, from, modelState(*v), true, now() + delay, duration };
        m_animations[v.get()] = a;
    }
    View::markDisplayDirty();
}

void Animator::animate(View& view, const PresentationState& from, double duration)
{
    m_animations[&view] = Animation { view.self(), from, modelState(view), true, now(), duration };
    View::markDisplayDirty();
}

void Animator::animate(View& view, const PresentationState& from, const PresentationState& to, double duration)
{
    m_animations[&view] = Animation { view.self(), from, to, false, now(), duration };
    View::markDisplayDirty();
}

PresentationState Animator::presentation(const View& view) const
{
    auto it = m_animations.find(&view);
    if (it == m_animations.end() || it->second.view.expired())
        return modelState(view);
    const Animation& a = it->second;
    PresentationState to = a.toModel ? modelState(view) : a.to;
    double t = a.duration > 0 ? ease((now() - a.start) / a.duration) : 1;
    if (t >= 1)
        return to;
    PresentationState p;
    p.center = { mix(a.from.center.x, to.center.x, t), mix(a.from.center.y, to.center.y, t) };
    p.alpha = mix(a.from.alpha, to.alpha, t);
    const AffineTransform& f = a.from.transform;
    const AffineTransform& g = to.transform;
    p.transform = { mix(f.a, g.a, t), mix(f.b, g.b, t), mix(f.c, g.c, t), mix(f.d, g.d, t), mix(f.tx, g.tx, t), mix(f.ty, g.ty, t) };
    return p;
}

bool Animator::tick()
{
    double t = now();
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        if (it->second.view.expired() || t >= it->second.start + it->second.duration)
            it = m_animations.erase(it);
        else
            ++it;
    }
    return !m_animations.empty();
}

} // namespace platform
