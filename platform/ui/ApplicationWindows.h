#pragma once
// The application's windows: the list in the order they were shown, the
// key window (which the application object reports), the status bar, and
// the switch that ignores touches while set.
// Lives on the main thread with the views it serves.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Screen.h"

namespace platform {

class Window;

class ApplicationWindows {
public:
    static ApplicationWindows& shared();

    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    void registerWindow(const std::shared_ptr<Window>& window);
    void unregisterWindow(const Window* window);
    void setKeyWindow(const std::shared_ptr<Window>& window);
    // The visible windows from front to back: higher levels first, and
    // within a level the one shown last first (the order they are drawn in,
    // reversed).
    std::vector<std::shared_ptr<Window>> windowsFrontToBack() const;

    // Touches on the screen, in screen points, for the host and tests. Each
    // touch goes to the frontmost visible window under it that takes
    // touches, key or not, and stays with that window until it ends.
    std::shared_ptr<Window> windowForTouch(Point location) const;
    void touchDown(Point location, double time, int touchId = 0);
    // How many touches have begun in a window since launch: a driver tells
    // from it that its click reached the program.
    [[nodiscard]] unsigned long touchesBegun() const { return m_touchesBegun; }
    void touchMove(Point location, double time, int touchId = 0);
    void touchUp(Point location, double time, int touchId = 0);
    // The system took the touch away: it ends as cancelled.
    void touchCancel(double time, int touchId = 0);
    void tap(Point location, double time);
    // Passes time to the recognisers of every window.
    void tick(double time);

    InterfaceOrientation statusBarOrientation() const { return Screen::main().orientation(); }
    Rect statusBarFrame() const { return Screen::main().statusBarFrame(); }
    bool isStatusBarHidden() const { return Screen::main().isStatusBarHidden(); }
    void setStatusBarHidden(bool hidden) { Screen::main().setStatusBarHidden(hidden); }
    StatusBarStyle statusBarStyle() const { return Screen::main().statusBarStyle(); }
    void setStatusBarStyle(StatusBarStyle style) { Screen::main().setStatusBarStyle(style); }

    // The orientations the application allows in a window (the application
    // delegate's supported-orientations-for-window); all four unless a
    // provider is set. A window shows the orientations both this and its
    // deciding controller allow.
    unsigned supportedInterfaceOrientations(const Window& window) const
    {
        return m_orientationsProvider ? m_orientationsProvider(window) : OrientationMaskAll;
    }
    void setSupportedOrientationsProvider(std::function<unsigned(const Window&)> provider)
    {
        m_orientationsProvider = std::move(provider);
    }

    void beginIgnoringInteractionEvents() { ++m_ignoring; }
    void endIgnoringInteractionEvents()
    {
        if (m_ignoring > 0)
            --m_ignoring;
    }
    bool isIgnoringInteractionEvents() const { return m_ignoring > 0; }

private:
    ApplicationWindows();
    // The window a touch began in, forgotten as the touch ends; null when
    // the touch is unknown or its window has gone.
    std::shared_ptr<Window> takeTouchWindow(int touchId);
    std::vector<std::weak_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    std::map<int, std::weak_ptr<Window>> m_touchWindows;
    int m_ignoring { 0 };
    unsigned long m_touchesBegun { 0 };
    std::function<unsigned(const Window&)> m_orientationsProvider;
};

} // namespace platform
