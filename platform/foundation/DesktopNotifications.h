#pragma once
// Local notifications on the desktop: the application's notices go to the
// desktop's notification service (org.freedesktop.Notifications on the
// session bus) with one default action; when the user invokes it, the
// handler gets the notice's text, as a phone hands a tapped local
// notification to the application delegate.
//
// install() sets the application's local-notification poster. Notices and
// the handler run on the thread that installed it (its run loop must run:
// the service's answers and signals arrive there). Without a session bus or
// service, notices are only recorded by the application.

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Application;

class DesktopNotifications {
public:
    using ActionHandler = std::function<void(const std::string& alertBody)>;

    // The poster for the application; null when there is no session bus.
    [[nodiscard]] static std::shared_ptr<DesktopNotifications> install(Application& application, ActionHandler handler);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // The application's name as the service shows it.
    static constexpr const char* kApplicationName = "Steward";

    struct State;

private:
    DesktopNotifications() = default;
    std::shared_ptr<State> m_state;
};

} // namespace platform
