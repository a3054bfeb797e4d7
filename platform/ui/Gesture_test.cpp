#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace gesture_test {

// Records what reaches it, in order.
struct Log {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
};

class RecordingDelegate : public GestureRecognizerDelegate {
public:
    RecordingDelegate(Log& log, std::string name) : m_log(log), m_name(std::move(name)) { }
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override
    {
        m_log.add("should begin " + m_name);
        return true;
    }

private:
    Log& m_log;
    std::string m_name;
};

class TouchRecordingView : public View {
public:
    TouchRecordingView(Rect frame, Log& log, std::string name) : View(frame), m_log(log), m_name(std::move(name)) { }
    void touchesBegan(const TouchSet&, const Event&) override { m_log.add("began " + m_name); }
    void touchesEnded(const TouchSet&, const Event&) override { m_log.add("ended " + m_name); }

private:
    Log& m_log;
    std::string m_name;
};

const char* stateName(GestureState s)
{
    switch (s) {
    case GestureState::Possible: return "possible";
    case GestureState::Began: return "began";
    case GestureState::Changed: return "changed";
    case GestureState::Ended: return "ended";
    case GestureState::Cancelled: return "cancelled";
    case GestureState::Failed: return "failed";
    }
    return "?";
}

// A window with one view carrying a single tap that waits for a double tap.
struct TapScreen {
    Log log;
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    ViewRef view = makeView<View>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<TapGestureRecognizer> single = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { log.add("single"); });
    std::shared_ptr<TapGestureRecognizer> twice = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { log.add("double"); });
    std::shared_ptr<RecordingDelegate> singleDelegate = std::make_shared<RecordingDelegate>(log, "single");
    std::shared_ptr<RecordingDelegate> doubleDelegate = std::make_shared<RecordingDelegate>(log, "double");

    TapScreen()
    {
        window->addSubview(view);
        twice->setNumberOfTapsRequired(2);
        single->requireToFail(twice);
        single->setDelegate(singleDelegate);
        twice->setDelegate(doubleDelegate);
        view->addGestureRecognizer(single);
        view->addGestureRecognizer(twice);
    }
};

} // namespace gesture_test

TEST(Gestures, ASingleTapWaitsForTheDoubleTapToFail)
{
    using namespace gesture_test;
    TapScreen s;
    // A double tap: only the double fires.
    s.window->tap({ 100, 100 }, 1.0);
    s.window->tap({ 102, 101 }, 1.2);
    s.window->tick(2.0);
    EXPECT_EQ(s.log.entries, (std::vector<std::string> { "should begin double", "double" }));

    // A single tap: nothing until the pause for a second tap is over.
    s.log.entries.clear();
    s.window->tap({ 100, 100 }, 3.0);
    s.window->tick(3.2);
    EXPECT_TRUE(s.log.entries.empty());
    s.window->tick(3.5);
    EXPECT_EQ(s.log.entries, (std::vector<std::string> { "should begin single", "single" }));

    // A single tap decided by the next touch rather than the clock: the
    // single fires before the new touch is handled, and the new touch
    // starts afresh.
    s.log.entries.clear();
    s.window->tap({ 100, 100 }, 5.0);
    s.window->tap({ 200, 300 }, 6.0);
    s.window->tick(7.0);
    EXPECT_EQ(s.log.entries, (std::vector<std::string> { "should begin single", "single", "should begin single", "single" }));

    // A second tap too far away is a new single tap, not a double.
    s.log.entries.clear();
    s.window->tap({ 100, 100 }, 8.0);
    s.window->tap({ 250, 400 }, 8.2);
    s.window->tick(9.0);
    EXPECT_EQ(s.log.entries, (std::vector<std::string> { "should begin single", "single", "should begin single", "single" }));
    EXPECT_EQ(s.single->state(), GestureState::Possible);
    EXPECT_EQ(s.twice->state(), GestureState::Possible);
}

TEST(Gestures, ExclusiveTouchKeepsOtherTouchesOut)
{
    using namespace gesture_test;
    Log log;
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto exclusive = std::make_shared<TouchRecordingView>(Rect { 0, 0, 160, 100 }, log, "exclusive");
    auto other = std::make_shared<TouchRecordingView>(Rect { 160, 0, 160, 100 }, log, "other");
    exclusive->setExclusiveTouch(true);
    window->addSubview(exclusive);
    window->addSubview(other);

    // While the exclusive view is touched, another view gets nothing.
    window->touchDown({ 50, 50 }, 1.0, 0);
    window->touchDown({ 250, 50 }, 1.1, 1);
    window->touchUp({ 250, 50 }, 1.2, 1);
    window->touchUp({ 50, 50 }, 1.3, 0);
    // While another view is touched, the exclusive view gets nothing.
    window->touchDown({ 250, 50 }, 2.0, 1);
    window->touchDown({ 50, 50 }, 2.1, 0);
    window->touchUp({ 50, 50 }, 2.2, 0);
    window->touchUp({ 250, 50 }, 2.3, 1);
    // Without exclusive touch both views take part.
    exclusive->setExclusiveTouch(false);
    window->touchDown({ 250, 50 }, 3.0, 1);
    window->touchDown({ 50, 50 }, 3.1, 0);
    window->touchUp({ 50, 50 }, 3.2, 0);
    window->touchUp({ 250, 50 }, 3.3, 1);
    EXPECT_EQ(log.entries, (std::vector<std::string> { "began exclusive", "ended exclusive", "began other", "ended other",
                               "began other", "began exclusive", "ended exclusive", "ended other" }));
}

