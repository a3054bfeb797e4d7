/*
 * Carries the application through its life cycle: launch, activation, background and foreground,
 * incoming URLs and termination. Launch sets up the process-wide factories, defaults, services and
 * the window; later calls pass each change on to background tasks, documents storage, analytics
 * and shake tracking. The main controller, request manager and shake manager are made on first use
 * and kept here. Optional clients arrive through static setters that fill one shared Hooks record,
 * read at the moment a hook is needed, so launch hooks must be installed before didFinishLaunching
 * runs.
 */
#include "app/launch/MPStewardAppDelegate.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/launch/MPLocalFileSharingLaunch.h"
#include "app/launch/MPTaskHomeScreen.h"
#include "app/shell/MPBackgroundTaskManager.h"
#include "app/shell/MPFirstLaunchController.h"
#include "cloudprint/MPCloudPrintLaunch.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "core/http/NSURL+MPExtension.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/system/NSLocale+Additions.h"
#include "devices/MPDeviceEnvironment.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NetworkWebViewEngine.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/WebView.h"

#include <cstdlib>

namespace mp_steward_app_delegate_detail {

// Looks only for a non-empty X11 or Wayland variable; it does not try to connect to the display.
bool hasDisplay()
{
    return platform::environment::firstNonEmpty({ "DISPLAY", "WAYLAND_DISPLAY" }).has_value();
}

// Callbacks supplied from elsewhere. An empty one is valid and means its step is skipped.
struct Hooks {
    MPStewardAppDelegate::ShakeManagerFactory shakeManagerFactory;
    MPStewardAppDelegate::CredentialsConsumer boxClientConfigurator;
    MPFacebookClientHooks facebook;
};

Hooks& hooks()
{
    // Built on first use, so a setter may run before main without depending on the order of static
    // initialization. The instance is shared by the whole process, not kept per delegate.
    static Hooks instance;
    return instance;
}

bool optedIn() { return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey); }

void sendLaunchEvent(MPGANEnvironment& analytics, const char* category, const std::string& action)
{
    // The opt-in is read afresh before each event.
    if (optedIn())
        (void)analytics.trackEvent(std::string(category), action, std::nullopt, 0);
}

std::string shortVersion()
{
    // Without a bundle or a version entry the result is empty, and the launch event is still sent
    // with an empty action.
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? NSBundle_GBInfoDictionaryExtension::gb_shortVersion(*bundle).value_or("") : std::string();
}

} // namespace mp_steward_app_delegate_detail

void MPStewardAppDelegate::setShakeManagerFactory(ShakeManagerFactory factory)
{
    mp_steward_app_delegate_detail::hooks().shakeManagerFactory = std::move(factory);
}

void MPStewardAppDelegate::setBoxClientConfigurator(CredentialsConsumer configurator)
{
    mp_steward_app_delegate_detail::hooks().boxClientConfigurator = std::move(configurator);
}

void MPStewardAppDelegate::setFacebookClientHooks(MPFacebookClientHooks facebook)
{
    mp_steward_app_delegate_detail::hooks().facebook = std::move(facebook);
}

MPStewardAppDelegate::MPStewardAppDelegate() : MPStewardAppDelegate(MPGANEnvironment::environment()) { }

MPStewardAppDelegate::MPStewardAppDelegate(MPGANEnvironment& analytics) : m_analytics(analytics) { }

std::shared_ptr<platform::Object> MPStewardAppDelegate::mainViewController() const
{
    // The cast is needed because a mere query may have to create the controller. The result is
    // null once releaseScreens has run.
    return const_cast<MPStewardAppDelegate*>(this)->rootController();
}

std::shared_ptr<MPMainViewController> MPStewardAppDelegate::rootController()
{
    // The released flag keeps a late caller from building a new screen after teardown.
    if (!m_mainViewController && !m_screensReleased)
        m_mainViewController = std::make_shared<MPMainViewController>();
    return m_mainViewController;
}

// Takes the screens down for good. The flag is set first, so that nothing called during the
// teardown can recreate the main or shake manager objects. The window lets go of its root and the
// shake manager, which was built on the main controller, is stopped and dropped before the main
// controller's own reference goes. The window object itself is kept, hidden and empty.
void MPStewardAppDelegate::releaseScreens()
{
    m_screensReleased = true;
    m_topViewController.reset();
    if (m_window) {
        m_window->setHidden(true);
        m_window->setRootViewController(nullptr);
    }
    if (m_shakeManager)
        m_shakeManager->stopTrackingShakeEvents();
    m_shakeManager.reset();
    m_mainViewController.reset();
}

