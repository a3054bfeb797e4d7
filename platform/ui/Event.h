/*
 * Carries the state of touches and groups them with a type and a time into events. Touches are
 * shared through TouchRef and changed in place by update() and the setters, so an Event shows
 * their present state and not a copy from when it was built.
 */
#pragma once
// Touches and the events that carry them, as the window delivers them.
// Lives on the main thread with the views it serves.

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    // Both locations start equal, so a new touch shows no movement until the first update().
    Touch(Point locationInWindow, double timestamp) : m_location(locationInWindow), m_previous(locationInWindow), m_timestamp(timestamp) { }

    TouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }
    double timestamp() const { return m_timestamp; }
    // Null once the view is gone, as the touch holds it only weakly.
    std::shared_ptr<View> view() const { return m_view.lock(); }
    Window* window() const { return m_window; }
    // A null view gives window coordinates.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    Point locationInWindow() const { return m_location; }

    // Set by the window while it tracks the touch.
    void update(Point location, TouchPhase phase, double timestamp)
    {
        // Must come before the location is overwritten: going from x 10 to x 30 leaves 10 as
        // previous. An update without movement makes both equal.
        m_previous = m_location;
        m_location = location;
        m_phase = phase;
        m_timestamp = timestamp;
    }
    // Leaves the locations and the timestamp as they were, unlike update().
    void setPhase(TouchPhase phase) { m_phase = phase; }
    void setTapCount(int count) { m_tapCount = count; }
    void setView(const std::shared_ptr<View>& view) { m_view = view; }
    void setWindow(Window* window) { m_window = window; }

private:
    Point m_location;
    Point m_previous;
    TouchPhase m_phase { TouchPhase::Began };
    int m_tapCount { 1 };
    double m_timestamp { 0 };
    std::weak_ptr<View> m_view;
    // Not owned, so usable only while the window lives.
    Window* m_window { nullptr };
};

using TouchRef = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchRef>;

enum class EventType { Touches, Motion, Presses };
enum class EventSubtype { None, MotionShake };

class Event {
public:
    Event(EventType type, double timestamp, TouchSet touches = {}) : m_type(type), m_timestamp(timestamp), m_touches(std::move(touches)) { }
    EventType type() const { return m_type; }
    EventSubtype subtype() const { return m_subtype; }
    void setSubtype(EventSubtype s) { m_subtype = s; }
    double timestamp() const { return m_timestamp; }
    const TouchSet& allTouches() const { return m_touches; }

private:
    EventType m_type;
    EventSubtype m_subtype { EventSubtype::None };
    double m_timestamp;
    TouchSet m_touches;
};

} // namespace platform