TEST(Gestures, RotationFollowsTwoTouchesTurning)
{
    using namespace gesture_test;
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto view = makeView<View>(Rect { 0, 0, 320, 568 });
    window->addSubview(view);
    std::vector<std::string> states;
    std::vector<double> rotations, velocities;
    auto rotation = std::make_shared<RotationGestureRecognizer>([&](GestureRecognizer& g) {
        states.push_back(stateName(g.state()));
        rotations.push_back(static_cast<RotationGestureRecognizer&>(g).rotation());
        velocities.push_back(static_cast<RotationGestureRecognizer&>(g).velocity());
    });
    view->addGestureRecognizer(rotation);

    // Touch 1 circles touch 0 at a distance of 100: 15 degrees, then 30,
    // then back to 20 (clockwise on screen, y down, is positive).
    const Point centre { 100, 200 };
    auto at = [&](double degrees) {
        double r = degrees * M_PI / 180;
        return Point { centre.x + 100 * std::cos(r), centre.y + 100 * std::sin(r) };
    };
    window->touchDown(centre, 1.0, 0);
    window->touchDown(at(0), 1.0, 1);
    window->touchMove(at(1), 1.05, 1); // below the starting angle: still possible
    EXPECT_EQ(rotation->state(), GestureState::Possible);
    window->touchMove(at(15), 1.1, 1);
    window->touchMove(at(30), 1.2, 1);
    window->touchMove(at(20), 1.3, 1);
    window->touchUp(at(20), 1.4, 1);
    window->touchUp(centre, 1.4, 0);
    EXPECT_EQ(states, (std::vector<std::string> { "began", "changed", "changed", "ended" }));
    ASSERT_EQ(rotations.size(), 4u);
    EXPECT_NEAR(rotations[0], M_PI / 12, 1e-9);
    EXPECT_NEAR(rotations[1], M_PI / 6, 1e-9);
    EXPECT_NEAR(rotations[2], M_PI / 9, 1e-9);
    EXPECT_NEAR(rotations[3], M_PI / 9, 1e-9);
    // Turning back by 10 degrees in 0.1 s.
    EXPECT_NEAR(velocities[1], M_PI / 12 / 0.1, 1e-6);
    EXPECT_NEAR(velocities[2], -M_PI / 18 / 0.1, 1e-6);
    EXPECT_EQ(rotation->state(), GestureState::Possible); // reset once the touches ended

    // Shift and the wheel on the desktop: steps add up, the rest ends it.
    states.clear();
    rotations.clear();
    window->rotateWheel({ 100, 100 }, 0.1, false);
    window->rotateWheel({ 100, 100 }, 0.1, false);
    window->rotateWheel({ 100, 100 }, -0.05, false);
    window->rotateWheel({ 100, 100 }, 0, true);
    EXPECT_EQ(states, (std::vector<std::string> { "began", "changed", "changed", "ended" }));
    ASSERT_EQ(rotations.size(), 4u);
    EXPECT_NEAR(rotations[2], 0.15, 1e-12);
    EXPECT_NEAR(rotations[3], 0.15, 1e-12);
}

