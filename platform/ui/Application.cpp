/*
 * Keeps the application's state, its windows and its way of opening URLs. A change of state first
 * stores the new state, then calls the delegate, then posts the notification, so both listeners
 * already read the new value. Moves between active and background pass through inactive, and a
 * call that does not fit the current state returns without telling anyone. Windows are held
 * weakly: the list never keeps one alive.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_ABSTRACT_CLASS(Application);

Application& Application::shared()
{
    static Application* app = new Application(); // lives for the process
    return *app;
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : m_windows)
        if (auto s = w.lock())
            out.push_back(s);
    return out;
}

void Application::registerWindow(const std::shared_ptr<Window>& window)
{
    // A window already listed keeps its place, so showing it again does not change the order.
    for (auto& w : m_windows)
        if (w.lock() == window)
            return;
    m_windows.push_back(window);
}

void Application::unregisterWindow(const Window* window)
{
    m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                        [&](auto& w) {
                            auto s = w.lock();
                            // Expired entries go too. During a window's own destruction lock()
                            // already fails, and this test still removes its entry.
                            return !s || s.get() == window;
                        }),
        m_windows.end());
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window)
{
    // Being key implies being listed, so registration comes first.
    registerWindow(window);
    m_keyWindow = window;
}

// The delegate's answer is only handed back: on false the notification is still posted and the
// application still becomes active. Without a delegate the answer is true.
bool Application::launch(const Value& options)
{
    bool ok = true;
    if (m_delegate)
        ok = m_delegate->didFinishLaunching(*this, options);
    postUINotification(kApplicationDidFinishLaunchingNotification, this);
    becomeActive();
    return ok;
}

void Application::resignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    m_state = ApplicationState::Inactive;
    if (m_delegate)
        m_delegate->willResignActive(*this);
    postUINotification(kApplicationWillResignActiveNotification, this);
}

void Application::enterBackground()
{
    // An active application resigns first, so the delegate hears willResignActive and then
    // didEnterBackground.
    resignActive();
    if (m_state == ApplicationState::Background)
        return;
    m_state = ApplicationState::Background;
    if (m_delegate)
        m_delegate->didEnterBackground(*this);
    postUINotification(kApplicationDidEnterBackgroundNotification, this);
}

void Application::enterForeground()
{
    if (m_state != ApplicationState::Background)
        return;
    m_state = ApplicationState::Inactive;
    if (m_delegate)
        m_delegate->willEnterForeground(*this);
    postUINotification(kApplicationWillEnterForegroundNotification, this);
}

void Application::becomeActive()
{
    if (m_state == ApplicationState::Active)
        return;
    // From the background the foreground step runs first and leaves the state inactive; the lines
    // below then finish the change.
    if (m_state == ApplicationState::Background)
        enterForeground();
    m_state = ApplicationState::Active;
    if (m_delegate)
        m_delegate->didBecomeActive(*this);
    postUINotification(kApplicationDidBecomeActiveNotification, this);
}

void Application::terminate()
{
    if (m_delegate)
        m_delegate->willTerminate(*this);
    postUINotification(kApplicationWillTerminateNotification, this);
}

bool Application::openURL(const std::string& url)
{
    if (!canOpenURL(url))
        return false;
    return m_opener ? m_opener(url) : false;
}

bool Application::canOpenURL(const std::string& url) const
{
    // Needs at least one character before the first colon: "a:b" passes, ":b" and "ab" do not.
    // Whether anything handles the URL is left to the opener.
    auto colon = url.find(':');
    return colon != std::string::npos && colon > 0;
}

bool Application::handleIncomingURL(const std::string& url, const Value& options)
{
    return m_delegate ? m_delegate->openURL(*this, url, options) : false;
}

} // namespace platform
