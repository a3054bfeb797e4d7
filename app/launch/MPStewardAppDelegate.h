#pragma once
// The application delegate: runs the launch sequence (analytics, the
// registered defaults, notification settings, the cloud client's
// credentials, the root controller, shake tracking), turns each state change
// into calls on the background-task manager, the documents storage, the
// analytics environment, the shake manager and the devices environment, and
// passes incoming URLs and files to the request manager. It owns, made on
// first read, the root controller, the request manager and the shake
// manager. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/launch/MPAppRequestManager.h"
#include "app/shell/MPMainViewController.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"
#include "ui/shell/MPMainController.h"

class MPGANEnvironment;

// The settings that hold the Box client's application credentials
// (registered from the "Defaults" property list).
inline constexpr const char* kMPBoxClientIdKey = "MPBoxClientId";
inline constexpr const char* kMPBoxClientSecretKey = "MPBoxClientSecret";

struct MPCloudClientCredentials {
    std::string clientId;
    std::string clientSecret;
};

// The Facebook client's three hooks, which its adapter installs: at launch
// (with the launch options), for an opened URL (before the request
// manager: a URL it takes, answering yes, is not given to the request
// manager), and when the application becomes active. Any may be missing.
struct MPFacebookClientHooks {
    std::function<void(platform::Application& application, const platform::Value& launchOptions)> didFinishLaunching;
    std::function<bool(platform::Application& application, const platform::URL& url, const std::string& sourceApplication,
        const platform::Value& annotation)>
        openURL;
    std::function<void(platform::Application& application)> didBecomeActive;
};

// What the application delegate needs of the shake-to-send-feedback manager.
class MPShakeManaging {
public:
    virtual ~MPShakeManaging() = default;
    virtual void startTrackingShakeEvents() = 0;
    virtual void stopTrackingShakeEvents() = 0;
};

class MPStewardAppDelegate : public platform::ApplicationDelegate,
                             public MPMainViewControllerOwner,
                             public MPApplicationWindowOwner,
                             public std::enable_shared_from_this<MPStewardAppDelegate> {
public:
    using ShakeManagerFactory = std::function<std::shared_ptr<MPShakeManaging>(const std::shared_ptr<IMPShakeEventsObserver>& observer)>;
    using CredentialsConsumer = std::function<void(const MPCloudClientCredentials& credentials)>;

    // The shake manager's maker (the feedback feature installs it); none: no shake tracking.
    static void setShakeManagerFactory(ShakeManagerFactory factory);
    // The Box client takes its application credentials here.
    static void setBoxClientConfigurator(CredentialsConsumer configurator);
    // The Facebook client's hooks (replacing any installed before).
    static void setFacebookClientHooks(MPFacebookClientHooks hooks);

    // Sends its events through the given environment (the process's by default).
    MPStewardAppDelegate();
    explicit MPStewardAppDelegate(MPGANEnvironment& analytics);

    // platform::ApplicationDelegate.
    bool didFinishLaunching(platform::Application& application, const platform::Value& options) override;
    void didBecomeActive(platform::Application& application) override;
    void willResignActive(platform::Application& application) override;
    void didEnterBackground(platform::Application& application) override;
    void willEnterForeground(platform::Application& application) override;
    void willTerminate(platform::Application& application) override;
    // Offers the URL to the Facebook client's hook first; one it does not
    // take goes to the request manager on the next turn of the main run
    // loop (the answer is then yes). Either way an annotation, or a file
    // from the inbox, counts as the app activated by an external request.
    bool openURL(platform::Application& application, const std::string& url, const std::string& sourceApplication,
        const platform::Value& annotation) override;

    // A local notification reached the application (whatever its state):
    // its text is kept for the analytics of the screen it opens.
    void didReceiveLocalNotification(const std::string& alertBody);

    // Registers the "Defaults" property list; a missing or damaged one
    // registers nothing (the error is returned, the launch goes on).
    [[nodiscard]] platform::Status registerDefaults();
    // Whether web views draw pages (WebKit, where there is a display) rather
    // than show their text.
    [[nodiscard]] static bool drawsWebPages();
    // Deletes every cookie held by the shared cookie store.
    void clearCookies();
    // The Box client's credentials as the settings hold them; none when either is missing.
    [[nodiscard]] static std::optional<MPCloudClientCredentials> boxClientCredentials();

    [[nodiscard]] std::shared_ptr<platform::View> window() const override { return m_window; }
    [[nodiscard]] const std::shared_ptr<platform::Window>& applicationWindow() const { return m_window; }
    [[nodiscard]] std::shared_ptr<platform::Object> mainViewController() const override;
    std::shared_ptr<MPMainViewController> rootController();
    std::shared_ptr<MPAppRequestManager> appRequestManager();
    std::shared_ptr<MPShakeManaging> shakeManager();

    // At the end of the process, while the services the screens use still
    // run: hides the window and lets go of the root controller and every
    // screen it holds, so that their teardown happens now. From then on no
    // root controller is made again.
    void releaseScreens();

    [[nodiscard]] platform::ViewControllerRef topViewController() const { return m_topViewController; }
    // An image picker is not remembered (nil is stored instead).
    void setTopViewController(const platform::ViewControllerRef& controller);
    // The window's root controller followed through its presented controllers.
    [[nodiscard]] platform::ViewControllerRef topModalViewController() const;
    [[nodiscard]] unsigned supportedInterfaceOrientationsForWindow(const platform::Window& window) const;

private:
    MPGANEnvironment& m_analytics;
    std::shared_ptr<platform::Window> m_window;
    platform::ViewControllerRef m_topViewController;
    mutable std::shared_ptr<MPMainViewController> m_mainViewController;
    std::shared_ptr<MPAppRequestManager> m_appRequestManager;
    std::shared_ptr<MPShakeManaging> m_shakeManager;
    bool m_screensReleased { false };
};
