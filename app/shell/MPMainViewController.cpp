/*
 * Runs the root of the interface: the navigation stack with the home screen or, on a first launch
 * or on request, the set-up screens in its place, with a cross-fade between the two. Other parts
 * of the application plug in through process-wide hooks, which must be installed before they are
 * needed, since the home screen is made once and then kept. Addresses enter through handleURL,
 * which starts a set-up, hands them to the home screen or calls a registered callback; one meant
 * for the home screen during a set-up is stored and handled after the fade back.
 */
#include "app/shell/MPMainViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPShellPlaceholders.h"
#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "core/system/NSLocale+Additions.h"
#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Event.h"
#include "ui/UIApplication+Additions.h"
#include "ui/UILabel+FontAdditions.h"

PLATFORM_DEFINE_CLASS(MPMainViewController);

namespace mp_main_view_controller_detail {

// Shared by every controller in the process. An empty hook is valid: its step is skipped or a
// built-in default takes over.
struct Hooks {
    MPMainViewController::HomeScreenFactory homeScreenFactory;
    MPMainViewController::SetupDeviceFactory setupDeviceFactory;
    MPMainViewController::Hook environmentStarter;
    MPMainViewController::Hook coachmarkDismisser;
    MPMainViewController::TrackingBannerAdder trackingBannerAdder;
    MPMainViewController::EventTracker eventTracker;
    std::map<std::string, MPMainViewController::URLHook> cloudCallbacks;
};

Hooks& hooks()
{
    // Made on first use, so a setter called during the static initialisation of another source
    // file still finds it constructed.
    static Hooks instance;
    return instance;
}

// An installed tracker replaces the analytics environment; an event never goes to both.
void trackEvent(const std::string& category)
{
    if (hooks().eventTracker)
        hooks().eventTracker(category);
    else
        (void)MPGANEnvironment::environment().trackEvent(category, std::nullopt, std::nullopt, 0);
}

constexpr double kHomeCrossFadeDuration = 0.5;
constexpr double kPopoverPermissionDelay = 0.7;

} // namespace mp_main_view_controller_detail

void MPMainViewController::setHomeScreenFactory(HomeScreenFactory factory)
{
    mp_main_view_controller_detail::hooks().homeScreenFactory = std::move(factory);
}

bool MPMainViewController::hasHomeScreenFactory() { return static_cast<bool>(mp_main_view_controller_detail::hooks().homeScreenFactory); }

void MPMainViewController::setSetupDeviceFactory(SetupDeviceFactory factory)
{
    mp_main_view_controller_detail::hooks().setupDeviceFactory = std::move(factory);
}

void MPMainViewController::setEnvironmentStarter(Hook starter)
{
    mp_main_view_controller_detail::hooks().environmentStarter = std::move(starter);
}

void MPMainViewController::setTrackingBannerAdder(TrackingBannerAdder adder)
{
    mp_main_view_controller_detail::hooks().trackingBannerAdder = std::move(adder);
}

void MPMainViewController::setCoachmarkDismisser(Hook dismisser)
{
    mp_main_view_controller_detail::hooks().coachmarkDismisser = std::move(dismisser);
}

void MPMainViewController::setEventTracker(EventTracker tracker)
{
    mp_main_view_controller_detail::hooks().eventTracker = std::move(tracker);
}

// Registering a scheme again replaces its handler, and an empty handler removes it. The empty
// scheme is refused, so it cannot match an address whose scheme reads as empty.
void MPMainViewController::registerCloudCallbackScheme(const std::string& scheme, URLHook handler)
{
    if (scheme.empty())
        return;
    auto& callbacks = mp_main_view_controller_detail::hooks().cloudCallbacks;
    if (handler)
        callbacks[scheme] = std::move(handler);
    else
        callbacks.erase(scheme);
}

bool MPMainViewController::isCloudCallbackURL(const platform::URL& url)
{
    return mp_main_view_controller_detail::hooks().cloudCallbacks.count(url.scheme()) != 0;
}

// The builder comes first, because setupFonts asks the default builder for its font names.
MPMainViewController::MPMainViewController()
{
    setupUIBuilder();
    setupFonts();
}

