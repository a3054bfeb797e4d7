#pragma once
// The window's root controller for the life of the process. It hosts one
// visible child, the root navigation (whose root is the home screen) or the
// first-launch and printer set-up container, and cross-fades between them;
// starts device discovery once the home screen is in place; is the one
// place screens present, push and dismiss through (MPMainController,
// MPMainToolbarController); takes the application URLs the request manager
// hands over; and reports shakes to the shake manager.
//
// The home screen, the set-up container, device discovery, the coachmark
// and the cloud sign-in callbacks belong to other parts of the application,
// which install them through the static hooks below; until they do, plain
// placeholders stand in and nothing is started. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPShellScreens.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "ui/shell/MPApplicationURLScheme.h"
#include "ui/shell/MPMainController.h"

class MPMainViewController : public platform::ViewController,
                             public MPMainController,
                             public MPMainToolbarController,
                             public MPSetupDeviceViewControllerDelegate,
                             public IMPShakeEventsObserver {
    PLATFORM_CLASS(MPMainViewController, platform::ViewController)
public:
    using HomeScreenFactory = std::function<std::shared_ptr<MPHomeScreen>()>;
    // Option 0: the set-up starts with its welcome screens; 1 skips them.
    using SetupDeviceFactory = std::function<std::shared_ptr<MPSetupDeviceContainer>(int option)>;
    using Hook = std::function<void()>;
    using EventTracker = std::function<void(const std::string& category)>;
    using URLHook = std::function<void(const platform::URL& url)>;

    // The builders' hooks; an empty function restores the placeholder or
    // does nothing.
    static void setHomeScreenFactory(HomeScreenFactory factory);
    [[nodiscard]] static bool hasHomeScreenFactory();
    static void setSetupDeviceFactory(SetupDeviceFactory factory);
    // Device discovery (and the notification banners) at setupEnvironment.
    static void setEnvironmentStarter(Hook starter);
    // Puts the banner of a kind into the notifications list when it was
    // shown before but not yet learned; without one nothing is added.
    using TrackingBannerAdder = std::function<void(long kind)>;
    static void setTrackingBannerAdder(TrackingBannerAdder adder);
    // Removes a shown coachmark without animation.
    static void setCoachmarkDismisser(Hook dismisser);
    // Sends an analytics event (the common send path applies the opt-in).
    static void setEventTracker(EventTracker tracker);
    // A cloud provider's sign-in callback scheme ("db-<key>", "en-<key>")
    // and the account provider that finishes the sign-in.
    static void registerCloudCallbackScheme(const std::string& scheme, URLHook handler);
    [[nodiscard]] static bool isCloudCallbackURL(const platform::URL& url);

    // init: the platform's, then setupUIBuilder and setupFonts.
    MPMainViewController();

    // Makes an MPUIScreenBuilder the default builder unless one is registered for that class.
    static void setupUIBuilder();
    // For the device language "ru" only: labels and text fields move each
    // face to the default builder's font of that face (the brand family
    // lacks Cyrillic letters). Other languages leave them untouched.
    static void setupFonts();
    static void setupFonts(const std::string& deviceLanguageCode);
    // Made on first read around the home screen; its root never changes.
    std::shared_ptr<platform::NavigationController> rootNavigation();
    std::shared_ptr<MPHomeScreen> homeScreenViewController();
    [[nodiscard]] const std::shared_ptr<MPSetupDeviceContainer>& setupDeviceViewController() const { return m_setupDeviceViewController; }
    std::shared_ptr<MPFirstLaunchController> firstLaunchController();

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    // Dismisses as the platform does; when the home screen is on top, it may
    // show its popover 0.7 s later.
    void dismissViewControllerAnimated(bool animated, Completion completion);
    void setupChildViewController(const platform::ViewControllerRef& controller);
    // Starts device discovery (through the installed starter), then adds
    // the tracking banners of kind 1 and then kind 0.
    void setupEnvironment();
    void addTrackingBannerKindTypeIfAny(long kind);

    // MPMainController.
    bool handleURL(const platform::URL& url) override;
    void startDeviceSetup() override;

    // MPMainToolbarController.
    void showModalController(const platform::ViewControllerRef& controller, bool animated, Completion completion) override;
    // Nothing presented: the completion runs at once.
    void hideModalViewControllerAnimated(bool animated, Completion completion) override;
    // Part of the protocol; this controller has no overlay and runs no completion.
    void showOverlayViewControllerAnimated(bool, Completion) override { }
    void hideOverlayViewControllerAnimated(bool, Completion) override { }
    // A controller already on the stack is popped back to, not pushed twice.
    void pushController(const platform::ViewControllerRef& controller, bool animated) override;
    void setController(const platform::ViewControllerRef& controller, bool animated) override;
    void popControllerAnimated(bool animated) override;
    void popToRootControllerAnimated(bool animated) override;
    void hideModalViewControllerForPresenter(platform::ViewController& presenter, bool animated, Completion completion);

    // MPSetupDeviceViewControllerDelegate.
    void setupDeviceViewControllerShouldDismiss(MPSetupDeviceContainer& controller, bool testPrint) override;
    void setupDeviceViewControllerWantsBack(MPSetupDeviceContainer& controller) override;
    // Hands over from the set-up container to the home screen; a "testPrint"
    // URL is handled before the cross-fade, any other after it.
    void presentHomeScreenWithHandledURL(const std::optional<platform::URL>& url);

    // IMPShakeEventsObserver.
    void startObserving() override { m_shakeObserving = true; }
    void stopObserving() override { m_shakeObserving = false; }
    [[nodiscard]] bool isShakeObserving() const override { return m_shakeObserving; }
    void setDelegate(const std::shared_ptr<IMPShakeEventObserverDelegate>& delegate) override { m_shakeDelegate = delegate; }
    void setDataSource(const std::shared_ptr<IMPShakeEventObserverDataSource>& dataSource) override { m_shakeDataSource = dataSource; }
    // Observing, no set-up screen on display, and the data source agrees.
    [[nodiscard]] bool shouldHandleShake();
    void motionEnded(platform::EventSubtype motion, const platform::Event& event) override;

private:
    // Closes what covers the home screen and hands it the address.
    [[nodiscard]] bool handleURLOnHomeScreen(const platform::URL& url);
    void makeSetupDeviceViewController(int option);

    bool m_shakeObserving { false };
    std::weak_ptr<IMPShakeEventObserverDelegate> m_shakeDelegate;
    std::weak_ptr<IMPShakeEventObserverDataSource> m_shakeDataSource;
    std::shared_ptr<platform::NavigationController> m_rootNavigation;
    std::shared_ptr<MPHomeScreen> m_homeScreenViewController;
    std::shared_ptr<MPSetupDeviceContainer> m_setupDeviceViewController;
    std::shared_ptr<MPFirstLaunchController> m_firstLaunchController;
    // An address for the home screen that came while it was not shown.
    std::optional<platform::URL> m_urlForHomeScreen;
};
