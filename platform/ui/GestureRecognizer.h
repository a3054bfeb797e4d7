#pragma once
// Gesture recognisers: they watch the touches that reach their view (and
// its subviews) before the view does, and call their actions as the
// gesture begins, changes and ends.
// Lives on the main thread with the views it serves.

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/Event.h"

namespace platform {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) { return false; }
};

class GestureRecognizer : public Object {
    PLATFORM_CLASS(GestureRecognizer, Object)

public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action) { addAction(std::move(action)); }

    void addAction(Action action) { m_actions.push_back(std::move(action)); }
    // Calls `method` on `target` while the target lives.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&))
    {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](GestureRecognizer& g) {
            if (auto t = weak.lock())
                ((*t).*method)(g);
        });
    }

    GestureState state() const { return m_state; }
    View* view() const { return m_view; }
    void setView(View* view) { m_view = view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool flag) { m_cancelsTouchesInView = flag; }
    bool delaysTouchesEnded() const { return m_delaysTouchesEnded; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    // This recogniser waits until `other` has failed: when it recognises
    // while `other` may still recognise, its state change is held back
    // (`isWaitingForFailure()`) and happens once `other` fails; if `other`
    // recognises, this one fails.
    void requireToFail(const std::shared_ptr<GestureRecognizer>& other) { m_requiredToFail = other; }
    std::shared_ptr<GestureRecognizer> requiredToFail() const { return m_requiredToFail.lock(); }
    bool isWaitingForFailure() const { return m_heldState != GestureState::Possible; }
    // Whether the gesture may still go on after its touches have ended
    // (a multiple tap between its taps).
    virtual bool isAwaitingMoreTouches() const { return false; }
    // Whether this recogniser may still recognise: possible, and touched,
    // waiting for more touches or for another recogniser.
    bool isUndecided() const;
    // Applies a held state change once the required recogniser has failed,
    // or fails once it has recognised; true when something changed.
    bool resolveHeldState();

    // The centroid of the current touches in `view`'s coordinates.
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return m_touches.size(); }

    // Fed by the window.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible once a gesture is over.
    virtual void reset();
    // Time passes (the window calls this from its clock; long press needs it).
    virtual void tick(double now) { }

    void setState(GestureState state);
    bool hasRecognized() const { return m_state == GestureState::Began || m_state == GestureState::Changed || m_state == GestureState::Ended; }

protected:
    void trackTouches(const TouchSet& touches, bool add);
    std::vector<TouchRef> m_touches;

private:
    std::vector<Action> m_actions;
    GestureState m_state { GestureState::Possible };
    View* m_view { nullptr };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    bool m_delaysTouchesEnded { true };
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::weak_ptr<GestureRecognizer> m_requiredToFail;
    GestureState m_heldState { GestureState::Possible };
    Point m_lastLocation;
};

class TapGestureRecognizer : public GestureRecognizer {
    PLATFORM_CLASS(TapGestureRecognizer, GestureRecognizer)

public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int n) { m_taps = n; }
    int numberOfTouchesRequired() const { return m_touchCount; }
    void setNumberOfTouchesRequired(int n) { m_touchCount = n; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void tick(double now) override;
    void reset() override;
    bool isAwaitingMoreTouches() const override { return state() == GestureState::Possible && m_nextTapBy > 0; }

    // The longest pause between the taps of a multiple tap, in seconds.
    static constexpr double kMaximumTapInterval = 0.35;

private:
    int m_taps { 1 };
    int m_touchCount { 1 };
    Point m_start;
    double m_nextTapBy { 0 }; // while between taps: when the next must begin
};

class LongPressGestureRecognizer : public GestureRecognizer {
    PLATFORM_CLASS(LongPressGestureRecognizer, GestureRecognizer)

public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return m_minimum; }
    void setMinimumPressDuration(double seconds) { m_minimum = seconds; }
    double allowableMovement() const { return m_allowable; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void tick(double now) override;
    void reset() override;

private:
    double m_minimum { 0.5 };
    double m_allowable { 10 };
    double m_began { 0 };
    Point m_start;
};

class PanGestureRecognizer : public GestureRecognizer {
    PLATFORM_CLASS(PanGestureRecognizer, GestureRecognizer)

public:
    using GestureRecognizer::GestureRecognizer;
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second.
    Point velocityInView(const View* view) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    Point m_startInWindow;
    Point m_currentInWindow;
    Point m_velocity;
    double m_lastTime { 0 };
};

class PinchGestureRecognizer : public GestureRecognizer {
    PLATFORM_CLASS(PinchGestureRecognizer, GestureRecognizer)

public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return m_scale; }
    void setScale(double s) { m_scale = s; }
    double velocity() const { return m_velocity; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;
    // A pinch without two fingers: the desktop wheel with Ctrl.
    void applyScaleStep(double factor, Point locationInWindow);

private:
    double spread() const;
    double m_scale { 1 };
    double m_startSpread { 0 };
    double m_velocity { 0 };
};

// Two touches turning about each other: `rotation()` in radians since the
// gesture began (clockwise positive, as on screen), `velocity()` in radians
// per second.
class RotationGestureRecognizer : public GestureRecognizer {
    PLATFORM_CLASS(RotationGestureRecognizer, GestureRecognizer)

public:
    using GestureRecognizer::GestureRecognizer;
    double rotation() const { return m_rotation; }
    void setRotation(double radians);
    double velocity() const { return m_velocity; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

    // Turning by less than this does not start the gesture.
    static constexpr double kStartAngle = 0.05;

private:
    double angle() const;
    double m_rotation { 0 };
    double m_startAngle { 0 };
    double m_velocity { 0 };
    double m_lastTime { 0 };
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
    PLATFORM_CLASS(SwipeGestureRecognizer, GestureRecognizer)

public:
    using GestureRecognizer::GestureRecognizer;
    unsigned direction() const { return m_direction; }
    void setDirection(unsigned d) { m_direction = d; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    unsigned m_direction { SwipeRight };
    Point m_start;
    double m_startTime { 0 };
};

} // namespace platform