void MPMainViewController::setupFonts() { setupFonts(NSLocale_Additions::deviceLanguageCode()); }

// Only the language code "ru" changes the appearance fonts; with others they stay as they are. The
// fonts are made at size 1 because just their names are read.
void MPMainViewController::setupFonts(const std::string& deviceLanguageCode)
{
    if (deviceLanguageCode != "ru")
        return;
    auto builder = MPUIManager::sharedManager()->defaultUIBuilder();
    if (!builder)
        return;
    UILabel_FontAdditions::setAppearanceFontNames({ builder->regularCustomFontWithSize(1).fontName(),
        builder->boldCustomFontWithSize(1).fontName(), builder->lightCustomFontWithSize(1).fontName(),
        builder->lightItalicCustomFontWithSize(1).fontName() });
}

// A builder already registered for the screen builder class is kept, so making another controller
// does not replace it.
void MPMainViewController::setupUIBuilder()
{
    auto manager = MPUIManager::sharedManager();
    if (manager->UIBuilderForClass(&MPUIScreenBuilder::staticClass()))
        return;
    manager->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());
}

// Never returns null: a missing factory, or one that returns nothing, gives the placeholder. The
// result is kept, so a factory installed after the first call has no effect on this controller.
std::shared_ptr<MPHomeScreen> MPMainViewController::homeScreenViewController()
{
    if (!m_homeScreenViewController) {
        const auto& factory = mp_main_view_controller_detail::hooks().homeScreenFactory;
        if (factory)
            m_homeScreenViewController = factory();
        if (!m_homeScreenViewController)
            m_homeScreenViewController = std::make_shared<MPPlaceholderHomeScreen>();
    }
    return m_homeScreenViewController;
}

// The first call also makes the home screen, as the root of the stack, and so fixes which factory
// is used.
std::shared_ptr<platform::NavigationController> MPMainViewController::rootNavigation()
{
    if (!m_rootNavigation)
        m_rootNavigation = std::make_shared<platform::NavigationController>(homeScreenViewController());
    return m_rootNavigation;
}

std::shared_ptr<MPFirstLaunchController> MPMainViewController::firstLaunchController()
{
    if (!m_firstLaunchController)
        m_firstLaunchController = MPFirstLaunchController::firstLaunchController();
    return m_firstLaunchController;
}

// The option goes to the factory unchanged: 0 for the first launch, 1 for a set-up started later.
void MPMainViewController::makeSetupDeviceViewController(int option)
{
    std::shared_ptr<MPSetupDeviceContainer> container;
    const auto& factory = mp_main_view_controller_detail::hooks().setupDeviceFactory;
    if (factory)
        container = factory(option);
    // Cleared before the container is checked, so a stale set-up is not left behind when the
    // factory gives none. Other methods read a non-null member as a set-up standing in for the
    // home screen.
    m_setupDeviceViewController = nullptr;
    // Without a set-up screen installed there is no set-up to show.
    if (!container)
        return;
    container->setDelegate(std::dynamic_pointer_cast<MPSetupDeviceViewControllerDelegate>(selfRef()));
    m_setupDeviceViewController = container;
}

void MPMainViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    if (auto builder = MPUIManager::sharedManager()->defaultUIBuilder())
        builder->setupNavigationBar(rootNavigation()->navigationBar());
    if (firstLaunchController()->isFirstLaunch())
        makeSetupDeviceViewController(0);
    // Tests the container and not the first-launch flag: without an installed set-up screen even a
    // first launch goes straight to the home screen. With a container the environment is not
    // started here but waits for presentHomeScreenWithHandledURL.
    if (m_setupDeviceViewController) {
        // Stays barred until the fade back to the home screen has ended, or a popover could open
        // over the set-up.
        homeScreenViewController()->setCanPresentPopover(false);
        firstLaunchController()->startFirstLaunch();
        setupChildViewController(m_setupDeviceViewController);
    } else {
        setupChildViewController(rootNavigation());
        setupEnvironment();
    }
    view()->setBackgroundColor(platform::Color::whiteColor());
}

