/*
 * Drives the notification list, its badge count and its callbacks through a fixture whose state
 * source hands back the list that update() stored last. update() has to store the list before it
 * calls statusDidChange(), because the controller takes no list as an argument and reads it
 * through the source. The listener callbacks only record what they are told, and these records run
 * through a whole test, so a number expected after a second update includes what the first one
 * added.
 */
#include "supplies/MPDeviceNotificationsController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace device_notifications_controller_test {

std::shared_ptr<MPDeviceStateInfo> state(const std::string& name, int severity)
{
    auto record = MPDeviceStateInfo::stateInfoWithName(name, 0);
    record->setSeverity(severity);
    return record;
}

// Each call makes a separate object, so opening one alert("jam", 1, 10) and then reporting another
// shows that records are matched by their values and not by address.
std::shared_ptr<MPAlertInfo> alert(const std::string& name, int severity, int priority)
{
    auto record = std::make_shared<MPAlertInfo>(name, 0);
    record->setSeverity(severity);
    record->setPriority(priority);
    return record;
}

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.setListener({
            [this](int count) { counts.push_back(count); },
            [this](const std::optional<MPNotificationHint>& hint) { ++presented; lastHint = hint; },
            [this]() { ++resolved; },
        });
        // The source returns a copy of the fixture's current list, so assigning `printer` changes
        // what the controller reads at its next status change.
        controller.setStateSource([this] { return printer; });
    }

    void update(MPDeviceNotificationsController::StateList list)
    {
        printer = std::move(list);
        controller.statusDidChange();
    }

    MPDeviceNotificationsController controller;
    MPDeviceNotificationsController::StateList printer;
    std::vector<int> counts;
    int presented { 0 };
    int resolved { 0 };
    // Overwritten at every presentation. An empty value means that the last call carried no hint;
    // `presented` tells that apart from no call at all.
    std::optional<MPNotificationHint> lastHint;
    platform::testing::TemporaryContainer m_container;
};

TEST_F(NotificationsTest, ReadyPrinterShowsNothingAndResolvesIssues)
{
    update({ MPDeviceStateInfo::readyDeviceStateInfo() });
    EXPECT_TRUE(controller.status().empty());
    EXPECT_EQ(controller.badgeCount(), 0);
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(controller.hasAlerts());
}

// Information alone counts nothing; once a warning joins, every unopened record counts.
TEST_F(NotificationsTest, CountNeedsAnIssueThenCountsEveryUnopenedRecord)
{
    struct Case {
        const char* what;
        MPDeviceNotificationsController::StateList list;
        int count;
        bool alerts;
    };
    // Severity 4 is information, 1 to 3 are issues. Two information records give 0; with inkLow at
    // 2 beside them the same two count as well, which makes 3. In the last case only cover counts,
    // as the ready record adds nothing.
    const Case cases[] = {
        { "information only", { state("lowPaper", 4), state("trayOpen", 4) }, 0, false },
        { "warning joins", { state("lowPaper", 4), state("trayOpen", 4), state("inkLow", 2) }, 3, true },
        { "error", { state("jam", 1) }, 1, true },
        { "severity 3 is a warning", { state("cover", 3), state("ready", 4) }, 1, true },
    };
    // The cases share one controller, so the counts 0, 3, 1, 1 also show that nothing is left over
    // from the list before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        update(c.list);
        EXPECT_EQ(controller.badgeCount(), c.count);
        EXPECT_EQ(controller.hasAlerts(), c.alerts);
    }
}

TEST_F(NotificationsTest, OpenedAlertKeepsItsMarkUntilItChanges)
{
    update({ alert("jam", 1, 10), state("inkLow", 2) });
    ASSERT_EQ(controller.badgeCount(), 2);
    // The mark takes effect at once, from 2 to 1, without a new status report. It holds for the
    // record's values, priority included.
    controller.didKnowledgeWithStatusItem(*alert("jam", 1, 10));
    EXPECT_EQ(controller.badgeCount(), 1);

    update({ alert("jam", 1, 10), state("inkLow", 2) });
    EXPECT_EQ(controller.badgeCount(), 1) << "the printer reports the opened alert unchanged";

    update({ alert("jam", 1, 20), state("inkLow", 2) });
    EXPECT_EQ(controller.badgeCount(), 2) << "a changed priority makes it count again";

    controller.didKnowledgeWithStatusItem(*state("gone", 2));
    EXPECT_EQ(controller.badgeCount(), 2) << "a record no longer listed is ignored";
}

