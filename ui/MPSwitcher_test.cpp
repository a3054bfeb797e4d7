/*
 * Drives the switch with simulated touches in a window and checks the strip's position, the
 * opacities and the events sent. SwitchOnScreen supplies the window, the gestures and the event
 * log. The tests do not wait after a touch, so they rely on the snap and its event being complete
 * when the touch call returns.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Application.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "ui/MPSwitcher.h"

using namespace platform;

namespace switcher_test {

struct SwitchOnScreen {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<MPSwitcher> switcher = makeView<MPSwitcher>();
    std::vector<bool> events;
    // Time stamp handed to the window; each gesture moves it on so that successive gestures stay
    // apart.
    double clock = 1;

    SwitchOnScreen()
    {
        switcher->setCenter({ 160, 100 });
        window->addSubview(switcher);
        // Reads the state inside the handler, which also proves that it is updated before the
        // event is sent.
        switcher->addAction([this](Control&) { events.push_back(switcher->isOn()); }, ControlEventValueChanged);
        switcher->layoutIfNeeded();
    }
    Point centre() const { return switcher->convertPointTo(switcher->bounds().center(), nullptr); }
    void tap()
    {
        window->tap(centre(), clock);
        clock += 1;
        switcher->layoutIfNeeded();
    }
    // Drags from the centre by `dx` and releases (or leaves the touch down).
    void drag(double dx, bool release = true)
    {
        const Point start = centre();
        // The way is split into four equal moves, so dx = 12 passes through 3, 6, 9 and 12, as a
        // finger would. Without release the touch stays down, and the test has to end it.
        window->touchDown(start, clock);
        for (int i = 1; i <= 4; ++i)
            window->touchMove({ start.x + dx * i / 4, start.y }, clock + 0.02 * i);
        if (release)
            window->touchUp({ start.x + dx, start.y }, clock + 0.1);
        clock += 1;
    }
    double stripX() const { return switcher->mainView()->center().x; }
};


TEST(MPSwitcher, GeometryFollowsTheOnImageSize)
{
    auto s = makeView<MPSwitcher>();
    const double w = MPSwitcher::width(), h = MPSwitcher::height();
    EXPECT_EQ(s->frame(), (Rect { 0, 0, w, h }));
    EXPECT_EQ(s->centerOFFState(), (Point { w * 0.5, h * 0.5 }));
    // This is w / 2 + (w − 27) written out: 49.5 for a width of 51.
    EXPECT_EQ(s->centerONState(), (Point { 1.5 * w - 27, h * 0.5 }));
    EXPECT_EQ(s->onImage()->center(), (Point { 27 - w * 0.5, h * 0.5 }));
    EXPECT_EQ(s->thumb()->center(), (Point { 13.5, 15 }));
    EXPECT_EQ(s->maskView()->cornerRadius(), h * 0.5);
    EXPECT_FALSE(s->isOn());
}

TEST(MPSwitcher, TapsToggleAndSendOneEventEach)
{
    SwitchOnScreen s;
    s.tap();
    EXPECT_TRUE(s.switcher->isOn());
    EXPECT_EQ(s.stripX(), s.switcher->centerONState().x);
    EXPECT_EQ(s.switcher->onImage()->alpha(), 1);
    EXPECT_EQ(s.switcher->offImage()->alpha(), 0);
    s.tap();
    EXPECT_FALSE(s.switcher->isOn());
    EXPECT_EQ(s.events, (std::vector<bool> { true, false }));
}

TEST(MPSwitcher, ADisabledSwitchIgnoresTapsAndDimsOnlyWhenOff)
{
    SwitchOnScreen s;
    s.switcher->setEnabled(false);
    s.switcher->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(s.switcher->offImage()->alpha(), 0.4);
    s.tap();
    EXPECT_FALSE(s.switcher->isOn());
    EXPECT_TRUE(s.events.empty());
    // Disabling holds back gestures, not code: the state can still be set, and the on look is not
    // dimmed.
    s.switcher->setOn(true);
    s.switcher->layoutIfNeeded();
    EXPECT_EQ(s.switcher->onImage()->alpha(), 1);
    s.switcher->setOn(false);
    s.switcher->setEnabled(true);
    s.switcher->layoutIfNeeded();
    EXPECT_EQ(s.switcher->offImage()->alpha(), 1);
}

TEST(MPSwitcher, DragsSnapToTheNearerEndAndNeverPassTheTravel)
{
    struct Case {
        bool startOn;
        double fractionOfTravel;
        bool endsOn;
    } cases[] = {
        { false, 0.5, true }, // exactly the midpoint counts as on
        { false, 0.45, false },
        { false, 3.0, true }, // far past the end
        { true, -0.45, true }, // on to on: still one event (a drag past the 10-point pan slop)
        { true, -0.6, false },
    };
    for (const auto& c : cases) {
        SwitchOnScreen s;
        s.switcher->setOn(c.startOn);
        s.switcher->layoutIfNeeded();
        // Fractions are of w − 27 points. At a width of 51 that is 24, so 0.45 means 10.8 points,
        // just past the pan slop.
        const double travel = s.switcher->centerONState().x - s.switcher->centerOFFState().x;
        s.drag(c.fractionOfTravel * travel, false);
        // Checked while the touch is still down, since after the snap the strip would be at an end
        // anyway.
        EXPECT_GE(s.stripX(), s.switcher->centerOFFState().x);
        EXPECT_LE(s.stripX(), s.switcher->centerONState().x);
        // The centre of the switch, not of the strip, so it is still the point where the drag
        // began.
        const Point start = s.centre();
        s.window->touchUp({ start.x + c.fractionOfTravel * travel, start.y }, s.clock);
        EXPECT_EQ(s.switcher->isOn(), c.endsOn) << c.fractionOfTravel;
        // One event for each drag, even when the state ends as it started.
        EXPECT_EQ(s.events, (std::vector<bool> { c.endsOn })) << c.fractionOfTravel;
    }
}

TEST(MPSwitcher, SetOnWithTheSameValueSendsNothingAndBackgroundRestoresTheRestingLook)
{
    SwitchOnScreen s;
    s.switcher->setOn(false);
    s.switcher->setOn(true);
    EXPECT_TRUE(s.events.empty());
    // The value is already on, yet the two-argument form still sends its event.
    s.switcher->setOn(true, false);
    EXPECT_EQ(s.events, (std::vector<bool> { true }));
    s.switcher->layoutIfNeeded();
    s.drag(-20, false); // mid-drag towards off
    EXPECT_LT(s.stripX(), s.switcher->centerONState().x);
    NotificationCenter::defaultCenter().post(std::string_view(kApplicationDidEnterBackgroundNotification));
    // No layout call comes before this, so it passes only if the notification handler lays out by
    // itself.
    EXPECT_EQ(s.stripX(), s.switcher->centerONState().x);
    // The drag left its touch down, so it is ended here before the window goes away.
    s.window->cancelTouches(s.clock);
}

} // namespace switcher_test
