#pragma once
// The application object: its windows and key window, its delegate, its
// state (active, inactive, background) and the events that change it,
// the status bar, the badge and the opening of URLs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"

namespace platform {

class Application;
class Window;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const Value& launchOptions) { return true; }
    virtual void willResignActive(Application&) { }
    virtual void didEnterBackground(Application&) { }
    virtual void willEnterForeground(Application&) { }
    virtual void didBecomeActive(Application&) { }
    virtual void willTerminate(Application&) { }
    virtual bool openURL(Application&, const std::string& url, const Value& options) { return false; }
    virtual void didReceiveMemoryWarning(Application&) { }
    // Key-value reads of the delegate ("mainViewController", "window").
    virtual Value valueForKey(const std::string& key) const { return {}; }
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

enum class ApplicationState { Active, Inactive, Background };

class Application : public Responder {
    PLATFORM_CLASS(Application, Responder)

public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Windows in the order they were shown; the key window takes keys.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    void registerWindow(const std::shared_ptr<Window>& window);
    void unregisterWindow(const Window* window);
    void setKeyWindow(const std::shared_ptr<Window>& window);

    // Launch and state changes; each tells the delegate and posts its notification.
    bool launch(const Value& options = {});
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    ApplicationState applicationState() const { return m_state; }

    InterfaceOrientation statusBarOrientation() const { return Screen::main().orientation(); }
    Rect statusBarFrame() const { return Screen::main().statusBarFrame(); }
    bool isStatusBarHidden() const { return Screen::main().isStatusBarHidden(); }
    void setStatusBarHidden(bool hidden) { Screen::main().setStatusBarHidden(hidden); }
    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int n) { m_badge = n; }
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool d) { m_idleTimerDisabled = d; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool v) { m_networkActivity = v; }
    void beginIgnoringInteractionEvents() { ++m_ignoring; }
    void endIgnoringInteractionEvents()
    {
        if (m_ignoring > 0)
            --m_ignoring;
    }
    bool isIgnoringInteractionEvents() const { return m_ignoring > 0; }

    // Hands a URL to the system: the installed opener (the window host
    // starts the desktop's handler) or nothing. Answers whether it was taken.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    using URLOpener = std::function<bool(const std::string&)>;
    void setURLOpener(URLOpener opener) { m_opener = std::move(opener); }
    // A URL that another application sends to this one.
    bool handleIncomingURL(const std::string& url, const Value& options = {});

    Responder* nextResponder() const override { return nullptr; }

private:
    Application() = default;

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::weak_ptr<Window>> m_windows;
    std::weak_ptr<Window> m_keyWindow;
    ApplicationState m_state { ApplicationState::Inactive };
    int m_badge { 0 };
    bool m_idleTimerDisabled { false };
    bool m_networkActivity { false };
    int m_ignoring { 0 };
    URLOpener m_opener;
};

} // namespace platform
