/*
 * Checks how device turns become interface turns, and how window events become application states.
 * The orientation tests build a key window with a controller whose answers they can change, turn
 * the device, and compare the screen's orientation with what the deciding controller and the
 * application allow. Device and interface orientation are separate state, so a refused turn leaves
 * them different. The last test feeds focus and minimise events to one application and compares
 * the delegate's calls after each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationStateFeed.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/DeviceOrientation.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace orientation_test {

// A controller whose orientation answers a test can change at will, and which logs its rotation
// callbacks. "will" carries the number of the target orientation, so a turn to landscape right
// logs "will 3".
struct Screenish : ViewController {
    unsigned mask { OrientationMaskAll };
    bool autorotates { true };
    std::vector<std::string> log;
    unsigned supportedInterfaceOrientations() const override { return mask; }
    bool shouldAutorotate() const override { return autorotates; }
    void willRotateToInterfaceOrientation(InterfaceOrientation o, double) override { log.push_back("will " + std::to_string(int(o))); }
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override { log.push_back("did"); }
};

// A key window on a phone whose device and interface start upright; the
// orientation state is the process's, so each test puts it back.
struct Turntable {
    std::shared_ptr<Window> window = makeView<Window>(Screen::main().bounds());
    std::shared_ptr<Screenish> root = std::make_shared<Screenish>();
    int deviceTurns { 0 };
    NotificationCenter::ObserverToken token;
    Turntable()
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Counts device turns apart from interface turns. The callback holds this, so the
        // destructor has to remove it before the object goes.
        token = NotificationCenter::defaultCenter().addObserver(kDeviceOrientationDidChangeNotification, nullptr,
            [this](const Notification&) { ++deviceTurns; });
    }
    ~Turntable()
    {
        // Removed first, so turning the device back below no longer reaches the counter.
        NotificationCenter::defaultCenter().removeObserver(token);
        // The application's limit, the root's answers and any presented screen are undone before
        // the device is turned back, because each of them could hold the interface where it is.
        ApplicationWindows::shared().setSupportedOrientationsProvider({});
        root->mask = OrientationMaskAll;
        root->autorotates = true;
        if (root->presentedViewController())
            root->dismissViewController(false);
        setDeviceOrientation(DeviceOrientation::Portrait);
        // The interface is set as well as the device, so the next test starts upright even if the
        // device's turn moved nothing.
        window->setInterfaceOrientation(InterfaceOrientation::Portrait);
    }
};

} // namespace orientation_test

TEST(Orientation, APortraitOnlyScreenHearsTheDeviceTurnButStaysUpright)
{
    orientation_test::Turntable t;
    t.root->mask = OrientationMaskPortrait;
    setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(t.deviceTurns, 1);
    EXPECT_EQ(currentDeviceOrientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(t.window->bounds().size, (Size { 320, 568 }));
    // A refused turn leaves no trace on the screen: neither the "will" nor the "did" callback may
    // run.
    EXPECT_TRUE(t.root->log.empty());
    // Face up shows no orientation: heard, nothing turns.
    setDeviceOrientation(DeviceOrientation::FaceUp);
    EXPECT_EQ(t.deviceTurns, 2);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
}

TEST(Orientation, TheInterfaceFollowsTheDeviceWhereAllowed)
{
    // The device's landscape left shows the interface's landscape right.
    orientation_test::Turntable t;
    setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(t.window->bounds().size, (Size { 568, 320 }));
    EXPECT_EQ(t.root->log, (std::vector<std::string> { "will 3", "did" }));
    // Goes from one landscape straight to the other, with no portrait step between them.
    setDeviceOrientation(DeviceOrientation::LandscapeRight);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeLeft);

    // A screen that does not autorotate holds the interface still.
    t.root->autorotates = false;
    // The device is now in portrait while the interface keeps its last landscape, so the two
    // differ until the call below.
    setDeviceOrientation(DeviceOrientation::Portrait);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeLeft);
    // Once it lets go, the interface catches up with the device.
    t.root->autorotates = true;
    // Applies the orientation the device already has; no new device turn is needed.
    attemptRotationToDeviceOrientation();
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
}

TEST(Orientation, ThePresentedScreenDecidesNotOnlyTheRoot)
{
    orientation_test::Turntable t;
    auto presented = std::make_shared<orientation_test::Screenish>();
    presented->mask = OrientationMaskPortrait;
    // The root still allows every orientation, so only the presented screen's mask can keep the
    // interface upright.
    t.root->presentViewController(presented, false);
    ASSERT_EQ(t.window->orientationDecidingController(), presented.get());
    setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(t.window->supportedInterfaceOrientations(), unsigned(OrientationMaskPortrait));
    t.root->dismissViewController(false);
    // The device has been in landscape left all along. With the root deciding again, the interface
    // can now turn to landscape right.
    attemptRotationToDeviceOrientation();
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeRight);
    // Back upright, so the landscape result at the end has to come from a new turn.
    setDeviceOrientation(DeviceOrientation::Portrait);

    // A presentation over the screen leaves the decision to the one beneath.
    auto over = std::make_shared<orientation_test::Screenish>();
    over->mask = OrientationMaskPortrait;
    over->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    t.root->presentViewController(over, false);
    // The root's mask allows landscape and the overlay's does not, so the turn below succeeds only
    // if the root is the one asked.
    EXPECT_EQ(t.window->orientationDecidingController(), t.root.get());
    setDeviceOrientation(DeviceOrientation::LandscapeRight);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::LandscapeLeft);
}

TEST(Orientation, TheApplicationLimitsEveryWindow)
{
    orientation_test::Turntable t;
    // The root allows every orientation here, so a refusal can come only from this provider.
    ApplicationWindows::shared().setSupportedOrientationsProvider([](const Window&) { return unsigned(OrientationMaskPortrait); });
    setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
    // A direct request to the window is held to the same limit as a turn that comes from the
    // device.
    t.window->setInterfaceOrientation(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::main().orientation(), InterfaceOrientation::Portrait);
}

namespace orientation_test {

// Records the delegate calls by name, so their order within a step can be compared as well.
struct StateLog : ApplicationDelegate {
    std::vector<std::string> calls;
    void didBecomeActive(Application&) override { calls.emplace_back("didBecomeActive"); }
    void willResignActive(Application&) override { calls.emplace_back("willResignActive"); }
    void didEnterBackground(Application&) override { calls.emplace_back("didEnterBackground"); }
    void willEnterForeground(Application&) override { calls.emplace_back("willEnterForeground"); }
};

} // namespace orientation_test

TEST(ApplicationStates, TheWindowsFocusAndMinimisingDriveTheApplication)
{
    // One window event, its new value and the exact calls expected; an empty list means that
    // nothing may be called. The steps share one application, so each starts from the state the
    // one before it left, and their order matters.
    struct Step {
        const char* event;
        bool value;
        std::vector<std::string> calls;
    };
    // What the host sees of its window, and what the delegate hears.
    const std::vector<Step> steps = {
        { "focus", false, { "willResignActive" } },
        { "focus", true, { "didBecomeActive" } },
        // Minimised while focused: resigns, then the background.
        { "minimized", true, { "willResignActive", "didEnterBackground" } },
        // The focus going while minimised changes nothing.
        { "focus", false, {} },
        { "minimized", false, { "willEnterForeground" } },
        { "focus", true, { "didBecomeActive" } },
        // Restored with the focus: the foreground, then active.
        { "minimized", true, { "willResignActive", "didEnterBackground" } },
        { "minimized", false, { "willEnterForeground", "didBecomeActive" } },
        { "minimized", false, {} },
    };
    auto app = Application::create();
    auto log = std::make_shared<orientation_test::StateLog>();
    app->setDelegate(log);
    // The application is active before the feed starts, so the first step, losing the focus, has
    // something to resign. The call made here is not counted, as the log is cleared before each
    // step.
    app->becomeActive();
    ApplicationStateFeed feed(app);
    for (const Step& step : steps) {
        log->calls.clear();
        // Wrapped in a std::string because comparing two char pointers would compare addresses,
        // not text.
        if (std::string(step.event) == "focus")
            feed.windowFocusChanged(step.value);
        else
            feed.windowMinimizedChanged(step.value);
        EXPECT_EQ(log->calls, step.calls) << step.event << " " << step.value;
    }
    EXPECT_EQ(app->applicationState(), ApplicationState::Active);
    app->terminate();
}
