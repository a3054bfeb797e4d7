/*
 * Puts the root controller in a real window with a stub home screen and set-up container, and
 * checks which child is on display, who gets an incoming address and when shakes are passed on.
 * Each window test builds a kit, which installs the static hooks before it makes and shows the
 * controller, so the launch has already run when the first expectation is read. Hand-overs end on
 * later run-loop turns, so those tests spin until a stub or the root shows the result. The hooks
 * outlive a controller, so the kit clears those that point into it. The font test needs no window.
 */
#include <gtest/gtest.h>

#include "app/shell/MPMainViewController.h"
#include "app/shell/MPShellPlaceholders.h"
#include "app/shell/MPUIManager.h"
#include "app/shell/testing/StubSetupDevice.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Event.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "ui/UILabel+FontAdditions.h"

namespace main_view_controller_test {

using platform::testing::spinUntil;

// A home screen that accepts the hosts it is given and records what it handled.
class StubHome : public MPHomeScreen {
public:
    std::vector<std::string> acceptedHosts;
    std::vector<std::string> handled;
    std::function<void()> onHandle;
    bool canPresent { true };
    // Copy of canPresent taken on entry to handleURL. The root switches the popover off for that
    // call and on again after it, which canPresent alone, read later, could not show.
    bool canPresentWhileHandling { true };
    int popoverAllowed { 0 };
    bool canHandleURL(const platform::URL& url) override
    {
        return std::find(acceptedHosts.begin(), acceptedHosts.end(), url.host().value_or("")) != acceptedHosts.end();
    }
    bool handleURL(const platform::URL& url) override
    {
        handled.push_back(url.host().value_or(""));
        canPresentWhileHandling = canPresent;
        // Runs inside the root's call, after the host is recorded, so a test can look at the
        // screen as it is at the moment of handling.
        if (onHandle)
            onHandle();
        return true;
    }
    void setCanPresentPopover(bool value) override { canPresent = value; }
    bool canPresentPopover() const override { return canPresent; }
    void allowPresentingPopover() override { ++popoverAllowed; }
    void viewWillAppear(bool animated) override
    {
        MPHomeScreen::viewWillAppear(animated);
        ++willAppear;
    }
    void viewDidAppear(bool animated) override
    {
        MPHomeScreen::viewDidAppear(animated);
        ++didAppear;
    }
    // Counted rather than flagged, so that a hand-over which sent the appearance callbacks twice
    // would show up as 2.
    int willAppear { 0 };
    int didAppear { 0 };
};

// Plays both the delegate and the data source. The root holds each only weakly, so a test must
// keep its own reference until the shake has been sent.
class ShakeListener : public IMPShakeEventObserverDelegate, public IMPShakeEventObserverDataSource {
public:
    bool allow { true };
    int shakes { 0 };
    void shakeEventObserverDidObserveShakeEvent(IMPShakeEventsObserver&) override { ++shakes; }
    bool shakeEventObserverShouldObserveShakeEvent(IMPShakeEventsObserver&) override { return allow; }
};

using StubSetup = shell_testing::StubSetupDevice;

// A fresh container and defaults, the stub home screen and set-up, and
// recording hooks.
class RootControllerKit {
public:
    // The order matters: the launch key and the hooks must be in place before the controller is
    // made and shown, because that is when it picks its first child. For a first launch nothing is
    // written, as an absent key counts as one.
    explicit RootControllerKit(bool firstLaunch, platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone)
    {
        if (!firstLaunch)
            platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        home = std::make_shared<StubHome>();
        // Hands out the same object on each call, so kit.home is the very screen the root puts on
        // display.
        MPMainViewController::setHomeScreenFactory([this] { return home; });
        MPMainViewController::setSetupDeviceFactory([](int option) { return std::make_shared<StubSetup>(option); });
        MPMainViewController::setEnvironmentStarter([this] { ++environmentStarts; });
        MPMainViewController::setEventTracker([this](const std::string& category) { events.push_back(category); });
        root = std::make_shared<MPMainViewController>();
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The home, environment and event hooks capture this kit, so they must go before it does; left
    // in place, the next controller would call into a destroyed object. The idiom is device-wide
    // and is put back for the same reason.
    ~RootControllerKit()
    {
        window->setHidden(true);
        MPMainViewController::setHomeScreenFactory(nullptr);
        MPMainViewController::setEnvironmentStarter(nullptr);
        MPMainViewController::setEventTracker(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // True only if the child is both in the root's child list and has its view directly in the
    // root's view; one without the other would be a half-finished hand-over. A null child gives
    // false.
    bool shows(const platform::ViewControllerRef& child) const
    {
        const auto& children = root->childViewControllers();
        return child && std::find(children.begin(), children.end(), child) != children.end() && child->view()->superview() == root->view().get();
    }

    // Declared first, so it is set up before the constructor body touches the defaults and is torn
    // down after the controller and window are gone.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<StubHome> home;
    std::shared_ptr<MPMainViewController> root;
    std::shared_ptr<platform::Window> window;
    int environmentStarts { 0 };
    std::vector<std::string> events;
};

// For literals known to parse: the result is dereferenced without a check.
platform::URL url(const char* text) { return *platform::URL::parse(text); }

TEST(RootController, LaterLaunchesGoStraightHomeAndStartDiscovery)
{
    RootControllerKit kit(false);
    EXPECT_TRUE(kit.shows(kit.root->rootNavigation()));
    EXPECT_EQ(kit.root->rootNavigation()->viewControllers().front(), kit.home);
    EXPECT_FALSE(kit.root->setupDeviceViewController());
    // Read without spinning: on a later launch discovery has started by the time the window is
    // visible.
    EXPECT_EQ(kit.environmentStarts, 1);
}

// Follows one controller through the first launch, the hand-over and then a set-up on demand, so
// the counts of the later steps build on the earlier ones.
TEST(RootController, FirstLaunchShowsTheSetupUntilItHandsOverOnce)
{
    RootControllerKit kit(true);
    auto setup = kit.root->setupDeviceViewController();
    ASSERT_TRUE(setup);
    EXPECT_TRUE(kit.shows(setup));
    EXPECT_FALSE(kit.home->canPresent);
    // Discovery waits for the home screen, so it must not have started while the set-up is still
    // up.
    EXPECT_EQ(kit.environmentStarts, 0);
    EXPECT_TRUE(kit.root->firstLaunchController()->isFirstLaunch());
    EXPECT_EQ(kit.home->willAppear, 0);

    // The set-up's end hands over to the home screen, which
    // appears once and is told so; the set-up is told it went.
    std::dynamic_pointer_cast<StubSetup>(setup)->finish();
    // The root drops its reference to the set-up when the hand-over is complete, which makes a
    // null pointer the signal to wait for; the checks below would be too early before it.
    EXPECT_TRUE(spinUntil([&] { return !kit.root->setupDeviceViewController(); }));
    EXPECT_TRUE(kit.shows(kit.root->rootNavigation()));
    EXPECT_EQ(kit.home->willAppear, 1);
    EXPECT_EQ(kit.home->didAppear, 1);
    EXPECT_EQ(setup->appearanceState(), platform::AppearanceState::Disappeared);
    EXPECT_FALSE(setup->parentViewController());
    EXPECT_TRUE(kit.home->canPresent);
    EXPECT_EQ(kit.environmentStarts, 1);
    EXPECT_FALSE(kit.root->firstLaunchController()->isFirstLaunch());
    // Stored: the next start is a later launch.
    platform::UserDefaults::resetStandardUserDefaults();
    // A new controller has only the defaults to go by, so its answer depends on what the hand-over
    // stored and not on the state of the old one.
    EXPECT_FALSE(MPFirstLaunchController().isFirstLaunch());

    // A set-up on demand skips the welcome and hands over without restarting discovery.
    kit.root->startDeviceSetup();
    auto demand = std::dynamic_pointer_cast<StubSetup>(kit.root->setupDeviceViewController());
    ASSERT_TRUE(demand);
    EXPECT_EQ(demand->option, 1);
    EXPECT_TRUE(kit.shows(demand));
    // The whole list is compared, which also shows that the first-launch set-up sent no event.
    EXPECT_EQ(kit.events, std::vector<std::string> { "Setup new printer started" });
    kit.home->acceptedHosts = { "DevicesList" };
    // Going back hands over with the "DevicesList" address, so the host has to be accepted first;
    // the stub takes none by default.
    kit.root->setupDeviceViewControllerWantsBack(*demand);
    EXPECT_TRUE(spinUntil([&] { return kit.home->handled == std::vector<std::string> { "DevicesList" }; }));
    EXPECT_EQ(kit.environmentStarts, 1);
}

TEST(RootController, ATestPrintIsHandledBeforeTheFadeAndTheListAfterIt)
{
    struct Case {
        bool testPrint;
        const char* host;
        bool setupStillShown;
    };
    for (const Case c : { Case { true, "testPrint", true }, Case { false, "DevicesList", false } }) {
        RootControllerKit kit(true);
        kit.home->acceptedHosts = { "testPrint", "DevicesList" };
        auto setup = kit.root->setupDeviceViewController();
        bool shownWhenHandled = false;
        // A view that still has a superview has not been removed yet, so this tells handling
        // before the fade (true for "testPrint") from handling after it (false for "DevicesList").
        kit.home->onHandle = [&] { shownWhenHandled = setup->view()->superview() != nullptr; };
        if (c.testPrint)
            kit.root->setupDeviceViewControllerShouldDismiss(*setup, true);
        else
            kit.root->setupDeviceViewControllerWantsBack(*setup);
        EXPECT_TRUE(spinUntil([&] { return !kit.home->handled.empty(); }));
        EXPECT_EQ(kit.home->handled, std::vector<std::string> { c.host });
        EXPECT_EQ(shownWhenHandled, c.setupStillShown) << c.host;
    }
}

// An address for the home screen that comes while the first-launch screens
// are up leaves them up and is handled once the home screen is back; one
// handed over with the set-up's end comes first and the waiting one is
// dropped with it.
TEST(RootController, AHomeAddressWaitsForTheFirstLaunchScreens)
{
    struct Case {
        bool wantsBack;
        std::vector<std::string> handled;
    };
    for (const Case& c : { Case { false, { "EWS" } }, Case { true, { "DevicesList" } } }) {
        RootControllerKit kit(true);
        kit.home->acceptedHosts = { "EWS", "DevicesList" };
        auto setup = kit.root->setupDeviceViewController();
        ASSERT_TRUE(setup);
        auto modal = std::make_shared<platform::ViewController>();
        kit.root->showModalController(modal, false, nullptr);
        // The answer is true although nothing has been handled yet: an address that is kept for
        // later counts as taken.
        EXPECT_TRUE(kit.root->handleURL(url("wexmoor://EWS/?EWS_page=pgDHCP")));
        EXPECT_TRUE(kit.home->handled.empty());
        EXPECT_TRUE(kit.shows(setup));
        EXPECT_EQ(kit.root->presentedViewController(), modal.get()); // the agreements stay
        // Closes the modal screen only; the kept address must survive this and wait for the end of
        // the set-up.
        kit.root->dismissViewControllerAnimated(false, nullptr);
        if (c.wantsBack)
            kit.root->setupDeviceViewControllerWantsBack(*setup);
        else
            std::dynamic_pointer_cast<StubSetup>(setup)->finish();
        EXPECT_TRUE(spinUntil([&] { return !kit.home->handled.empty(); }));
        EXPECT_EQ(kit.home->handled, c.handled);
        EXPECT_TRUE(kit.shows(kit.root->rootNavigation()));
    }
}

TEST(RootController, URLsGoToTheirHolder)
{
    struct Case {
        const char* url;
        platform::UserInterfaceIdiom idiom;
        bool modalShown;
        bool result;
        bool setupStarted;
        bool homeHandled;
        bool cloudCalled;
    };
    const auto phone = platform::UserInterfaceIdiom::Phone;
    const auto pad = platform::UserInterfaceIdiom::Pad;
    const Case cases[] = {
        { "wexmoor://setupNewDevice", phone, false, true, true, false, false },
        { "other://setupNewDevice", phone, true, true, true, false, false }, // after the modal screen is gone
        { "wexmoor://setupNewDevice", pad, true, true, true, false, false }, // at once
        { "wexmoor://DevicesList", phone, true, true, false, true, false },
        { "wexmoor://home", phone, false, true, false, false, false },
        { "other://home", phone, false, false, false, false, false },
        { "db-example://1/connect", phone, false, false, false, false, true },
        { "wexmoor://unknown", phone, false, false, false, false, false },
    };
    for (const auto& c : cases) {
        RootControllerKit kit(false, c.idiom);
        kit.home->acceptedHosts = { "DevicesList" };
        int cloud = 0;
        MPMainViewController::registerCloudCallbackScheme("db-example", [&](const platform::URL&) { ++cloud; });
        // Gives the stack two controllers, so that a drop to 1 proves the root popped back to the
        // home screen.
        kit.root->pushController(std::make_shared<platform::ViewController>(), false);
        auto modal = std::make_shared<platform::ViewController>();
        if (c.modalShown)
            kit.root->showModalController(modal, false, nullptr);
        // This and the checks after it run without spinning, so the effect of each address must be
        // visible when handleURL returns, even when a modal screen had to close first.
        EXPECT_EQ(kit.root->handleURL(url(c.url)), c.result) << c.url;
        EXPECT_EQ(static_cast<bool>(kit.root->setupDeviceViewController()), c.setupStarted) << c.url;
        EXPECT_EQ(!kit.home->handled.empty(), c.homeHandled) << c.url;
        EXPECT_EQ(cloud > 0, c.cloudCalled) << c.url;
        if (c.homeHandled) {
            EXPECT_FALSE(kit.root->presentedViewController()) << c.url; // modal screens closed first
            EXPECT_EQ(kit.root->rootNavigation()->viewControllers().size(), 1u) << c.url; // popped home
            EXPECT_FALSE(kit.home->canPresentWhileHandling);
            EXPECT_TRUE(kit.home->canPresent);
        }
        // The root serves this address itself by popping the stack; the home screen is not asked
        // to handle it, hence homeHandled is false in that row.
        if (std::string(c.url) == "wexmoor://home") {
            EXPECT_EQ(kit.root->rootNavigation()->viewControllers().size(), 1u);
        }
        // Checked for the phone only, where the modal screen has to go before the set-up starts;
        // on the pad the set-up does not wait for that.
        if (c.setupStarted && c.idiom == phone && c.modalShown) {
            EXPECT_FALSE(kit.root->presentedViewController()) << c.url;
        }
        // The scheme table is static and the handler refers to the local counter, so it has to be
        // removed before this round ends.
        MPMainViewController::registerCloudCallbackScheme("db-example", nullptr);
    }
}

TEST(RootController, ShakesAreReportedOnlyWhenAllowed)
{
    struct Case {
        bool observing;
        bool setupShown;
        bool dataSourceAllows;
        bool withDataSource;
        int reported;
    };
    // The first row meets all the conditions; each later row breaks just one of them, so a failure
    // points to the condition that was missed.
    const Case cases[] = {
        { true, false, true, true, 1 },
        { false, false, true, true, 0 },
        { true, true, true, true, 0 },
        { true, false, false, true, 0 },
        { true, false, true, false, 0 },
    };
    for (const auto& c : cases) {
        RootControllerKit kit(c.setupShown);
        auto listener = std::make_shared<ShakeListener>();
        listener->allow = c.dataSourceAllows;
        kit.root->setDelegate(listener);
        // Without a data source there is nobody to agree, and the shake is dropped even though a
        // delegate is set.
        if (c.withDataSource)
            kit.root->setDataSource(listener);
        if (c.observing)
            kit.root->startObserving();
        // Sent in at the window rather than by calling motionEnded, so the way from the window to
        // the root is covered too.
        kit.window->shake(1);
        EXPECT_EQ(listener->shakes, c.reported);
        kit.root->stopObserving();
        EXPECT_FALSE(kit.root->isShakeObserving());
    }
}

TEST(RootController, DismissingOverTheHomeScreenLetsItShowItsPopoverLater)
{
    RootControllerKit kit(false);
    kit.root->showModalController(std::make_shared<platform::ViewController>(), false, nullptr);
    kit.root->dismissViewControllerAnimated(false, nullptr);
    EXPECT_FALSE(kit.root->presentedViewController());
    EXPECT_EQ(kit.home->popoverAllowed, 0); // not at once
    // The wait has to outlast the 0.7 s delay between the dismissal and the popover.
    EXPECT_TRUE(spinUntil([&] { return kit.home->popoverAllowed == 1; }));
}

} // namespace main_view_controller_test

namespace main_view_controller_fonts_test {

TEST(RootControllerFonts, RussianMovesLabelAndFieldFacesToTheBuildersFonts)
{
    MPMainViewController::setupUIBuilder();
    auto builder = MPUIManager::sharedManager()->defaultUIBuilder();
    ASSERT_TRUE(builder);
    // Another language leaves the style defaults alone.
    for (const char* code : { "en", "uk", "ru-RU" }) {
        // These codes must come before "ru", since the filters stay once they are set. "ru-RU"
        // shows that the code has to match exactly, with no region added.
        MPMainViewController::setupFonts(code);
        EXPECT_FALSE(platform::Label::appearanceFontFilter()) << code;
        EXPECT_FALSE(platform::TextField::appearanceFontFilter()) << code;
    }
    MPMainViewController::setupFonts("ru");
    struct Case {
        platform::Font given;
        platform::Font shown;
    };
    // One row for each face: regular, bold, light and light italic must each end up in the
    // builder's font of the same face, with the size of 12 kept.
    const Case cases[] = {
        { platform::Font::systemFont(12), builder->regularCustomFontWithSize(12) },
        { platform::Font::boldSystemFont(12), builder->boldCustomFontWithSize(12) },
        { platform::Font::named("DejaVuSans-Light", 12), builder->lightCustomFontWithSize(12) },
        { platform::Font::named("DejaVuSans-LightItalic", 12), builder->lightItalicCustomFontWithSize(12) },
    };
    for (const auto& c : cases) {
        auto label = platform::makeView<platform::Label>();
        label->setFont(c.given);
        auto field = platform::makeView<platform::TextField>();
        field->setFont(c.given);
        EXPECT_EQ(label->font().fontName(), c.shown.fontName()) << c.given.fontName();
        EXPECT_EQ(field->font().fontName(), c.shown.fontName()) << c.given.fontName();
        EXPECT_DOUBLE_EQ(label->font().pointSize(), 12.0);
    }
    // The filters belong to the label and field classes, not to one view, and would otherwise
    // change the fonts in later tests.
    UILabel_FontAdditions::resetAppearanceFontNames();
}

} // namespace main_view_controller_fonts_test
