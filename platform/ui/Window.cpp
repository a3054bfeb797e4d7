/*
 * Turns touches, keys and wheel steps into calls on views, gesture recognisers and the first
 * responder, and also looks after the root controller, keyboard notices and rotation. A finger is
 * tracked by id from its press; the hit view and the recognisers on it and its ancestors are fixed
 * then, and dispatch feeds them the later phases. Recognisers still undecided when the finger
 * lifts go to m_waiting, where later presses and tick settle them. Times come from the caller and
 * no clock is read here, so waiting recognisers depend on tick being called.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ApplicationWindows.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/ViewController.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Window);

namespace {
// Measured from the last release to the next press; a gap of exactly this length already counts as
// a new tap.
constexpr double kDoubleTapInterval = 0.35;
constexpr double kDoubleTapDistance = 20;
constexpr double kKeyboardHeightPhone = 216;
constexpr double kKeyboardHeightPad = 264;
} // namespace

Window::Window() : Window(Screen::main().bounds()) { }

Window::Window(Rect frame) : View(frame)
{
    // A window has no superview to take its window from, so it enters itself.
    setWindowCache(this);
    setBackgroundColor(Color::black());
}

// Passes the raw pointer, since a shared pointer to this object can no longer be obtained during
// destruction.
Window::~Window() { ApplicationWindows::shared().unregisterWindow(this); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    m_threadAffinity.check();
    // Setting the same controller again must not run its appearance callbacks a second time.
    if (controller == m_rootViewController)
        return;
    auto old = m_rootViewController;
    // Appearance callbacks run here only for a shown key window; otherwise makeKeyAndVisible runs
    // them later.
    bool visible = isKeyWindow() && !isHidden();
    if (old) {
        if (visible)
            old->beginAppearanceTransition(false, false);
        if (auto v = old->viewIfLoaded())
            v->removeFromSuperview();
        if (visible)
            old->endAppearanceTransition();
    }
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    ViewRef v = m_rootViewController->view();
    // The view gets its size before it is inserted, so its first layout in the window already uses
    // the full bounds.
    v->setFrame(bounds());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (visible)
        m_rootViewController->beginAppearanceTransition(true, false);
    // Index 0 keeps the root view beneath other subviews of the window.
    insertSubview(v, 0);
    if (visible) {
        // Layout runs before the transition ends, so the controller finds its views in place when
        // told that it has appeared.
        layoutIfNeeded();
        m_rootViewController->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const { return ApplicationWindows::shared().keyWindow().get() == this; }

void Window::makeKeyWindow()
{
    m_threadAffinity.check();
    ApplicationWindows::shared().setKeyWindow(std::static_pointer_cast<Window>(self()));
}

void Window::makeKeyAndVisible()
{
    m_threadAffinity.check();
    setHidden(false);
    makeKeyWindow();
    // Catches a controller that was set while the window was hidden or not key. One that has
    // already appeared gets no second round of callbacks.
    if (m_rootViewController && m_rootViewController->appearanceState() == AppearanceState::Disappeared) {
        ViewRef v = m_rootViewController->view();
        if (!v->superview())
            insertSubview(v, 0);
        m_rootViewController->beginAppearanceTransition(true, false);
        layoutIfNeeded();
        m_rootViewController->endAppearanceTransition();
    }
    layoutIfNeeded();
}

// Follows the chain of presented controllers to its end: if the root presents A and A presents B,
// the answer is B. Without a root it is null.
ViewController* Window::topViewController() const
{
    ViewController* c = m_rootViewController.get();
    while (c && c->presentedViewController())
        c = c->presentedViewController();
    return c;
}

void Window::layoutSubviews()
{
    if (m_rootViewController)
        if (auto v = m_rootViewController->viewIfLoaded(); v && v->superview() == this)
            v->setFrame(bounds());
}

void Window::didAddSubview(View*) { }

// Touches

void Window::sendEvent(const Event& event)
{
    m_threadAffinity.check();
    if (ApplicationWindows::shared().isIgnoringInteractionEvents() && event.type() == EventType::Touches)
        return;
    // Only motion is delivered from here; touches reach the views through touchDown and dispatch.
    // The first responder is preferred, then the topmost controller, then the window itself.
    if (event.type() == EventType::Motion) {
        Responder* r = Responder::firstResponder();
        if (!r)
            r = topViewController();
        if (!r)
            r = this;
        r->motionEnded(event.subtype(), event);
    }
}

void Window::dispatch(TrackedTouch& tracked, TouchPhase phase, const Event& event)
{
    TouchSet touches { tracked.touch };
    // The view and the window are held by strong references because a handler may remove the view
    // or let go of the window during the call.
    ViewRef view = tracked.touch->view();
    auto keepSelf = self();
    // Recognisers first.
    for (auto& r : std::vector<std::shared_ptr<GestureRecognizer>>(tracked.recognizers)) {
        // A recogniser that failed or was cancelled hears nothing more until finishRecognizers or
        // resolveWaitingRecognizers resets it.
        if (!r->isEnabled() || r->state() == GestureState::Failed || r->state() == GestureState::Cancelled)
            continue;
        // A recognition held until another recogniser fails is complete;
        // when a new touch decides it (the other failed on this touch), the
        // recogniser starts afresh with the new touch.
        if (r->isWaitingForFailure()) {
            if (phase != TouchPhase::Began || !r->resolveHeldState() || r->isWaitingForFailure())
                continue;
            // It leaves the waiting list because it now belongs to the new touch, and the reset
            // makes it ready to receive Began.
            m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), r), m_waiting.end());
            r->reset();
        }
        // A recogniser that has ended ignores the remaining phases, but a new press still gets
        // through.
        if (r->state() == GestureState::Ended && phase != TouchPhase::Began)
            continue;
        switch (phase) {
        case TouchPhase::Began:
            // The delegate is asked once, at the press. A refusal sets Failed, and the test at the
            // top of the loop then keeps out the later phases.
            if (auto d = r->delegate(); d && !d->shouldReceiveTouch(*r, *tracked.touch)) {
                r->setState(GestureState::Failed);
                continue;
            }
            r->touchesBegan(touches, event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: r->touchesMoved(touches, event); break;
        case TouchPhase::Ended: r->touchesEnded(touches, event); break;
        case TouchPhase::Cancelled: r->touchesCancelled(touches, event); break;
        }
        if (r->hasRecognized()) {
            // One recogniser wins: the others that cannot run alongside it fail.
            for (auto& other : tracked.recognizers) {
                // Only recognisers still in Possible can lose here; one that is already running is
                // left to continue.
                if (other == r || other->state() != GestureState::Possible)
                    continue;
                auto d = r->delegate();
                auto od = other->delegate();
                // Either side's delegate may allow both to run, so one yes is enough.
                bool together = (d && d->shouldRecognizeSimultaneously(*r, *other)) || (od && od->shouldRecognizeSimultaneously(*other, *r));
                if (!together)
                    other->setState(GestureState::Failed);
            }
        }
    }
    // Checked after the loop, so that the view hears nothing of a phase in which a recogniser
    // claimed the touch, whichever one it was.
    bool cancelView = std::any_of(tracked.recognizers.begin(), tracked.recognizers.end(),
        [](auto& r) { return r->hasRecognized() && r->cancelsTouchesInView(); });
    if (!view)
        return;
    if (cancelView) {
        // The view is told of the cancellation once. At Began it has heard nothing of this touch
        // yet, so the flag is set without a call.
        if (!tracked.viewCancelled && phase != TouchPhase::Began) {
            tracked.viewCancelled = true;
            // The touch shows Cancelled while the view handles the call, then gets its real phase
            // back for the rest of the event.
            tracked.touch->setPhase(TouchPhase::Cancelled);
            view->touchesCancelled(touches, event);
            tracked.touch->setPhase(phase);
        }
        tracked.viewCancelled = true;
        return;
    }
    // Once cancelled for the view, the touch stays cancelled, even if the recogniser later changes
    // state.
    if (tracked.viewCancelled)
        return;
    switch (phase) {
    case TouchPhase::Began: view->touchesBegan(touches, event); break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: view->touchesMoved(touches, event); break;
    case TouchPhase::Ended: view->touchesEnded(touches, event); break;
    case TouchPhase::Cancelled: view->touchesCancelled(touches, event); break;
    }
}

// Called when a finger is finished, after it has been taken out of m_touches, so isTracking below
// speaks of the other fingers.
void Window::finishRecognizers(TrackedTouch& tracked, double time)
{
    for (auto& r : tracked.recognizers) {
        // A gesture still running after the last phase was delivered will hear no more from this
        // finger, so it is closed as cancelled.
        if (r->state() == GestureState::Began || r->state() == GestureState::Changed)
            r->setState(GestureState::Cancelled);
        // The search keeps a recogniser from being listed twice when several fingers have fed it.
        if ((r->isWaitingForFailure() || r->isAwaitingMoreTouches())
            && std::find(m_waiting.begin(), m_waiting.end(), r) == m_waiting.end())
            m_waiting.push_back(r);
    }
    // Settling at once lets a held gesture go ahead now if the recogniser it waits for has already
    // failed, without waiting for the next tick.
    resolveWaitingRecognizers(time);
    // What is neither waiting nor fed by another finger is finished, and is reset for its next
    // touch.
    for (auto& r : tracked.recognizers)
        if (std::find(m_waiting.begin(), m_waiting.end(), r) == m_waiting.end() && !isTracking(r.get()))
            r->reset();
}

bool Window::isTracking(const GestureRecognizer* recognizer) const
{
    for (auto& [id, tracked] : m_touches)
        for (auto& r : tracked.recognizers)
            if (r.get() == recognizer)
                return true;
    return false;
}

void Window::resolveWaitingRecognizers(double time)
{
    if (m_waiting.empty())
        return;
    // The loops run over a copy, so they stay valid if a recogniser's action changes m_waiting.
    auto waiting = m_waiting;
    for (auto& r : waiting)
        r->tick(time);
    // One resolution may decide another (a chain of required failures).
    for (bool changed = true; changed;) {
        // Passes repeat until one changes nothing. If A waits for B and B for C, with A listed
        // first, the failure of C settles B in the first pass and A in the second. The call stands
        // before the || so that it runs for every recogniser, even after an earlier one changed.
        changed = false;
        for (auto& r : waiting)
            changed = r->resolveHeldState() || changed;
    }
    std::vector<std::shared_ptr<GestureRecognizer>> decided;
    // The list is rebuilt from those still undecided; the rest are reset below unless a finger is
    // still feeding them.
    m_waiting.clear();
    for (auto& r : waiting)
        (r->isWaitingForFailure() || r->isAwaitingMoreTouches() ? m_waiting : decided).push_back(r);
    for (auto& r : decided)
        if (!isTracking(r.get()))
            r->reset();
}

void Window::touchDown(Point location, double time, int id)
{
    m_threadAffinity.check();
    if (ApplicationWindows::shared().isIgnoringInteractionEvents())
        return;
    // Pending layout is done first, so the hit test sees the current frames.
    layoutIfNeeded();
    // Waits that have run out by this time are settled before the new press can be taken as their
    // continuation.
    resolveWaitingRecognizers(time);
    if (auto stale = m_touches.find(id); stale != m_touches.end()) {
        // A press on a touch that never ended (its release was lost): the
        // old touch is cancelled rather than ended by this press's release
        // on whatever its view has become.
        TrackedTouch tracked = std::move(stale->second);
        // Erased before the cancellation, so that isTracking no longer counts this finger and its
        // recognisers can be reset.
        m_touches.erase(stale);
        cancelTrackedTouch(tracked, time);
    }
    auto touch = std::make_shared<Touch>(location, time);
    touch->setWindow(this);
    Event event(EventType::Touches, time, { touch });
    ViewRef hit = hitTest(location, &event);
    // Taps repeat only on the view the last one ended on: a tap on a
    // screen that replaced it is a first tap there.
    if (time - m_lastTapTime < kDoubleTapInterval
        && std::hypot(location.x - m_lastTapLocation.x, location.y - m_lastTapLocation.y) < kDoubleTapDistance && hit
        && hit == m_lastTapView.lock())
        ++m_tapCount;
    else
        m_tapCount = 1;
    // After a tap that ended at time 10.05 at (100, 100), a press on the same view at 10.25 and
    // (106, 108) is 0.20 later and 10 units away, so the count goes up to 2. A press at 10.45 is
    // 0.40 later and starts again at 1.
    touch->setTapCount(m_tapCount);
    // A view with exclusive touch takes no touch while others are down, and
    // keeps all others out while it is touched.
    if (!m_touches.empty()) {
        // A refused press is not entered in m_touches, so its later moves and release find no
        // entry and are ignored.
        if (hit && hit->isExclusiveTouch())
            return;
        for (auto& [otherId, other] : m_touches)
            if (auto v = other.touch->view(); v && v->isExclusiveTouch())
                return;
    }
    // The view is fixed for the life of the touch: moves and the release go to it even when the
    // finger is over another view.
    touch->setView(hit);
    TrackedTouch tracked;
    tracked.touch = touch;
    // Recognisers of the hit view and its ancestors; a control keeps the
    // taps that fall on it for itself.
    bool onControl = false;
    // Walks from the hit view outwards, so inner recognisers come before outer ones.
    for (View* v = hit.get(); v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled())
                continue;
            // Only tap recognisers of ancestors are left out; other kinds still join, so a pinch
            // on an outer view can start on a control.
            if (onControl && v != hit.get() && dynamic_cast<TapGestureRecognizer*>(r.get()))
                continue;
            tracked.recognizers.push_back(r);
        }
        if (v == hit.get() && v->keepsTapsFromAncestorRecognizers())
            onControl = true;
    }
    // Recognisers that wait for another to fail hear the touches after it.
    std::stable_sort(tracked.recognizers.begin(), tracked.recognizers.end(),
        [](auto& a, auto& b) { return !a->requiredToFail() && b->requiredToFail(); });
    // Stored before dispatch, so that isTracking already counts this finger while the handlers
    // run.
    auto& slot = m_touches[id] = std::move(tracked);
    dispatch(slot, TouchPhase::Began, event);
}

void Window::touchMove(Point location, double time, int id)
{
    m_threadAffinity.check();
    auto it = m_touches.find(id);
    // Unknown ids are normal here: the press may have been refused, ignored, or already cancelled.
    if (it == m_touches.end())
        return;
    it->second.touch->update(location, TouchPhase::Moved, time);
    Event event(EventType::Touches, time, { it->second.touch });
    dispatch(it->second, TouchPhase::Moved, event);
}

void Window::touchUp(Point location, double time, int id)
{
    m_threadAffinity.check();
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    // Taken out of the map before handlers run, so that a cancelTouches call from a handler cannot
    // finish this touch a second time.
    TrackedTouch tracked = std::move(it->second);
    m_touches.erase(it);
    ViewRef view = tracked.touch->view();
    if (view && view->window() != this) {
        // The touched view left the window while the finger was down (its
        // screen was replaced): the release is no tap, neither on the view
        // that went nor on what came in its place.
        cancelTrackedTouch(tracked, time);
        // With the last tap forgotten, the next press counts as a first tap.
        m_lastTapTime = -1;
        m_lastTapView.reset();
        layoutIfNeeded();
        return;
    }
    tracked.touch->update(location, TouchPhase::Ended, time);
    Event event(EventType::Touches, time, { tracked.touch });
    dispatch(tracked, TouchPhase::Ended, event);
    // Runs after the Ended phase is delivered, so recognisers have had their chance to recognise
    // on the release before they are cancelled, kept waiting or reset.
    finishRecognizers(tracked, time);
    // Time, place and view are kept for the repeat test in touchDown; the view is held weakly
    // there, so a destroyed one cannot match.
    m_lastTapTime = time;
    m_lastTapLocation = location;
    m_lastTapView = view;
    // Applies layout the handlers asked for before the call returns.
    layoutIfNeeded();
}

void Window::touchCancel(double time, int id)
{
    m_threadAffinity.check();
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    TrackedTouch tracked = std::move(it->second);
    m_touches.erase(it);
    cancelTrackedTouch(tracked, time);
}

void Window::cancelTrackedTouch(TrackedTouch& tracked, double time)
{
    // A cancellation brings no position of its own, so the last known one is kept.
    tracked.touch->update(tracked.touch->locationInWindow(), TouchPhase::Cancelled, time);
    Event event(EventType::Touches, time, { tracked.touch });
    dispatch(tracked, TouchPhase::Cancelled, event);
    finishRecognizers(tracked, time);
}

void Window::cancelTouches(double time)
{
    m_threadAffinity.check();
    // The whole map is moved out first, so handlers find no tracked touches and may begin new ones
    // without disturbing this loop.
    auto touches = std::move(m_touches);
    // A moved-from map has no specified content; clearing it makes it definitely empty.
    m_touches.clear();
    for (auto& [id, tracked] : touches)
        cancelTrackedTouch(tracked, time);
}

// The release is stamped 0.05 after the press. Taps at times 1.0 and 1.2 on one spot are therefore
// 0.15 apart and count as a double tap.
void Window::tap(Point location, double time)
{
    touchDown(location, time);
    touchUp(location, time + 0.05);
}

void Window::tick(double time)
{
    m_threadAffinity.check();
    // Recognisers under a resting finger need the time as well, since no touch event arrives while
    // the finger keeps still.
    for (auto& [id, tracked] : m_touches)
        for (auto& r : tracked.recognizers)
            r->tick(time);
    resolveWaitingRecognizers(time);
}

// Text goes to the first responder, whichever window it is in, and is dropped when there is none.
void Window::typeText(const std::string& text)
{
    m_threadAffinity.check();
    if (auto* r = Responder::firstResponder())
        r->insertText(text);
}

void Window::pressBackspace()
{
    if (auto* r = Responder::firstResponder())
        r->deleteBackward();
}

void Window::pressReturn()
{
    if (auto* r = Responder::firstResponder())
        r->insertNewline();
}

void Window::pressArrow(Responder::CaretMove move, bool extendSelection)
{
    m_threadAffinity.check();
    auto* r = Responder::firstResponder();
    if (!r)
        return;
    if (extendSelection)
        r->extendSelection(move);
    else
        r->moveCaret(move);
}

// Returns true when the key was used here, so the caller can handle the others in its own way.
// Without a first responder no key is used.
bool Window::pressKey(const KeyPress& key)
{
    m_threadAffinity.check();
    Responder* r = Responder::firstResponder();
    if (!r)
        return false;
    const bool shift = (key.modifiers & KeyModifierShift) != 0;
    const bool control = (key.modifiers & KeyModifierControl) != 0;
    using Move = Responder::CaretMove;
    switch (key.key) {
    case Key::Backspace: r->deleteBackward(); return true;
    case Key::Delete: r->deleteForward(); return true;
    case Key::Return: r->insertNewline(); return true;
    case Key::Escape: r->resignFirstResponder(); return true;
    // Tab is left to the caller even while something has the focus.
    case Key::Tab: return false;
    case Key::Left: pressArrow(Move::Left, shift); return true;
    case Key::Right: pressArrow(Move::Right, shift); return true;
    case Key::Up: pressArrow(Move::Up, shift); return true;
    case Key::Down: pressArrow(Move::Down, shift); return true;
    case Key::Home: pressArrow(Move::Start, shift); return true;
    case Key::End: pressArrow(Move::End, shift); return true;
    case Key::Character: break;
    }
    // Both letter cases are accepted because Shift or Caps Lock may change the text. An unknown
    // combination returns false and is not typed as a character.
    if (control) {
        if (key.text == "a" || key.text == "A")
            r->selectAll();
        else if (key.text == "c" || key.text == "C")
            r->copy();
        else if (key.text == "x" || key.text == "X")
            r->cut();
        else if (key.text == "v" || key.text == "V")
            r->paste();
        else
            return false;
        return true;
    }
    // Combinations with Alt and keys that carry no text are left unused.
    if ((key.modifiers & KeyModifierAlt) != 0 || key.text.empty())
        return false;
    r->insertText(key.text);
    return true;
}

void Window::setMarkedText(const std::string& text)
{
    m_threadAffinity.check();
    if (auto* r = Responder::firstResponder())
        r->setMarkedText(text);
}

void Window::shake(double time)
{
    m_threadAffinity.check();
    Event event(EventType::Motion, time);
    event.setSubtype(EventSubtype::MotionShake);
    // Motion passes sendEvent even while interaction events are ignored, as that test stops only
    // touches.
    sendEvent(event);
}

void Window::scrollWheel(Point location, double dx, double dy)
{
    m_threadAffinity.check();
    layoutIfNeeded();
    ViewRef hit = hitTest(location, nullptr);
    for (View* v = hit.get(); v; v = v->superview()) {
        auto* scroll = dynamic_cast<ScrollView*>(v);
        if (!scroll || !scroll->isScrollEnabled())
            continue;
        // The innermost enabled scroll view with some range takes the step; one whose content fits
        // is passed over for an outer one. The range is tested, not the position, so an inner view
        // at its end still takes the wheel.
        bool canMove = scroll->maximumContentOffset().y > scroll->minimumContentOffset().y
            || scroll->maximumContentOffset().x > scroll->minimumContentOffset().x;
        if (!canMove)
            continue;
        scroll->scrollBy(dx, dy);
        layoutIfNeeded();
        return;
    }
}

void Window::pinchWheel(Point location, double factor, bool ended)
{
    m_threadAffinity.check();
    // The recogniser found on the first step is kept until the gesture ends, so the pinch goes on
    // when the pointer moves off its view. The reference is weak, and if the recogniser has gone a
    // new one is looked up.
    auto pinch = std::dynamic_pointer_cast<PinchGestureRecognizer>(m_wheelPinch.lock());
    if (!pinch) {
        ViewRef hit = hitTest(location, nullptr);
        for (View* v = hit.get(); v && !pinch; v = v->superview())
            for (auto& r : v->gestureRecognizers())
                if (auto p = std::dynamic_pointer_cast<PinchGestureRecognizer>(r); p && p->isEnabled()) {
                    pinch = p;
                    break;
                }
        if (!pinch)
            return;
        m_wheelPinch = pinch;
    }
    // The ending step applies no factor. It ends the gesture if it was running, then resets the
    // recogniser and forgets it, so the next step searches again.
    if (ended) {
        if (pinch->state() == GestureState::Began || pinch->state() == GestureState::Changed)
            pinch->setState(GestureState::Ended);
        pinch->reset();
        m_wheelPinch.reset();
        return;
    }
    pinch->applyScaleStep(factor, location);
}

void Window::rotateWheel(Point location, double radians, bool ended)
{
    m_threadAffinity.check();
    auto rotation = std::dynamic_pointer_cast<RotationGestureRecognizer>(m_wheelRotation.lock());
    if (!rotation) {
        // An ending with no rotation in progress has nothing to finish, so no recogniser is looked
        // up for it.
        if (ended)
            return;
        ViewRef hit = hitTest(location, nullptr);
        for (View* v = hit.get(); v && !rotation; v = v->superview())
            for (auto& r : v->gestureRecognizers())
                if (auto p = std::dynamic_pointer_cast<RotationGestureRecognizer>(r); p && p->isEnabled()) {
                    rotation = p;
                    break;
                }
        if (!rotation)
            return;
        m_wheelRotation = rotation;
    }
    // As with the pinch, the ending step closes and resets the recogniser without applying its
    // angle.
    if (ended) {
        if (rotation->state() == GestureState::Began || rotation->state() == GestureState::Changed)
            rotation->setState(GestureState::Ended);
        rotation->reset();
        m_wheelRotation.reset();
        return;
    }
    rotation->applyRotationStep(radians, location);
}

void Window::drawOverlay(GraphicsContext& context)
{
    if (!m_showsStatusBar || Screen::main().isStatusBarHidden())
        return;
    const double h = Screen::main().statusBarHeight();
    TextStyle style;
    style.font = Font::boldSystemFont(12);
    style.alignment = TextAlignment::Center;
    TextLayout time("9:41", style, bounds().width());
    // Centres the text in the bar and rounds to a whole unit: a bar 20 high and text 14 high give
    // 3.
    time.draw(context, { 0, std::round((h - time.size().height) / 2) });
    style.font = Font::systemFont(12);
    style.alignment = TextAlignment::Left;
    TextLayout carrier("●●●●○ Steward", style, 0);
    carrier.draw(context, { 6, std::round((h - carrier.size().height) / 2) });
    // The battery at the right.
    Rect battery { bounds().width() - 32, std::round(h / 2 - 5), 24, 10 };
    // In a window 320 wide with a bar 20 high, the battery covers x 288 to 312 and y 5 to 15, and
    // its tip starts at 313.
    context.setStrokeColor(Color::black());
    context.setLineWidth(1);
    // The inset of half a unit keeps the stroke, which is one unit wide, inside the battery's
    // rectangle.
    context.strokePath(Path::roundedRect(battery.insetBy(0.5, 0.5), 2));
    context.setFillColor(Color::black());
    context.fillRect(battery.insetBy(2, 2));
    context.fillRect({ battery.maxX() + 1, battery.midY() - 2, 1.5, 4 });
}

// Keyboard

Rect Window::keyboardFrame() const
{
    double h = isPadIdiom() ? kKeyboardHeightPad : kKeyboardHeightPhone;
    Rect b = bounds();
    // Sits on the bottom edge in the window's own coordinates: a phone window of 320 by 480 gives
    // y 264 and height 216.
    return { 0, b.height() - h, b.width(), h };
}

void Window::keyboardFocusChanged()
{
    bool wants = false;
    // A first responder that is no view, or that is in another window, does not bring up the
    // keyboard here.
    if (auto* v = dynamic_cast<View*>(Responder::firstResponder()))
        wants = v->window() == this;
    // Moving the focus between two views of this window changes nothing, so no notices are posted.
    if (wants == m_keyboardVisible)
        return;
    Rect shown = keyboardFrame();
    // The hidden frame is the shown one moved down by its own height, just below the window. Begin
    // and end swap the two according to direction.
    Rect hidden = shown.offsetBy(0, shown.height());
    Value info = Value::dictionary({ { kKeyboardFrameBeginUserInfoKey, rectValue(wants ? hidden : shown) },
        { kKeyboardFrameEndUserInfoKey, rectValue(wants ? shown : hidden) },
        { kKeyboardBoundsUserInfoKey, rectValue({ 0, 0, shown.width(), shown.height() }) },
        { kKeyboardAnimationDurationUserInfoKey, 0.25 } });
    postUINotification(wants ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, this, info);
    // Set before the did notices, so that a focus change made by one of their observers is
    // compared with the new state.
    m_keyboardVisible = wants;
    postUINotification(kKeyboardDidChangeFrameNotification, this, info);
    postUINotification(wants ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, this, info);
}

// Orientation

void Window::setInterfaceOrientation(InterfaceOrientation orientation)
{
    m_threadAffinity.check();
    if (orientation == Screen::main().orientation())
        return;
    // An orientation that the application or the deciding controller does not support is ignored
    // without notice.
    if (orientation == InterfaceOrientation::Unknown || !(supportedInterfaceOrientations() & maskFor(orientation)))
        return;
    ViewController* root = m_rootViewController.get();
    InterfaceOrientation from = Screen::main().orientation();
    postUINotification(kApplicationWillChangeStatusBarOrientationNotification, &ApplicationWindows::shared(),
        Value::dictionary({ { kApplicationStatusBarOrientationUserInfoKey, static_cast<int>(orientation) } }));
    // Visits a controller, then its children, then what it presents. It is a std::function because
    // the lambda has to call itself, and it captures itself by reference, so it must not outlive
    // this method.
    std::function<void(ViewController*, std::function<void(ViewController*)>)> each = [&](ViewController* c, auto fn) {
        if (!c)
            return;
        fn(c);
        for (auto& child : c->childViewControllers())
            each(child.get(), fn);
        each(c->presentedViewController(), fn);
    };
    // Controllers hear of the rotation while the screen still has its old orientation; the screen
    // changes next, and its bounds are read after that to get the new size.
    each(root, [&](ViewController* c) { c->willRotateToInterfaceOrientation(orientation, 0.3); });
    Screen::main().setOrientation(orientation);
    Rect b = Screen::main().bounds();
    each(root, [&](ViewController* c) { c->viewWillTransitionToSize(b.size); });
    // The frame and layout are brought up to date before the last two rounds of callbacks, so
    // controllers then find their views at the new size.
    setFrame(b);
    layoutIfNeeded();
    each(root, [&](ViewController* c) { c->willAnimateRotationToInterfaceOrientation(orientation, 0.3); });
    each(root, [&](ViewController* c) { c->didRotateFromInterfaceOrientation(from); });
}

ViewController* Window::orientationDecidingController() const
{
    ViewController* decider = m_rootViewController.get();
    for (ViewController* c = decider; c && c->presentedViewController();) {
        c = c->presentedViewController();
        ModalPresentationStyle style = c->modalPresentationStyle();
        bool sheet = style == ModalPresentationStyle::PageSheet || style == ModalPresentationStyle::FormSheet;
        // A sheet takes over the decision only off the pad. If the root presents A in full screen
        // and A presents B as a form sheet, A decides on a pad and B on a phone. Other styles
        // leave the decision with the controller below.
        if (style == ModalPresentationStyle::FullScreen || (sheet && !isPadIdiom()))
            decider = c;
    }
    return decider;
}

// Intersects the application's mask with that of the deciding controller. With nothing in common
// the result is 0, and setInterfaceOrientation then refuses every change.
unsigned Window::supportedInterfaceOrientations() const
{
    unsigned mask = ApplicationWindows::shared().supportedInterfaceOrientations(*this);
    if (ViewController* c = orientationDecidingController())
        mask &= c->supportedInterfaceOrientations();
    return mask;
}

void Window::followDeviceOrientation(DeviceOrientation orientation)
{
    m_threadAffinity.check();
    InterfaceOrientation target = interfaceOrientationFor(orientation);
    // A device orientation with no interface counterpart leaves the interface as it is.
    if (target == InterfaceOrientation::Unknown)
        return;
    // shouldAutorotate is asked only on this path; a direct call to setInterfaceOrientation does
    // not consult it.
    if (ViewController* c = orientationDecidingController(); c && !c->shouldAutorotate())
        return;
    setInterfaceOrientation(target);
}

} // namespace platform

namespace platform {

Point Touch::locationInView(const View* view) const
{
    // The location is stored in window coordinates, so a null view returns it unconverted.
    return view ? view->convertPointFrom(m_location, nullptr) : m_location;
}

Point Touch::previousLocationInView(const View* view) const
{
    return view ? view->convertPointFrom(m_previous, nullptr) : m_previous;
}

} // namespace platform
