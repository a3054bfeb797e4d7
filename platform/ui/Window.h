#pragma once
// A window: the root of a view tree shown on the screen, with a root view
// controller, a level, key status, and the touch and key dispatch that
// the window host (or a test) feeds it.
//
// Lives on the thread that made it (the main thread in the application);
// Debug builds check that at the entry points.

#include <map>
#include <memory>

#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

class ViewController;
class GestureRecognizer;

inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

class Window : public View {
    PLATFORM_CLASS(Window, View)

public:
    Window();
    explicit Window(Rect frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    double windowLevel() const { return m_level; }
    void setWindowLevel(double level) { m_level = level; }
    bool isKeyWindow() const;
    void makeKeyWindow();
    void makeKeyAndVisible();
    bool isLayoutIsland() const override { return true; }

    // The innermost presented controller reachable from the root.
    ViewController* topViewController() const;

    // Event delivery: hit testing, gesture recognisers, then the view.
    void sendEvent(const Event& event);
    // Synthesised touches, for the host and for tests; `time` in seconds.
    void touchDown(Point location, double time, int touchId = 0);
    void touchMove(Point location, double time, int touchId = 0);
    void touchUp(Point location, double time, int touchId = 0);
    // The system took the touch away (its release will not come).
    void touchCancel(double time, int touchId = 0);
    void cancelTouches(double time);
    // A tap: down and up at one place.
    void tap(Point location, double time);
    // Passes time to recognisers that wait (long press, the pause after a
    // tap of a multiple tap, a recogniser held until another fails).
    void tick(double time);
    // Keys typed while a responder in this window has the focus.
    void typeText(const std::string& text);
    void pressBackspace();
    void pressReturn();
    // An arrow, Home or End; with `extendSelection` (Shift) the selection
    // grows from its anchor.
    void pressArrow(Responder::CaretMove move, bool extendSelection = false);
    // A key from the desktop keyboard: Backspace, Delete, Return, the
    // arrows, Home and End (Shift extends the selection), Escape (ends
    // editing), Ctrl+A, C, X and V (select all, copy, cut, paste), and
    // character keys without Control or Alt, which type. Answers whether
    // the key did something.
    bool pressKey(const KeyPress& key);
    // Input-method text being composed, shown at the first responder's
    // caret; empty ends it. Committed text comes through typeText.
    void setMarkedText(const std::string& text) override;
    void shake(double time);
    // The mouse wheel over `location`: the scroll view under it moves.
    void scrollWheel(Point location, double dx, double dy);
    // Ctrl and the wheel: a pinch of `factor` over `location`.
    void pinchWheel(Point location, double factor, bool ended);
    // Shift and the wheel: a rotation by `radians` over `location`.
    void rotateWheel(Point location, double radians, bool ended);

    // The software keyboard: shown while a text input has the focus.
    bool isKeyboardVisible() const { return m_keyboardVisible; }
    Rect keyboardFrame() const;
    void keyboardFocusChanged();

    // Orientation: swaps the bounds and tells the controllers, when the
    // window allows the orientation.
    void setInterfaceOrientation(InterfaceOrientation orientation);
    // The controller that decides the orientation: the root, or the
    // topmost controller presented over it that takes the whole screen
    // (full screen; page and form sheets on a phone). Popovers, sheets on a
    // tablet and presentations over the screen leave it to the one beneath.
    ViewController* orientationDecidingController() const;
    // The orientations the window allows now: the deciding controller's
    // and the application's (ApplicationWindows).
    unsigned supportedInterfaceOrientations() const;
    // The device turned: the interface follows when the deciding controller
    // autorotates and the orientation is allowed.
    void followDeviceOrientation(DeviceOrientation orientation);

    void layoutSubviews() override;
    void didAddSubview(View* subview) override;
    // The status bar: the time and the carrier over the top strip.
    void drawOverlay(GraphicsContext& context) override;
    bool showsStatusBar() const { return m_showsStatusBar; }
    void setShowsStatusBar(bool s) { m_showsStatusBar = s; }

private:
    struct TrackedTouch {
        TouchRef touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool viewCancelled { false };
    };
    void dispatch(TrackedTouch& tracked, TouchPhase phase, const Event& event);
    void finishRecognizers(TrackedTouch& tracked, double time);
    // Ends a tracked touch as cancelled: its view and recognisers hear
    // touchesCancelled, so nothing acts on it.
    void cancelTrackedTouch(TrackedTouch& tracked, double time);
    // Settles the recognisers that outlived their touches: expired pauses
    // fail, held recognitions happen or fail; the decided ones are reset.
    void resolveWaitingRecognizers(double time);
    bool isTracking(const GestureRecognizer* recognizer) const;

    std::shared_ptr<ViewController> m_rootViewController;
    double m_level { kWindowLevelNormal };
    std::map<int, TrackedTouch> m_touches;
    // Recognisers whose touches have ended but whose gesture is not decided.
    std::vector<std::shared_ptr<GestureRecognizer>> m_waiting;
    double m_lastTapTime { -1 };
    Point m_lastTapLocation;
    // The view the last tap ended on: a second tap counts as a repeat only
    // on that same view, never on a screen that came in between.
    std::weak_ptr<View> m_lastTapView;
    int m_tapCount { 0 };
    bool m_keyboardVisible { false };
    bool m_showsStatusBar { true };
    std::weak_ptr<GestureRecognizer> m_wheelPinch;
    std::weak_ptr<GestureRecognizer> m_wheelRotation;
};

using WindowRef = std::shared_ptr<Window>;

} // namespace platform
