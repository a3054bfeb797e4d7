#pragma once
// The application object: its state (active, inactive, background), the
// state-change notifications, its delegate, system background tasks and the
// few system flags the application sets (icon badge, idle timer, network
// activity indicator). It lives on the main thread: call its methods there,
// except the background-task calls, which are safe from any thread.
//
// The desktop host (or a test) drives the state changes; each method takes
// the intermediate steps the platform would (becoming active from the
// background first enters the foreground, entering the background from the
// active state first resigns active).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

enum class ApplicationState { Active, Inactive, Background };

enum UserNotificationType : unsigned {
    UserNotificationTypeNone = 0,
    UserNotificationTypeBadge = 1 << 0,
    UserNotificationTypeSound = 1 << 1,
    UserNotificationTypeAlert = 1 << 2,
};

using BackgroundTaskIdentifier = std::uint32_t;
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

class Application : public Object {
    PLATFORM_CLASS(Application, Object)
public:
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

    // The process's application, made on first use.
    static std::shared_ptr<Application> sharedApplication();
    // A separate application object (for tests of components that take one).
    static std::shared_ptr<Application> create();

    // Makes the shared application with the delegate the factory returns,
    // finishes launching, makes it active and runs the main run loop until
    // terminate(). Call on the main thread; returns the exit status.
    static int main(int argc, char** argv, const DelegateFactory& delegateFactory);

    ~Application() override;

    // The program's arguments, as given to main().
    const std::vector<std::string>& arguments() const { return m_arguments; }

    // Held strongly, as the platform holds the application delegate.
    std::shared_ptr<ApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);

    ApplicationState applicationState() const { return m_state; }
    bool isTerminated() const { return m_terminated; }

    // State changes, in the platform's order; each does nothing when it
    // does not apply to the current state.
    void finishLaunching(const Value& options = Value::dictionary());
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();

    // System background tasks: time the application asks for to finish work
    // in the background. When the allowance runs out, the expiration
    // handlers of the tasks still held run on the main thread; each should
    // end its task.
    BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler, std::string name = {});
    void endBackgroundTask(BackgroundTaskIdentifier identifier);
    // Seconds left in the background; the largest double while not in the background.
    double backgroundTimeRemaining() const;
    // How long the application may run in the background (default 180 s).
    void setBackgroundTimeAllowance(double seconds);

    long applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(long number);
    // User-notification settings: the kinds of notice the user allows
    // (a mask of the UserNotificationType values); none until registered.
    void registerUserNotificationSettings(unsigned types);
    unsigned currentUserNotificationTypes() const;
    // Local notifications: recorded in order, and handed to the poster the
    // host installed (the program installs DesktopNotifications; without
    // one nothing is shown).
    struct LocalNotification {
        std::string alertBody;
        std::string alertAction;
    };
    void presentLocalNotificationNow(LocalNotification notification);
    std::vector<LocalNotification> scheduledLocalNotifications() const;
    void setLocalNotificationPoster(std::function<void(const LocalNotification&)> poster);
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);

    // Asks the system to open a URL. There is no other program here: the
    // URL is recorded and handed to the opener the host installed; false
    // when there is none or it declined.
    bool openURL(const std::string& url);
    void setURLOpener(std::function<bool(const std::string& url)> opener);
    std::vector<std::string> openedURLs() const;

    // A URL another program hands to this one: goes to the delegate.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {}, const Value& annotation = {});

    // The window that receives keyboard events, supplied by the UI toolkit.
    std::shared_ptr<Object> keyWindow() const;
    void setKeyWindowProvider(std::function<std::shared_ptr<Object>()> provider);

private:
    Application() = default;
    void post(const char* name, Value userInfo = {});
    void armBackgroundExpiry();
    void backgroundTimeExpired();

    std::vector<std::string> m_arguments;
    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::atomic<ApplicationState> m_state { ApplicationState::Inactive };
    std::atomic<bool> m_terminated { false };
    bool m_launched { false };
    std::atomic<bool> m_runningMain { false };

    mutable std::mutex m_mutex;
    long m_badgeNumber { 0 };
    unsigned m_userNotificationTypes { UserNotificationTypeNone };
    std::vector<LocalNotification> m_localNotifications;
    std::function<void(const LocalNotification&)> m_localNotificationPoster;
    bool m_idleTimerDisabled { false };
    bool m_networkActivityIndicatorVisible { false };
    std::function<bool(const std::string&)> m_urlOpener;
    std::vector<std::string> m_openedURLs;
    std::function<std::shared_ptr<Object>()> m_keyWindowProvider;

    struct BackgroundTask {
        std::string name;
        std::function<void()> expirationHandler;
    };
    std::map<BackgroundTaskIdentifier, BackgroundTask> m_backgroundTasks;
    BackgroundTaskIdentifier m_nextBackgroundTask { 1 };
    double m_backgroundAllowance { 180 };
    double m_enteredBackgroundAt { 0 }; // monotonic seconds
};

} // namespace platform
