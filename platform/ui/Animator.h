#pragma once
// What the screen shows while views animate: each animated view's centre,
// transform and alpha move from where they were to where the model puts
// them, eased in and out, over the animation's duration. The model (what
// layout and hit testing read) changes at once; only drawing follows the
// animation. Runs only while the window host has installed a scheduler.
// Lives on the main thread with the views it serves.

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/graphics/Geometry.h"

namespace platform {

class View;

struct PresentationState {
    Point center;
    AffineTransform transform;
    double alpha { 1 };
};

class Animator {
public:
    static Animator& shared();

    // Records the present state of every view of every window, runs
    // `changes`, and animates the views whose state changed.
    void animateChanges(double duration, double delay, const std::function<void()>& changes);
    // Animates one view from an explicit state to its model state (or to
    // `to`, for a view about to leave).
    void animate(View& view, const PresentationState& from, double duration);
    void animate(View& view, const PresentationState& from, const PresentationState& to, double duration);

    // What to draw for `view` now.
    PresentationState presentation(const View& view) const;
    bool isAnimating() const { return !m_animations.empty(); }
    // Drops finished animations; answers whether any still run.
    bool tick();

    static PresentationState modelState(const View& view);

private:
    struct Animation {
        std::weak_ptr<View> view;
        PresentationState from;
        PresentationState to;
        bool toModel { true };
        double start { 0 };
        double duration { 0 };
    };
    static double now();
    std::unordered_map<const View*, Animation> m_animations;
};

} // namespace platform
