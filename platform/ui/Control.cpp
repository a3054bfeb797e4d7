/*
 * Turns touches on a view into control events and runs the actions registered for them. The touch
 * handlers update the highlight and the tracking state first, then pass a mask of events to
 * sendActionsForControlEvents, which hands each matching action to the overridable sendAction. The
 * state setters ask for display and layout only on a real change. Sending needs the control to be
 * owned by a shared pointer, since it keeps itself alive meanwhile.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace platform {

PLATFORM_DEFINE_CLASS(Control);

void Control::addAction(std::function<void(Control&)> action, unsigned events, std::string name)
{
    ControlAction a;
    // The wrapper drops the event, which these callables don't take. hasTarget stays false, so
    // removeTarget reaches the entry only when given null.
    a.call = [action = std::move(action)](Control& sender, const Event*) { action(sender); };
    a.name = std::move(name);
    a.events = events;
    m_actions.push_back(std::move(a));
}

void Control::removeTarget(const Object* target, unsigned events)
{
    for (auto& a : m_actions) {
        if (target && (!a.hasTarget || a.target.lock().get() != target))
            continue;
        // Only the given bits go: an action for TouchDown and TouchUpInside (0x41) that loses
        // TouchUpInside (0x40) stays registered with 0x01. The erase below takes out entries left
        // with no events.
        a.events &= ~events;
    }
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(), [](auto& a) { return a.events == 0; }), m_actions.end());
}

void Control::removeActionsNamed(const std::string& name)
{
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(), [&](auto& a) { return a.name == name; }), m_actions.end());
}

std::vector<std::string> Control::actionNamesForEvent(unsigned event) const
{
    std::vector<std::string> out;
    for (auto& a : m_actions)
        if (a.events & event)
            out.push_back(a.name);
    return out;
}

bool Control::hasActionsForEvents(unsigned events) const
{
    return std::any_of(m_actions.begin(), m_actions.end(), [&](auto& a) { return a.events & events; });
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event)
{
    // An action may release the last outside reference to the control; this one keeps it valid
    // until the loop ends.
    auto keep = shared_from_this();
    // Loops over a copy, because actions may add or remove actions. One removed by an earlier
    // action still runs this time, and one added waits for the next send. An action matching
    // several bits of the mask runs once.
    for (const ControlAction& a : std::vector<ControlAction>(m_actions))
        if (a.events & events)
            sendAction(a, event);
}

void Control::sendAction(const ControlAction& action, const Event* event)
{
    // Calling an empty std::function would throw.
    if (action.call)
        action.call(*this, event);
}

void Control::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    setNeedsDisplay();
    setNeedsLayout();
}

void Control::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
    setNeedsLayout();
}

void Control::setHighlighted(bool highlighted)
{
    // Matters during a drag, where touchesMoved sets the highlight on every move.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
    setNeedsLayout();
}

unsigned Control::state() const
{
    // The bits combine: selected and highlighted gives 5, selected and disabled gives 6.
    unsigned s = ControlStateNormal;
    if (m_highlighted)
        s |= ControlStateHighlighted;
    if (!m_enabled)
        s |= ControlStateDisabled;
    if (m_selected)
        s |= ControlStateSelected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a)
{
    m_hAlign = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a)
{
    m_vAlign = a;
    setNeedsLayout();
}

bool Control::touchIsInside(const Touch& touch) const
{
    Point p = touch.locationInView(this);
    // Negative insets widen the bounds by 70 points on each side, so a 100x40 control reaches from
    // -70 to 170 across and from -70 to 110 down.
    return bounds().insetBy(-70, -70).contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty())
        return;
    auto keep = shared_from_this();
    const Touch& t = *touches.front();
    m_touchInside = true;
    // A false answer stops only the tracking callbacks; the highlight and the events carry on.
    m_tracking = beginTracking(t, event);
    setHighlighted(true);
    sendActionsForControlEvents(t.tapCount() > 1 ? ControlEventTouchDown | ControlEventTouchDownRepeat : ControlEventTouchDown, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty())
        return;
    auto keep = shared_from_this();
    const Touch& t = *touches.front();
    bool inside = touchIsInside(t);
    bool wasInside = m_touchInside;
    m_touchInside = inside;
    setHighlighted(inside);
    if (m_tracking)
        m_tracking = continueTracking(t, event);
    unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // Crossing the edge adds to the plain drag event: moving out sends DragOutside with DragExit,
    // while staying inside sends DragInside alone.
    if (inside != wasInside)
        events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (!m_enabled || touches.empty())
        return;
    auto keep = shared_from_this();
    const Touch& t = *touches.front();
    bool inside = touchIsInside(t);
    m_touchInside = inside;
    setHighlighted(false);
    if (m_tracking)
        endTracking(&t, &event);
    // Cleared after endTracking but before the actions, which therefore see a control that is no
    // longer tracking.
    m_tracking = false;
    sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside, &event);
}

void Control::touchesCancelled(const TouchSet&, const Event& event)
{
    // There is no check for enabled here, so a control disabled in mid-touch still loses its
    // highlight and its tracking.
    auto keep = shared_from_this();
    setHighlighted(false);
    if (m_tracking)
        cancelTracking(&event);
    m_tracking = false;
    sendActionsForControlEvents(ControlEventTouchCancel, &event);
}

} // namespace platform
