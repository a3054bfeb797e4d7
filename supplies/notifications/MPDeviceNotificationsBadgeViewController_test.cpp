// The bell badge: its count, its colour by the worst severity, the swing of
// a new count, and the tap.

#include "supplies/notifications/MPDeviceNotificationsBadgeViewController.h"

#include <gtest/gtest.h>

#include "supplies/MPDeviceNotificationsController.h"

namespace notifications_badge_test {

// One badge goes through the whole table, so the rows depend on their order and the swing numbers
// are running totals, not counts per row.
TEST(MPDeviceNotificationsBadgeViewController, CountColourAndSwing)
{
    EXPECT_FALSE(MPDeviceNotificationsBadgeViewController::initWithAction(nullptr)) << "no badge without an action";
    int taps = 0;
    auto badge = MPDeviceNotificationsBadgeViewController::initWithAction([&] { ++taps; });
    // Asking for the view loads it; until then the outlets read below are null.
    badge->view();
    EXPECT_EQ(badge->topSeverity(), 1u);
    EXPECT_TRUE(badge->numberLabel->isHidden()) << "no count at 0";

    struct Step {
        unsigned count;
        unsigned severity;
        bool countShown;
        const char* image;
        unsigned swings;
    };
    const Step steps[] = {
        { 2, 1, true, "icon-notification-number-badge", 1 },
        { 2, 1, true, "icon-notification-number-badge", 1 }, // the same count: no new swing
        { 2, 2, true, "icon-notification-number-badge-orange", 1 },
        { 3, 3, true, "icon-notification-number-badge-orange", 2 },
        { 0, 4, false, "icon-notification-number-badge-orange", 2 }, // 0 hides and does not swing
        { 1, 1, true, "icon-notification-number-badge", 3 },
    };
    for (const Step& s : steps) {
        badge->setTopSeverity(s.severity);
        badge->setNumberOfNotifications(s.count);
        EXPECT_EQ(badge->numberLabel->isHidden(), !s.countShown) << s.count;
        EXPECT_EQ(badge->severityImage->isHidden(), !s.countShown);
        EXPECT_EQ(std::string(badge->badgeImageName()), s.image) << s.severity;
        EXPECT_EQ(badge->swings(), s.swings) << s.count;
        // The text is compared only while it is visible, since a hidden label's text has no effect
        // on the screen.
        if (s.countShown)
            EXPECT_EQ(badge->numberLabel->text(), std::to_string(s.count));
        // Read straight after the setter, so this relies on the animations and their completions
        // having run by then; a chain still under way would leave the bell tilted.
        EXPECT_EQ(badge->bellImage->transform(), platform::AffineTransform::identity()) << "the swing ends upright";
    }
    // Sent through the button and not by calling doTapButtonUp, so the connection made in
    // viewDidLoad is tested too.
    badge->button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
}

// A lower number is a worse severity, so the expected top is the smallest one listed, wherever it
// stands: 4, 1, 2 gives 1. An empty list gives 5, a value beyond the severities used here.
TEST(MPDeviceNotificationsController, TheBadgeTakesTheWorstSeverityListed)
{
    struct Case {
        std::vector<std::int32_t> severities;
        int top;
    };
    const Case cases[] = { { {}, 5 }, { { 4 }, 4 }, { { 3, 4 }, 3 }, { { 2, 4, 3 }, 2 }, { { 4, 1, 2 }, 1 } };
    for (const Case& c : cases) {
        // A new controller for each case keeps an earlier list from affecting the result.
        MPDeviceNotificationsController controller;
        MPDeviceNotificationsController::StateList states;
        int n = 0;
        for (auto severity : c.severities) {
            // Numbered names keep the states of one list distinct.
            auto state = std::make_shared<MPDeviceStateInfo>(std::string("state") + std::to_string(n++), 0);
            state->setSeverity(severity);
            states.push_back(state);
        }
        controller.setStateSource([states] { return states; });
        controller.statusDidChange();
        EXPECT_EQ(controller.topSeverity(), c.top);
    }
}

} // namespace notifications_badge_test

namespace notifications_badge_test {

// A state that was opened stays marked when the next update brings an equal record in a new
// object. The cases fix what equal means: the same string id is enough even under another name,
// different ids never match, and with both ids 0 the same name, or no name on either side,
// matches.
TEST(MPDeviceNotificationsController, OpenedMarksCarryToEqualRecordsOnly)
{
    struct Record {
        std::optional<std::string> name;
        std::uint32_t stringID;
    };
    struct Case {
        Record opened;
        Record next;
        bool carried;
    };
    const Case cases[] = {
        { { "inkLow", 65600 }, { "inkLow", 65600 }, true },
        { { "inkLow", 65600 }, { "renamed", 65600 }, true }, // a string id decides
        { { "inkLow", 65600 }, { "inkLow", 65601 }, false },
        { { "inkLow", 0 }, { "inkLow", 0 }, true },
        { { "inkLow", 0 }, { "inkLow", 65600 }, false },
        { { std::nullopt, 0 }, { std::nullopt, 0 }, true },
    };
    for (const Case& c : cases) {
        MPDeviceNotificationsController controller;
        auto first = std::make_shared<MPDeviceStateInfo>(c.opened.name, c.opened.stringID);
        first->setSeverity(2);
        MPDeviceNotificationsController::StateList list { first };
        // Captured by reference, so the new list assigned further down is what the source returns
        // at the second update.
        controller.setStateSource([&] { return list; });
        controller.statusDidChange();
        controller.didKnowledgeWithStatusItem(*first);
        // A separate object that the test never marks itself, so a mark found on it can only have
        // been carried over from the first.
        auto second = std::make_shared<MPDeviceStateInfo>(c.next.name, c.next.stringID);
        second->setSeverity(2);
        list = { second };
        controller.statusDidChange();
        EXPECT_EQ(second->knowledge(), c.carried) << c.opened.name.value_or("-") << " " << c.opened.stringID << " to "
                                                   << c.next.name.value_or("-") << " " << c.next.stringID;
        // The badge counts states not yet opened: a carried mark leaves 0, a lost one makes the
        // single state count again.
        EXPECT_EQ(controller.badgeCount(), c.carried ? 0 : 1);
    }
}

} // namespace notifications_badge_test
