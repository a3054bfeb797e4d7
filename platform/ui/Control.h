#pragma once
// A view that turns touches into actions: states (normal, highlighted,
// disabled, selected), touch tracking, and target-action per event.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x00000FFF,
    ControlEventAllEditingEvents = 0x000F0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

enum ControlState : unsigned { ControlStateNormal = 0, ControlStateHighlighted = 1, ControlStateDisabled = 2, ControlStateSelected = 4 };

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control;

// One registered action: a callable, the object it belongs to (for
// removal by target) and a name (the selector it stands for).
struct ControlAction {
    std::function<void(Control& sender, const Event* event)> call;
    std::weak_ptr<Object> target;
    bool hasTarget { false };
    std::string name;
    unsigned events { 0 };
};

class Control : public View {
    PLATFORM_CLASS(Control, View)

public:
    using View::View;

    // Adds `action` for `events`; `name` identifies it for removal.
    void addAction(std::function<void(Control&)> action, unsigned events, std::string name = {});
    // Calls `method` on `target` (held weakly) with the control as sender.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Object* sender), unsigned events, std::string name = {})
    {
        std::weak_ptr<T> weak = target;
        ControlAction a;
        a.call = [weak, method](Control& sender, const Event*) {
            if (auto t = weak.lock())
                ((*t).*method)(&sender);
        };
        a.target = target;
        a.hasTarget = true;
        a.name = std::move(name);
        a.events = events;
        m_actions.push_back(std::move(a));
    }
    // Removes the actions of `target` (all targets when null) for `events`.
    void removeTarget(const Object* target, unsigned events);
    void removeActionsNamed(const std::string& name);
    std::vector<std::string> actionNamesForEvent(unsigned event) const;
    bool hasActionsForEvents(unsigned events) const;
    void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);
    // Every action goes through here; subclasses may act first.
    virtual void sendAction(const ControlAction& action, const Event* event);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }
    bool isTouchInside() const { return m_touchInside; }
    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_hAlign; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return m_vAlign; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // Touch tracking; return false to stop tracking.
    virtual bool beginTracking(const Touch& touch, const Event& event) { return true; }
    virtual bool continueTracking(const Touch& touch, const Event& event) { return true; }
    virtual void endTracking(const Touch* touch, const Event* event) { }
    virtual void cancelTracking(const Event* event) { }

    bool keepsTapsFromAncestorRecognizers() const override { return true; }
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // The area around the control that still counts as inside while dragging.
    bool touchIsInside(const Touch& touch) const;

private:
    std::vector<ControlAction> m_actions;
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_tracking { false };
    bool m_touchInside { false };
    ContentHorizontalAlignment m_hAlign { ContentHorizontalAlignment::Center };
    ContentVerticalAlignment m_vAlign { ContentVerticalAlignment::Center };
};

} // namespace platform