std::shared_ptr<MPAppRequestManager> MPStewardAppDelegate::appRequestManager()
{
    // Not tied to the released flag: requests can still get a manager after the screens are gone.
    if (!m_appRequestManager)
        m_appRequestManager = std::make_shared<MPAppRequestManager>();
    return m_appRequestManager;
}

std::shared_ptr<MPShakeManaging> MPStewardAppDelegate::shakeManager()
{
    // Returns null while no factory is installed. Nothing records that outcome, so a later call
    // tries again. Creating the shake manager also creates the main controller if there is none
    // yet.
    if (!m_shakeManager && !m_screensReleased) {
        if (const auto& factory = mp_steward_app_delegate_detail::hooks().shakeManagerFactory)
            m_shakeManager = factory(rootController());
    }
    return m_shakeManager;
}

platform::Status MPStewardAppDelegate::registerDefaults()
{
    auto bundle = platform::Bundle::mainBundle();
    const auto path = bundle ? bundle->pathForResource("Defaults", "plist") : std::string();
    // A missing bundle and a missing list end in the same error; a list that exists but cannot be
    // registered reports its own status below.
    if (path.empty())
        return platform::Error("MPStewardAppDelegateErrorDomain", 1);
    return platform::UserDefaults::standardUserDefaults()->registerDefaultsFromFile(path);
}

bool MPStewardAppDelegate::drawsWebPages()
{
    return mp_steward_app_delegate_detail::hasDisplay() && platform::webKitEngineAvailable();
}

void MPStewardAppDelegate::clearCookies()
{
    MPFirstLaunchController::firstLaunchController()->clearCookies();
}

std::optional<MPCloudClientCredentials> MPStewardAppDelegate::boxClientCredentials()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto clientId = defaults->stringForKey(kMPBoxClientIdKey);
    auto clientSecret = defaults->stringForKey(kMPBoxClientSecretKey);
    // Both values are needed, and an empty one counts as missing, so half-filled settings never
    // reach the configurator.
    if (!clientId || !clientSecret || clientId->empty() || clientSecret->empty())
        return std::nullopt;
    return MPCloudClientCredentials { *clientId, *clientSecret };
}

// The order of the steps matters. Web engine, orientation provider and home screen factory are in
// place before the root controller is shown, since showing it may need them. The launch events go
// out before the defaults are registered, and the hooks and credentials are handled before the
// window appears.
bool MPStewardAppDelegate::didFinishLaunching(platform::Application& application, const platform::Value& options)
{
    using namespace mp_steward_app_delegate_detail;
    // Web views show real pages through WebKit where there is a display;
    // without one they load pages over the network and show their text.
    if (drawsWebPages())
        platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
    else
        platform::WebView::setEngineFactory(platform::makeNetworkWebViewEngine);
    // The provider is kept by the shared windows object, so it holds the delegate weakly and does
    // not extend its life. Once the delegate is gone, every orientation is allowed.
    platform::ApplicationWindows::shared().setSupportedOrientationsProvider(
        [weak = weak_from_this()](const platform::Window& window) {
            auto self = weak.lock();
            return self ? self->supportedInterfaceOrientationsForWindow(window) : platform::OrientationMaskAll;
        });
    // The home screen's builder installs its own; until then the tasks' stand-in.
    if (!MPMainViewController::hasHomeScreenFactory())
        MPMainViewController::setHomeScreenFactory([] { return std::make_shared<MPTaskHomeScreen>(); });
    // Only hands over a callback; browsing for devices does not begin at this line.
    MPMainViewController::setEnvironmentStarter([] { MPDeviceEnvironment::environment()->startDevicesBrowsing(); });

    // 1-2. Before the defaults are registered only a stored opt-in counts.
    if (optedIn()) {
        m_analytics.startTracking();
        m_analytics.handleAppDidFinishLaunching();
    }
    auto device = platform::Device::currentDevice();
    // sendLaunchEvent checks the opt-in for each of these four, so without a stored opt-in none of
    // them is sent.
    sendLaunchEvent(m_analytics, "OS version", device->systemVersion());
    sendLaunchEvent(m_analytics, "Application version", shortVersion());
    sendLaunchEvent(m_analytics, "Application language", NSLocale_Additions::deviceLanguageCode());
    sendLaunchEvent(m_analytics, "Device model", device->model());

    // 3. A missing or damaged list registers nothing; the launch goes on.
    if (auto status = registerDefaults(); !status.ok())
        std::fprintf(stderr, "Steward: no defaults registered: %s\n", status.error().localizedDescription().c_str());

    // The account sign-in and the cloud print client, from the settings.
    MPCloudPrintLaunch::install();

    // 4. The local file-sharing server follows the saved configuration.
    MPLocalFileSharingLaunch::startLocalFileSharing();

    // 5. Badge and alert notices.
    application.registerUserNotificationSettings(platform::UserNotificationTypeBadge | platform::UserNotificationTypeAlert);

    // 6. The Facebook client's launch hook.
    if (const auto& launched = hooks().facebook.didFinishLaunching)
        launched(application, options);

    // 7. The Box client's application credentials come from the settings.
    if (auto credentials = boxClientCredentials()) {
        // Credentials without an installed configurator are simply not used.
        if (const auto& configurator = hooks().boxClientConfigurator)
            configurator(*credentials);
    }

    // 8. The root controller; its view loading starts the first-launch or home flow.
    if (!m_window)
        m_window = platform::makeView<platform::Window>();
    // The root is set before the window becomes visible, so the window never shows without its
    // content. This call creates the main controller if nothing asked for it earlier.
    m_window->setRootViewController(rootController());
    m_window->makeKeyAndVisible();

    // 9.
    if (auto shake = shakeManager())
        shake->startTrackingShakeEvents();
    // 10.
    platform::ApplicationWindows::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
    // Reports success even when the defaults were not registered or optional clients are absent;
    // none of these stops the launch.
    return true;
}