TEST_F(NotificationsTest, ChangingThePrinterDropsMarksAndCount)
{
    update({ state("inkLow", 2) });
    controller.didKnowledgeWithStatusItem(*state("inkLow", 2));
    ASSERT_EQ(controller.badgeCount(), 0);

    // Setting a source counts as a change of printer even if it returns the same list. Nothing is
    // read from it until statusDidChange(), so status() is empty here although `printer` still
    // holds inkLow.
    controller.setStateSource([this] { return printer; });
    EXPECT_EQ(controller.badgeCount(), 0);
    EXPECT_TRUE(controller.status().empty());
    update({ state("inkLow", 2) });
    EXPECT_EQ(controller.badgeCount(), 1) << "the mark does not pass to another printer";

    controller.setStateSource(nullptr);
    controller.statusDidChange();
    EXPECT_EQ(controller.badgeCount(), 0) << "no printer, no states";
}

TEST_F(NotificationsTest, FirstTimeHintFollowsWorstStateAndIsOfferedOnce)
{
    // The smaller number is the worse state: jam at 1 decides the hint although inkLow at 2 comes
    // first in the list.
    update({ state("inkLow", 2), state("jam", 1) });
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(lastHint, (MPNotificationHint { 1, "cSomethingIsWrongWithPrinter" }));

    update({ state("inkLow", 3) });
    EXPECT_EQ(lastHint, (MPNotificationHint { 0, "cThzAdadeerNeedsYourAttention" }));

    // Hints are offered until this call; presenting one does not end them, as the second update
    // above got its own. The third update raises `presented` to 3 but brings no hint.
    controller.hintDidShow();
    update({ state("jam", 1) });
    EXPECT_EQ(presented, 3) << "the delegate is still told there are notifications";
    EXPECT_FALSE(lastHint.has_value());
}

TEST_F(NotificationsTest, UnreachablePrinterKeepsTheListButZeroesTheCount)
{
    update({ state("jam", 1) });
    // Unlike a change of source, losing the connection leaves the records in place, so the count
    // is 0 while one record is still listed.
    controller.deviceBecameUnreachable();
    EXPECT_EQ(controller.badgeCount(), 0);
    EXPECT_EQ(controller.status().size(), 1u);
}

TEST_F(NotificationsTest, BannersKeepOrderAndDuplicatesAndAreRemovedTogether)
{
    EXPECT_FALSE(MPBannerInfo::bannerInfoWithKindType(2).has_value());

    const auto print = *MPBannerInfo::bannerInfoWithKindType(0);
    const auto documents = *MPBannerInfo::bannerInfoWithKindType(1);
    controller.addBannerInfo(print);
    controller.addBannerInfo(documents);
    controller.addBannerInfo(print);
    EXPECT_EQ(controller.banners(), (std::vector<MPBannerInfo> { print, documents, print }));
    // Removal goes by equality and takes every equal record: from print, documents, print only
    // documents is left.
    controller.removeBannerInfo(print);
    EXPECT_EQ(controller.banners(), (std::vector<MPBannerInfo> { documents }));

    // Records are equal only when type, message, identifier and kind are.
    const auto other = MPBannerInfo::bannerInfoWithType(4, documents.message, documents.identifier);
    // Kind 2 is the number for which no banner exists, so this record differs from `documents` by
    // its kind alone.
    EXPECT_EQ(other.kind, 2);
    EXPECT_NE(other, documents) << "another kind";
    auto warning = documents;
    warning.type = 3;
    EXPECT_NE(warning, documents) << "another type";
    controller.addBannerInfo(warning);
    controller.addBannerInfo(other);
    controller.removeBannerInfo(documents);
    EXPECT_EQ(controller.banners(), (std::vector<MPBannerInfo> { warning, other }));
}

} // namespace device_notifications_controller_test