TEST(Gestures, TouchesReachEveryVisibleWindowNotOnlyTheKeyWindow)
{
    using namespace gesture_test;
    Log log;
    auto main = makeView<Window>(Rect { 0, 0, 320, 568 });
    main->addSubview(std::make_shared<TouchRecordingView>(Rect { 0, 0, 320, 568 }, log, "main"));
    main->makeKeyAndVisible();
    // A panel window above it, not key, over part of the screen.
    auto panel = makeView<Window>(Rect { 60, 200, 200, 100 });
    panel->setWindowLevel(kWindowLevelAlert);
    auto button = std::make_shared<TouchRecordingView>(Rect { 0, 0, 200, 100 }, log, "panel");
    panel->addSubview(button);
    ApplicationWindows::shared().registerWindow(panel);
    ASSERT_TRUE(main->isKeyWindow());
    ASSERT_FALSE(panel->isKeyWindow());

    auto& windows = ApplicationWindows::shared();
    const auto begunBefore = windows.touchesBegun();
    windows.tap({ 100, 250 }, 1.0); // on the panel
    windows.tap({ 10, 10 }, 2.0); // beside it
    // A touch stays with the window it began in, even when it moves out.
    windows.touchDown({ 150, 220 }, 3.0);
    windows.touchMove({ 10, 500 }, 3.1);
    windows.touchUp({ 10, 500 }, 3.2);
    // A hidden window takes nothing.
    panel->setHidden(true);
    windows.tap({ 100, 250 }, 4.0);
    // Outside every window: nothing takes it, and a driver must not count it
    // as a click the program received.
    windows.tap({ 400, 700 }, 5.0);
    EXPECT_EQ(windows.touchesBegun() - begunBefore, 4u);
    EXPECT_EQ(log.entries, (std::vector<std::string> { "began panel", "ended panel", "began main", "ended main", "began panel",
                               "ended panel", "began main", "ended main" }));
    // The panel's view heard the touch in its own window's coordinates.
    EXPECT_EQ(windows.windowForTouch({ 100, 250 }), main);
    panel->setHidden(false);
    EXPECT_EQ(windows.windowForTouch({ 100, 250 }), panel);
    windows.unregisterWindow(panel.get());
}

namespace gesture_test {

// Two screens with a button at the same place: A's button, on release,
// replaces A by B, as a picker's Done brings in the next screen. Each button
// records its taps with the tap count of the touch that began them.
struct TwoScreens {
    Log log;
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    ViewRef screenA = makeView<View>(Rect { 0, 0, 320, 568 });
    ViewRef screenB = makeView<View>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<Button> buttonA = makeView<Button>(Rect { 260, 20, 50, 44 });
    std::shared_ptr<Button> buttonB = makeView<Button>(Rect { 260, 20, 50, 44 });
    bool replaceOnTap = true;

    TwoScreens()
    {
        screenA->addSubview(buttonA);
        screenB->addSubview(buttonB);
        window->addSubview(screenA);
        buttonA->addAction([this](Control&) {
            log.add("tap A");
            if (replaceOnTap)
                replace();
        }, ControlEventTouchUpInside);
        buttonB->addAction([this](Control&) { log.add("tap B"); }, ControlEventTouchUpInside);
        for (auto* button : { buttonA.get(), buttonB.get() }) {
            std::string name = button == buttonA.get() ? "A" : "B";
            button->addAction([this, name](Control&) { log.add("repeat " + name); }, ControlEventTouchDownRepeat);
            button->addAction([this, name](Control&) { log.add("cancel " + name); }, ControlEventTouchCancel);
        }
    }
    void replace()
    {
        screenA->removeFromSuperview();
        window->addSubview(screenB);
    }
};

} // namespace gesture_test

TEST(Gestures, ATapBegunOnOneScreenNeverEndsAsATapOnAnother)
{
    using namespace gesture_test;
    const Point spot { 285, 42 };
    struct Case {
        const char* name;
        std::function<void(TwoScreens&)> touches;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases {
        { "a quick second tap at the same spot is a first tap on the new screen",
            [&](TwoScreens& s) {
                s.window->tap(spot, 1.0);
                s.window->tap(spot, 1.2);
            },
            { "tap A", "tap B" } },
        { "a screen replaced while the finger is down: the release taps nothing",
            [&](TwoScreens& s) {
                s.replaceOnTap = false;
                s.window->touchDown(spot, 1.0);
                s.replace();
                s.window->touchUp(spot, 1.1);
                s.window->tap(spot, 2.0);
            },
            { "cancel A", "tap B" } },
        { "a press whose release was lost is cancelled by the next press, not ended by its release",
            [&](TwoScreens& s) {
                s.window->touchDown(spot, 1.0);
                s.window->touchDown({ 100, 300 }, 2.0);
                s.window->touchUp({ 100, 300 }, 2.1);
                s.window->tap(spot, 3.0);
            },
            { "cancel A", "tap A" } },
        { "a touch the system took away taps nothing",
            [&](TwoScreens& s) {
                auto& windows = ApplicationWindows::shared();
                s.window->makeKeyAndVisible();
                windows.touchDown(spot, 1.0);
                windows.touchCancel(1.1);
                windows.touchUp(spot, 1.2);
                windows.unregisterWindow(s.window.get());
            },
            { "cancel A" } },
        { "a double tap on one button still repeats",
            [&](TwoScreens& s) {
                s.replaceOnTap = false;
                s.window->tap(spot, 1.0);
                s.window->tap(spot, 1.2);
            },
            { "tap A", "repeat A", "tap A" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoScreens s;
        c.touches(s);
        EXPECT_EQ(s.log.entries, c.expected);
    }
}