void MPStewardAppDelegate::didBecomeActive(platform::Application& application)
{
    if (auto manager = MPBackgroundTaskManager::sharedManager())
        manager->applicationDidBecomeActive(application);
    MPDocumentsStorage::handleDidBecomeActive();
    if (const auto& activated = mp_steward_app_delegate_detail::hooks().facebook.didBecomeActive)
        activated(application);
    // Undoes the block set by willResignActive. Going through the member and isViewLoaded avoids
    // creating a controller or loading a view just to change this flag.
    if (m_mainViewController && m_mainViewController->isViewLoaded())
        m_mainViewController->view()->setUserInteractionEnabled(true);
}

void MPStewardAppDelegate::willResignActive(platform::Application&)
{
    // Touches are ignored while the application is inactive; didBecomeActive must follow to accept
    // them again.
    if (m_mainViewController && m_mainViewController->isViewLoaded())
        m_mainViewController->view()->setUserInteractionEnabled(false);
}

void MPStewardAppDelegate::didEnterBackground(platform::Application& application)
{
    MPDocumentsStorage::didEnterBackground();
    if (auto manager = MPBackgroundTaskManager::sharedManager())
        manager->applicationDidEnterBackground(application);
    m_analytics.handleAppDidEnterBackground();
    // Uses the member and not shakeManager(), so that going to the background does not create one.
    // willEnterForeground starts the tracking again.
    if (m_shakeManager)
        m_shakeManager->stopTrackingShakeEvents();
}

void MPStewardAppDelegate::willEnterForeground(platform::Application& application)
{
    m_analytics.startTracking();
    m_analytics.handleAppWillEnterForeground();
    // Reports storage figures when the date has run out and there are files: 3 files of 2048 in
    // total give the actions "3" and "2048". With no files the date is not marked either, so the
    // next return to the foreground checks again.
    if (m_analytics.isDateOutOfDay() && m_analytics.localFiles != 0) {
        // Each event only while opted in; the date is marked either way.
        if (mp_steward_app_delegate_detail::optedIn())
            (void)m_analytics.trackEvent(std::string("Local storage contains files"), std::to_string(m_analytics.localFiles), std::nullopt, 0);
        if (mp_steward_app_delegate_detail::optedIn())
            (void)m_analytics.trackEvent(std::string("Cumulative volume of local storage"), std::to_string(m_analytics.localFilesSize),
                std::nullopt, 0);
        m_analytics.markDate();
    }
    if (auto manager = MPBackgroundTaskManager::sharedManager())
        manager->applicationWillEnterForeground(application);
    if (m_shakeManager)
        m_shakeManager->startTrackingShakeEvents();
}

