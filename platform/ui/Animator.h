#pragma once
// What the screen shows while views animate: each animated view's centre,
// bounds (size and origin), transform, alpha and background colour move
// from where they were to where the model puts them, eased in and out,
// over the animation's duration. Transforms move by their parts (scale,
// rotation, shear, translation), so a half-turn keeps its size. The model
// (what layout and hit testing read) changes at once; only drawing follows
// the animation. A view may also run a transition (a cross-dissolve or a
// flip between a picture of its old look and its new one). Runs only while
// the window host has installed a scheduler.
// Lives on the main thread with the views it serves.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class Image;

struct PresentationState {
    Point center;
    Rect bounds;
    AffineTransform transform;
    double alpha { 1 };
    std::optional<Color> backgroundColor;
};

// A transform split into the parts that animate.
struct TransformParts {
    double translateX { 0 }, translateY { 0 };
    double rotation { 0 };
    double scaleX { 1 }, scaleY { 1 };
    double shear { 0 };

    static TransformParts of(const AffineTransform& t);
    AffineTransform compose() const;
};

// The transform `t` of the way (0 to 1) from `from` to `to`, by parts;
// the rotation takes the shorter way round.
AffineTransform interpolateTransform(const AffineTransform& from, const AffineTransform& to, double t);

class Animator {
public:
    static Animator& shared();

    // Records the present state of every view of every window, runs
    // `changes`, and animates the views whose state changed.
    void animateChanges(double duration, double delay, const std::function<void()>& changes);
    // Runs `changes` inside an open `animateChanges` without animating
    // what they change.
    void withoutAnimation(const std::function<void()>& changes);
    // Animates one view from an explicit state to its model state (or to
    // `to`, for a view about to leave).
    void animate(View& view, const PresentationState& from, double duration);
    void animate(View& view, const PresentationState& from, const PresentationState& to, double duration);
    // Forgets the view's animation: it is drawn where the model says.
    void removeAnimations(const View& view);

    // Takes a picture of `view` as it looks now, runs `changes`, and shows
    // the old picture giving way to the new look.
    void transition(View& view, ViewTransition style, double duration, const std::function<void()>& changes);

    // What to draw for `view` now.
    PresentationState presentation(const View& view) const;
    struct TransitionFrame {
        ViewTransition style { ViewTransition::None };
        std::shared_ptr<Image> before;
        double progress { 1 }; // eased, 0 to 1
    };
    // The transition `view` runs now, if any.
    std::optional<TransitionFrame> transitionFrame(const View& view) const;
    bool isAnimating() const { return !m_animations.empty() || !m_transitions.empty(); }
    // Drops finished animations; answers whether any still run.
    bool tick();

    static PresentationState modelState(const View& view);
    static PresentationState interpolate(const PresentationState& from, const PresentationState& to, double t);

private:
    struct Animation {
        std::weak_ptr<View> view;
        PresentationState from;
        PresentationState to;
        bool toModel { true };
        double start { 0 };
        double duration { 0 };
    };
    struct Transition {
        std::weak_ptr<View> view;
        ViewTransition style { ViewTransition::None };
        std::shared_ptr<Image> before;
        double start { 0 };
        double duration { 0 };
    };
    using Recording = std::unordered_map<const View*, std::pair<std::weak_ptr<View>, PresentationState>>;
    static Recording record();
    std::unordered_map<const View*, Animation> m_animations;
    std::unordered_map<const View*, Transition> m_transitions;
    std::vector<Recording*> m_open;
};

} // namespace platform