unsigned MPMainViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPMainViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    dismissViewController(animated, std::move(completion));
    auto navigation = rootNavigation();
    // Popovers are allowed again only when the home screen is on top of the stack, and only after
    // the delay, which counts from this call and not from the end of the dismissal.
    if (navigation->topViewController() != homeScreenViewController().get())
        return;
    std::weak_ptr<MPHomeScreen> home = homeScreenViewController();
    platform::RunLoop::main()->performAfterDelay(mp_main_view_controller_detail::kPopoverPermissionDelay, this, [home] {
        if (auto screen = home.lock())
            screen->allowPresentingPopover();
    });
}

// The order follows view controller containment: adding the child announces the move, the view
// goes in at its final size, and the container itself must report that the move is complete.
void MPMainViewController::setupChildViewController(const platform::ViewControllerRef& controller)
{
    addChildViewController(controller);
    controller->view()->setFrame(view()->bounds());
    view()->addSubview(controller->view());
    controller->didMoveToParentViewController(this);
}

void MPMainViewController::setupEnvironment()
{
    // The starter runs before any banner is asked for, then kind 1 is requested before kind 0.
    if (const auto& starter = mp_main_view_controller_detail::hooks().environmentStarter)
        starter();
    addTrackingBannerKindTypeIfAny(1);
    addTrackingBannerKindTypeIfAny(0);
}

void MPMainViewController::addTrackingBannerKindTypeIfAny(long kind)
{
    if (const auto& adder = mp_main_view_controller_detail::hooks().trackingBannerAdder)
        adder(kind);
}

// The first match wins: the set-up host under any scheme, then whatever the home screen accepts,
// then the application's own "home" address, then the registered callbacks. An address the home
// screen accepts therefore never reaches a callback.
bool MPMainViewController::handleURL(const platform::URL& url)
{
    const auto host = url.host().value_or("");
    if (host == "setupNewDevice") {
        if (UIDevice_MPExtension::iPadInterface()) {
            startDeviceSetup();
            return true;
        }
        // On the phone a modal screen is closed first and the set-up starts from the completion,
        // which runs at once if nothing is presented. The weak reference covers a controller that
        // goes away during the dismissal.
        std::weak_ptr<platform::ViewController> weak = selfRef();
        hideModalViewControllerAnimated(false, [weak] {
            if (auto self = std::static_pointer_cast<MPMainViewController>(weak.lock()))
                self->startDeviceSetup();
        });
        return true;
    }
    auto home = homeScreenViewController();
    if (home->canHandleURL(url)) {
        // While the first-launch screens or a set-up stand in for the home
        // screen, its address waits until the home screen is back: handled
        // now it would close the agreements and show under the set-up.
        if (m_setupDeviceViewController) {
            // There is one slot, so a later address replaces an earlier one. The answer is yes
            // although the address is handled later.
            m_urlForHomeScreen = url;
            return true;
        }
        return handleURLOnHomeScreen(url);
    }
    if (url.scheme() == kMPApplicationURLScheme && host == "home") {
        rootNavigation()->popToRootViewController(false);
        return true;
    }
    auto& callbacks = mp_main_view_controller_detail::hooks().cloudCallbacks;
    if (auto found = callbacks.find(url.scheme()); found != callbacks.end()) {
        // Copied out of the map, because a handler may register or remove its own scheme and would
        // otherwise destroy the function that is running.
        auto handler = found->second;
        handler(url);
        return false;
    }
    return false;
}

bool MPMainViewController::handleURLOnHomeScreen(const platform::URL& url)
{
    auto home = homeScreenViewController();
    // Barred while modals close and the stack pops, so the home screen, on its way back to the
    // top, does not open a popover that the address would then have to compete with.
    home->setCanPresentPopover(false);
    if (const auto& dismisser = mp_main_view_controller_detail::hooks().coachmarkDismisser)
        dismisser();
    hideModalViewControllerForPresenter(*this, false, nullptr);
    popToRootControllerAnimated(false);
    const bool handled = home->handleURL(url);
    home->setCanPresentPopover(true);
    return handled;
}

