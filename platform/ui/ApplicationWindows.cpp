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

ApplicationWindows::ApplicationWindows()
{
    // The application object answers keyWindow() from here.
    Application::sharedApplication()->setKeyWindowProvider([] { return std::static_pointer_cast<Object>(ApplicationWindows::shared().keyWindow()); });
}

std::vector<std::shared_ptr<Window>> ApplicationWindows::windows() const
{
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

} // namespace platform
