/*
 * Keeps the list of windows and carries screen touches to them. A touch going down picks the
 * frontmost window that accepts it, and a map from touch id to window sends the later moves and
 * the end to that same window. Positions arrive in screen points and are shifted to the window's
 * own origin on the way. Windows are held weakly, here and in the map, so one that has gone simply
 * stops receiving.
 */
#include "platform/ui/ApplicationWindows.h"

#include <algorithm>

#include "platform/foundation/Application.h"
#include "platform/ui/Window.h"

namespace platform {

ApplicationWindows& ApplicationWindows::shared()
{
    static ApplicationWindows* windows = new ApplicationWindows(); // lives for the process
    return *windows;
}

// Runs inside the initialisation of the static in shared(), and the provider calls shared()
// itself. It must therefore not be called until this constructor has returned.
ApplicationWindows::ApplicationWindows()
{
    // The application object answers keyWindow() from here.
    Application::sharedApplication()->setKeyWindowProvider([] { return std::static_pointer_cast<Object>(ApplicationWindows::shared().keyWindow()); });
}

std::vector<std::shared_ptr<Window>> ApplicationWindows::windows() const
{
    // The copy holds strong references, so windows stay alive and the list may change while a
    // caller such as tick() walks through it.
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : m_windows)
        if (auto s = w.lock())
            out.push_back(s);
    return out;
}

void ApplicationWindows::registerWindow(const std::shared_ptr<Window>& window)
{
    for (auto& w : m_windows)
        if (w.lock() == window)
            return;
    m_windows.push_back(window);
}

void ApplicationWindows::unregisterWindow(const Window* window)
{
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                        [&](auto& w) {
                            auto s = w.lock();
                            return !s || s.get() == window;
                        }),
        m_windows.end());
}

void ApplicationWindows::setKeyWindow(const std::shared_ptr<Window>& window)
{
    registerWindow(window);
    m_keyWindow = window;
}

std::vector<std::shared_ptr<Window>> ApplicationWindows::windowsFrontToBack() const
{
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : windows())
        if (!w->isHidden())
            out.push_back(w);
    // Reversing puts the last shown first, and the stable sort keeps that order within a level.
    // Shown as A (level 0), B (level 1), C (level 0), the list becomes C, B, A and then B, C, A.
    std::reverse(out.begin(), out.end());
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() > b->windowLevel(); });
    return out;
}

std::shared_ptr<Window> ApplicationWindows::windowForTouch(Point location) const
{
    for (auto& w : windowsFrontToBack()) {
        if (!w->isUserInteractionEnabled() || w->alpha() <= 0.01 || !w->frame().contains(location))
            continue;
        // Pending layout is done first, so the hit test sees current frames. A null hit lets the
        // touch fall through to the next window behind.
        w->layoutIfNeeded();
        Point local { location.x - w->frame().x(), location.y - w->frame().y() };
        if (w->hitTest(local, nullptr))
            return w;
    }
    return nullptr;
}

namespace application_windows_detail {
Point inWindow(const Window& w, Point location) { return { location.x - w.frame().x(), location.y - w.frame().y() }; }
} // namespace application_windows_detail

void ApplicationWindows::touchDown(Point location, double time, int touchId)
{
    auto w = windowForTouch(location);
    if (!w)
        return;
    // Counts only touches that found a window.
    ++m_touchesBegun;
    // Recorded before delivery, so the window can be looked up while it handles the touch. A new
    // touch with the same id replaces the old entry.
    m_touchWindows[touchId] = w;
    w->touchDown(application_windows_detail::inWindow(*w, location), time, touchId);
}

void ApplicationWindows::touchMove(Point location, double time, int touchId)
{
    // No new hit test: the touch stays with its window even outside the frame. Ids that began in
    // no window are ignored.
    auto it = m_touchWindows.find(touchId);
    if (it == m_touchWindows.end())
        return;
    if (auto w = it->second.lock())
        w->touchMove(application_windows_detail::inWindow(*w, location), time, touchId);
}

std::shared_ptr<Window> ApplicationWindows::takeTouchWindow(int touchId)
{
    auto it = m_touchWindows.find(touchId);
    if (it == m_touchWindows.end())
        return nullptr;
    auto w = it->second.lock();
    // Forgotten before the caller delivers the end, so a touch begun with the same id during that
    // delivery keeps its own entry.
    m_touchWindows.erase(it);
    return w;
}

void ApplicationWindows::touchUp(Point location, double time, int touchId)
{
    if (auto w = takeTouchWindow(touchId))
        w->touchUp(application_windows_detail::inWindow(*w, location), time, touchId);
}

void ApplicationWindows::touchCancel(double time, int touchId)
{
    if (auto w = takeTouchWindow(touchId))
        w->touchCancel(time, touchId);
}

void ApplicationWindows::tap(Point location, double time)
{
    touchDown(location, time);
    touchUp(location, time + 0.05);
}

void ApplicationWindows::tick(double time)
{
    for (auto& w : windows())
        w->tick(time);
}

} // namespace platform