void MPMainViewController::startDeviceSetup()
{
    // Recorded before the factory is asked, so the event counts attempts, including those where no
    // set-up screen is installed.
    mp_main_view_controller_detail::trackEvent("Setup new printer started");
    makeSetupDeviceViewController(1);
    auto container = m_setupDeviceViewController;
    if (!container)
        return;
    addChildViewController(container);
    container->view()->setFrame(view()->bounds());
    auto navigation = rootNavigation();
    auto navigationView = navigation->view();
    // The home screen that goes is told it disappears (the tablet's printer
    // list closes then), as it is told it appears when it comes back.
    navigation->beginAppearanceTransition(false, true);
    std::weak_ptr<platform::ViewController> weakContainer = container;
    std::weak_ptr<platform::ViewController> weakNavigation = navigation;
    platform::View::transition(view().get(), mp_main_view_controller_detail::kHomeCrossFadeDuration,
        platform::ViewTransition::CrossDissolve,
        [this, container, navigationView] {
            // The set-up starts its steps when it has appeared.
            container->beginAppearanceTransition(true, true);
            view()->addSubview(container->view());
            // Only the view goes. The navigation stays a child controller, which
            // presentHomeScreenWithHandledURL later sees as isChild and so does not add it twice.
            navigationView->removeFromSuperview();
        },
        [this, weakContainer, weakNavigation](bool) {
            // Each beginAppearanceTransition above needs its matching end, or the controller stays
            // halfway between appearing and disappearing.
            if (auto navigation = weakNavigation.lock())
                navigation->endAppearanceTransition();
            if (auto container = weakContainer.lock()) {
                container->didMoveToParentViewController(this);
                container->endAppearanceTransition();
            }
        });
}

// With testPrint set, the test print address goes along and is handled before the fade. Without it
// no address is passed, so one that waited during the set-up gets its turn.
void MPMainViewController::setupDeviceViewControllerShouldDismiss(MPSetupDeviceContainer&, bool testPrint)
{
    std::optional<platform::URL> url;
    if (testPrint)
        url = platform::URL::parse("wexmoor://testPrint/");
    presentHomeScreenWithHandledURL(url);
}

void MPMainViewController::setupDeviceViewControllerWantsBack(MPSetupDeviceContainer&)
{
    presentHomeScreenWithHandledURL(platform::URL::parse("wexmoor://DevicesList/"));
}

void MPMainViewController::presentHomeScreenWithHandledURL(const std::optional<platform::URL>& url)
{
    // Finishing turns the flag to no, so a set-up that ends later skips both steps. This is where
    // the environment start put off by viewDidLoad takes place.
    if (firstLaunchController()->isFirstLaunch()) {
        firstLaunchController()->finishFirstLaunch();
        setupEnvironment();
    }
    auto navigation = rootNavigation();
    // No after a first launch, when viewDidLoad put in only the set-up container; yes after a
    // set-up that replaced a visible home screen.
    const bool isChild = navigation->parentViewController() == this;
    if (!isChild)
        addChildViewController(navigation);
    // The address passed in wins over the waiting one, and the slot is emptied either way. If the
    // set-up ends with the devices list address while another waits, the devices list is shown and
    // the waiting one is dropped.
    std::optional<platform::URL> kept = url ? url : m_urlForHomeScreen;
    m_urlForHomeScreen.reset();
    if (url && url->host() == "testPrint") {
        // Printed while the set-up still shows, before the cross-fade.
        if (homeScreenViewController()->canHandleURL(*url))
            (void)handleURLOnHomeScreen(*url);
        // Already dealt with above, so the completion must not print a second time.
        kept.reset();
    }
    auto container = m_setupDeviceViewController;
    // The home screen comes into a window that already shows: it and its
    // children (the device panel fills itself as it appears) are told so
    // here, and the set-up that goes is told it disappears.
    navigation->beginAppearanceTransition(true, true);
    if (container)
        container->beginAppearanceTransition(false, true);
    std::weak_ptr<platform::ViewController> weakSelf = selfRef();
    platform::View::transition(view().get(), mp_main_view_controller_detail::kHomeCrossFadeDuration,
        platform::ViewTransition::CrossDissolve,
        [this, navigation, container] {
            navigation->view()->setFrame(view()->bounds());
            view()->addSubview(navigation->view());
            if (container)
                container->view()->removeFromSuperview();
        },
        [weakSelf, container, isChild, kept](bool) {
            auto self = std::static_pointer_cast<MPMainViewController>(weakSelf.lock());
            if (!self)
                return;
            // Completes the addChildViewController above, so it runs only when the navigation was
            // added in this call.
            if (!isChild)
                self->rootNavigation()->didMoveToParentViewController(self.get());
            self->rootNavigation()->endAppearanceTransition();
            if (container) {
                container->endAppearanceTransition();
                container->removeFromParentViewController();
            }
            // A new set-up may have started during the fade and taken the member over; only the
            // container that has just gone is cleared.
            if (self->m_setupDeviceViewController == container)
                self->m_setupDeviceViewController.reset();
            self->homeScreenViewController()->setCanPresentPopover(true);
            // Comes last because handleURL stores a home screen address again while
            // m_setupDeviceViewController is set. With the member cleared, it is handled now.
            if (kept)
                (void)self->handleURL(*kept);
        });
}