void MPStewardAppDelegate::willTerminate(platform::Application& application)
{
    // Browsing was started through the callback installed at launch; it ends here before the
    // background tasks are told of the termination.
    MPDeviceEnvironment::environment()->stopDevicesBrowsing();
    if (auto manager = MPBackgroundTaskManager::sharedManager())
        manager->applicationWillTerminate(application);
    if (mp_steward_app_delegate_detail::optedIn())
        m_analytics.stopTracking();
}

bool MPStewardAppDelegate::openURL(platform::Application& application, const std::string& text,
    const std::string& sourceApplication, const platform::Value& annotation)
{
    // Text that is no URL is refused at once: no hook, request manager or analytics sees it.
    auto url = platform::URL::parse(text);
    if (!url)
        return false;
    // 1. The Facebook client may take the URL; the request manager then never sees it.
    bool handled = false;
    if (const auto& offer = mp_steward_app_delegate_detail::hooks().facebook.openURL)
        handled = offer(application, *url, sourceApplication, annotation);
    // 2.
    if (!handled) {
        auto manager = appRequestManager();
        std::weak_ptr<MPAppRequestManager> weak = manager;
        // Runs on a later turn of the main loop, so openURL returns before the request is handled,
        // and its true means taken, not completed. The closure owns a copy of the URL but holds
        // the manager weakly; if the manager is gone by then, the request is dropped.
        platform::RunLoop::main()->performAfterDelay(0, this, [weak, opened = *url] {
            if (auto requests = weak.lock())
                (void)requests->doHandleURL(opened);
        });
        handled = true;
    }
    // Counts a URL that came with an annotation or points into the inbox, whether the Facebook
    // hook or the request manager took it. The event does not affect the result.
    if (!annotation.isNull() || NSURL_MPExtension::isInboxResource(*url)) {
        if (mp_steward_app_delegate_detail::optedIn())
            (void)m_analytics.trackEvent(std::string("Activate app by external request"), std::nullopt, std::nullopt, 0);
    }
    return handled;
}

void MPStewardAppDelegate::didReceiveLocalNotification(const std::string& alertBody)
{
    m_analytics.localNotificationMessage = alertBody;
}

void MPStewardAppDelegate::setTopViewController(const platform::ViewControllerRef& controller)
{
    if (controller == m_topViewController)
        return;
    // An image picker, subclasses included, is never remembered as the top controller; showing one
    // clears the earlier entry. A null controller clears it too.
    if (controller && controller->isKindOfClass(platform::ImagePickerController::staticClass()))
        m_topViewController.reset();
    else
        m_topViewController = controller;
}

platform::ViewControllerRef MPStewardAppDelegate::topModalViewController() const
{
    if (!m_window)
        return nullptr;
    // Follows the chain of presentations to its end: if the root presents A and A presents B, the
    // result is B. With nothing presented it is the root itself.
    auto controller = m_window->rootViewController();
    while (controller && controller->presentedViewControllerRef())
        controller = controller->presentedViewControllerRef();
    return controller;
}

unsigned MPStewardAppDelegate::supportedInterfaceOrientationsForWindow(const platform::Window&) const
{
    const bool phone = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone;
    // Phones start from portrait and other devices from landscape; the two checks below can
    // replace this.
    unsigned mask = phone ? platform::OrientationMaskPortrait : platform::OrientationMaskLandscape;
    auto top = topModalViewController();
    // Compares the exact class, so a subclass of the picker keeps the landscape mask, unlike in
    // setTopViewController.
    if (!phone && top && &top->objectClass() == &platform::ImagePickerController::staticClass())
        mask = platform::OrientationMaskPortrait | platform::OrientationMaskLandscape;
    auto root = m_window ? m_window->rootViewController() : nullptr;
    // Looks one step from the root, not at the end of the chain: only an alert presented by the
    // root itself counts.
    auto* presented = root ? root->presentedViewController() : nullptr;
    if (presented && &presented->objectClass() == &platform::AlertController::staticClass()) {
        const auto orientation = static_cast<unsigned>(platform::ApplicationWindows::shared().statusBarOrientation());
        // An alert holds the screen in its current orientation. The value is a bit position: 1
        // gives the mask 2, 3 gives 8. Shifting by 32 or more would be undefined, so such a value
        // yields an empty mask. Being last, this replaces the picker's mask as well.
        mask = orientation < 32 ? (1u << orientation) : 0u;
    }
    return mask;
}