void MPMainViewController::showModalController(const platform::ViewControllerRef& controller, bool animated, Completion completion)
{
    // Presents from the topmost controller, since one that already presents a screen cannot
    // present a second. This controller stands in when no top is found.
    auto top = UIApplication_Additions::topViewController();
    if (!top)
        top = selfRef();
    top->presentViewController(controller, animated, std::move(completion));
}

// Closes only the topmost modal, through its presenter. With nothing presented the completion
// still runs, before this returns; handleURL relies on that to start the set-up.
void MPMainViewController::hideModalViewControllerAnimated(bool animated, Completion completion)
{
    auto top = UIApplication_Additions::topViewController();
    auto* presenter = top ? top->presentingViewController() : nullptr;
    if (!presenter) {
        if (completion)
            completion();
        return;
    }
    presenter->dismissViewController(animated, std::move(completion));
}

// Unlike hideModalViewControllerAnimated, this starts from the given presenter and not from the
// top of the screen. The completion runs here too when there is nothing to close.
void MPMainViewController::hideModalViewControllerForPresenter(platform::ViewController& presenter, bool animated, Completion completion)
{
    if (!presenter.presentedViewController()) {
        if (completion)
            completion();
        return;
    }
    presenter.dismissViewController(animated, std::move(completion));
}

void MPMainViewController::pushController(const platform::ViewControllerRef& controller, bool animated)
{
    auto navigation = rootNavigation();
    const auto& stack = navigation->viewControllers();
    // A navigation stack may hold a controller only once, so one already in it is returned to,
    // which drops the screens above it.
    if (std::find(stack.begin(), stack.end(), controller) != stack.end())
        navigation->popToViewController(controller.get(), animated);
    else
        navigation->pushViewController(controller, animated);
}

void MPMainViewController::setController(const platform::ViewControllerRef& controller, bool animated)
{
    auto navigation = rootNavigation();
    // Not animated, so only the push shows. The stack ends as the home screen with the given
    // controller above it.
    navigation->popToRootViewController(false);
    navigation->pushViewController(controller, animated);
}

void MPMainViewController::popControllerAnimated(bool animated) { rootNavigation()->popViewController(animated); }
void MPMainViewController::popToRootControllerAnimated(bool animated) { rootNavigation()->popToRootViewController(animated); }

bool MPMainViewController::shouldHandleShake()
{
    if (!m_shakeObserving)
        return false;
    // isViewLoaded is asked first because view() would load the view just to answer. A set-up that
    // is on screen blocks the shake; one whose view has no window does not.
    if (m_setupDeviceViewController && m_setupDeviceViewController->isViewLoaded() && m_setupDeviceViewController->view()->window())
        return false;
    auto dataSource = m_shakeDataSource.lock();
    // Without a living data source the answer is no.
    return dataSource && dataSource->shakeEventObserverShouldObserveShakeEvent(*this);
}

void MPMainViewController::motionEnded(platform::EventSubtype motion, const platform::Event& event)
{
    // An accepted shake ends here, even if the delegate is gone. Other motions and refused shakes
    // go on to the base class.
    if (motion == platform::EventSubtype::MotionShake && shouldHandleShake()) {
        if (auto delegate = m_shakeDelegate.lock())
            delegate->shakeEventObserverDidObserveShakeEvent(*this);
        return;
    }
    platform::ViewController::motionEnded(motion, event);
}
