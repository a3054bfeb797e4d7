// States, alerts, the top state, the general state and the list the
// notification screens show.

#include <gtest/gtest.h>

#include "devices/MPDeviceStatusInfo.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAUserAction.h"

namespace device_status_info_test {

using NSArray_DeviceStatusInfo_Extension::filterTopPriorityStatusWithCondition;

// The identifier is 0, so these states are told apart by name.
std::shared_ptr<MPDeviceStateInfo> state(const char* name, int severity, bool unknown = false, bool ignored = false)
{
    auto made = MPDeviceStateInfo::stateInfoWithName(name, 0);
    made->setSeverity(severity);
    made->setUnknown(unknown);
    made->setIgnored(ignored);
    return made;
}

// Group 0 means the alert belongs to no group and is listed on its own.
std::shared_ptr<MPAlertInfo> alert(const char* name, int severity, int group = 0, bool unknown = false, bool ignored = false)
{
    auto made = std::make_shared<MPAlertInfo>(name, 0);
    made->setSeverity(severity);
    made->setConsolidatedGroup(group);
    made->setUnknown(unknown);
    made->setIgnored(ignored);
    return made;
}

// Reduces a list to its names, so that one comparison checks both content and order; a state
// without name shows as "?".
std::vector<std::string> names(const MPDeviceStatusInfo::StateList& list)
{
    std::vector<std::string> result;
    for (const auto& item : list)
        result.push_back(item->name().value_or("?"));
    return result;
}

TEST(DeviceStatusList, EmptyListsGiveTheReadyState)
{
    // With nothing to report the screens still get one entry, the ready state.
    auto list = MPDeviceStatusInfo::filterUIStateWithStatus({}, {});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name(), "ready");
    EXPECT_EQ(list[0]->title(), "cReady");
    EXPECT_EQ(list[0]->severity(), 4);
}

TEST(DeviceStatusList, StatesDropUnknownAndIgnored)
{
    // One state is unknown, the other ignored, so nothing is left and the ready state steps in.
    // Severity 1 does not save an ignored state.
    auto list = MPDeviceStatusInfo::filterUIStateWithStatus({ state("odd", 2, true), state("quiet", 1, false, true) }, {});
    EXPECT_EQ(names(list), std::vector<std::string>({ "ready" }));
    list = MPDeviceStatusInfo::filterUIStateWithStatus({ state("odd", 2, true), state("inkLow", 3) }, {});
    EXPECT_EQ(names(list), std::vector<std::string>({ "inkLow" }));
}

TEST(DeviceStatusList, AlertsOfOneGroupShowAsTheirHeadSortedBySeverity)
{
    // "A" and "B" share group 7, "C" has none. "A" comes first and is the head, so "B" is found in
    // its consolidated list although it is more severe; the result is sorted by the heads, 2
    // before 3.
    auto a = alert("A", 2, 7), b = alert("B", 1, 7), c = alert("C", 3, 0);
    // The state is not flagged as ignored, whatever its name says; it drops out because alerts are
    // active.
    auto list = MPDeviceStatusInfo::filterUIStateWithStatus({ state("ignoredState", 1) }, { a, b, c });
    EXPECT_EQ(names(list), std::vector<std::string>({ "A", "C" }));
    ASSERT_EQ(a->consolidated().size(), 1u);
    EXPECT_EQ(a->consolidated()[0], b);
    // Again on the same records: the groups are rebuilt, not doubled.
    list = MPDeviceStatusInfo::filterUIStateWithStatus({}, { a, b, c });
    EXPECT_EQ(a->consolidated().size(), 1u);
}

TEST(DeviceStatusList, OnlyTheMostSevereUnknownAlertIsListedThenSorted)
{
    // "u3" is held first and gives way to "u2", as 2 is less than 3. "gone" has severity 1 and
    // would lead the list if it were not ignored.
    auto list = MPDeviceStatusInfo::filterUIStateWithStatus({},
        { alert("u3", 3, 0, true), alert("known", 2), alert("u2", 2, 0, true), alert("gone", 1, 0, false, true) });
    // "u2" joins at the end, then the stable sort by severity keeps it after "known".
    EXPECT_EQ(names(list), std::vector<std::string>({ "known", "u2" }));
}

TEST(DeviceStatusTop, KnownBeatsUnknownAndSmallerSeverityWins)
{
    struct Case {
        std::vector<std::shared_ptr<MPDeviceStateInfo>> states;
        const char* expected; // null: none
    };
    // The names carry the traits: u for unknown, k for known, then the severity; "ign" is ignored.
    auto u4 = state("u4", 4, true), k3 = state("k3", 3), u2 = state("u2", 2, true), u1 = state("u1", 1, true);
    auto k2a = state("k2a", 2), k2b = state("k2b", 2), ign = state("ign", 1, false, true);
    // An unknown state of severity 4 does not count even when alone. Unknown states are not ranked
    // among themselves, so "u2" stays ahead of the more severe "u1". In the fifth case "k3"
    // displaces "u2", and "u1" cannot displace a known state. On a tie the first one stays.
    const Case cases[] = {
        { {}, nullptr },
        { { u4, k3 }, "k3" },
        { { u4 }, nullptr },
        { { u2, u1 }, "u2" },
        { { u2, k3, u1 }, "k3" },
        { { k2a, k2b }, "k2a" },
        { { ign, k3 }, "k3" },
    };
    for (const auto& c : cases) {
        auto top = filterTopPriorityStatusWithCondition(c.states);
        if (!c.expected)
            EXPECT_FALSE(top);
        else
            EXPECT_EQ(top ? top->name().value_or("") : "(none)", c.expected);
    }
    // The condition removes "k2a", whose severity 2 is not above 2, so the less severe "k3"
    // becomes the top.
    auto filtered = filterTopPriorityStatusWithCondition(std::vector { k2a, k3 }, [](const MPDeviceStateInfo& s) { return s.severity() > 2; });
    EXPECT_EQ(filtered, k3);
}

TEST(DeviceStatusGeneral, FollowsTheTopAlert)
{
    // A service with an address makes the device available; without that the general state would
    // stay unavailable whatever the alerts are.
    auto raw = devices_testing::FakeRawService::make("SN1", "Printer", { "127.0.0.1" });
    auto device = MPDevice::initWithService(raw);
    auto holder = MPDeviceStatusInfo::deviceStatusInfoWithDevice(device);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->generalState(), kMPDeviceGeneralStateNormal);
    // An ignored alert of severity 1 leaves the general state normal, the same as no alert.
    holder->setAlerts({ alert("quiet", 1, 0, false, true) });
    EXPECT_EQ(holder->generalState(), kMPDeviceGeneralStateNormal);
    holder->setAlerts({ alert("low", 3) });
    EXPECT_EQ(holder->generalState(), kMPDeviceGeneralStateWarning);
    // The order of the alerts does not matter: "jam" with 1 beats "low" with 3, and severity 1
    // maps to error.
    holder->setAlerts({ alert("low", 3), alert("jam", 1) });
    EXPECT_EQ(holder->generalState(), kMPDeviceGeneralStateError);
    // A device made from names alone is not available, which is decided before alerts are looked
    // at.
    auto unavailable = MPDeviceStatusInfo::deviceStatusInfoWithDevice(MPDevice::initWithModelName("M", "N", "SN2"));
    EXPECT_EQ(unavailable->generalState(), kMPDeviceGeneralStateUnavailable);
    EXPECT_FALSE(MPDeviceStatusInfo::deviceStatusInfoWithDevice(nullptr));
}

TEST(DeviceStateRecord, EqualityIconAndTexts)
{
    auto a = MPDeviceStateInfo::stateInfoWithName("same", 0), b = MPDeviceStateInfo::stateInfoWithName("same", 0);
    EXPECT_TRUE(a->isEqual(*b));
    // Equal identifiers other than 0 outweigh different names; in the next check an identifier on
    // one side is enough to tell equal names apart.
    EXPECT_TRUE(MPDeviceStateInfo::stateInfoWithName("x", 5)->isEqual(*MPDeviceStateInfo::stateInfoWithName("y", 5)));
    EXPECT_FALSE(MPDeviceStateInfo::stateInfoWithName("x", 0)->isEqual(*MPDeviceStateInfo::stateInfoWithName("x", 5)));
    EXPECT_FALSE(MPDeviceStateInfo::stateInfoWithName(std::nullopt, 0)->isEqual(*a));
    EXPECT_TRUE(MPDeviceStateInfo::stateInfoWithName(std::nullopt, 0)->isEqual(*MPDeviceStateInfo::stateInfoWithName(std::nullopt, 0)));

    // Name, identifier and severity agree, so the priority alone makes the difference.
    auto a1 = alert("x", 2), a2 = alert("x", 2);
    a1->setPriority(1);
    a2->setPriority(2);
    EXPECT_FALSE(a1->isEqual(*a2));
    // A new alert starts at severity 0, whereas a plain state starts at 4, as checked further
    // down.
    EXPECT_EQ(std::make_shared<MPAlertInfo>()->severity(), 0);

    // Each status answer is read afresh: the same details in new objects
    // are the same alert (so an opened alert stays opened), other details not.
    auto detailed = [](int actionType, const char* colour, const char* tray) {
        auto made = alert("mediaSizeMismatch", 1);
        auto object = [](std::shared_ptr<platform::Object> item) { return platform::Value(std::move(item)); };
        made->setDetails(platform::Value::dictionary({
            { kMPTOVAAlertDetailsUserAction, platform::Value::array({ object(MPTOVAUserAction::initWithType(actionType)) }) },
            { kMPTOVAAlertDetailsMarkerColor, platform::Value::array({ object(std::make_shared<MPTOVAMarkerColor>(std::string(colour))) }) },
            { "AlertDetailsInputBin", tray },
        }));
        return made;
    };
    struct Case {
        const char* name;
        std::shared_ptr<MPAlertInfo> other;
        bool equal;
    };
    // The reference alert. The cases differ from it in one detail at a time, so a failure names
    // the part that was compared wrongly.
    const auto reported = detailed(MPTOVAUserActionTypeOK, "Black", "Tray1");
    const Case cases[] = {
        { "the same details read again", detailed(MPTOVAUserActionTypeOK, "Black", "Tray1"), true },
        { "another answer", detailed(MPTOVAUserActionTypeCancel, "Black", "Tray1"), false },
        { "another colour", detailed(MPTOVAUserActionTypeOK, "Cyan", "Tray1"), false },
        { "another tray", detailed(MPTOVAUserActionTypeOK, "Black", "Tray2"), false },
        { "no details", alert("mediaSizeMismatch", 1), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in both directions, because equality must not depend on which alert is asked.
        EXPECT_EQ(reported->isEqual(*c.other), c.equal);
        EXPECT_EQ(c.other->isEqual(*reported), c.equal);
        // Hashes are compared for equal alerts only. Details are not part of the hash, so the
        // alert with "Cyan" has the same hash and yet is not equal.
        if (c.equal)
            EXPECT_EQ(reported->hash(), c.other->hash());
    }
    EXPECT_EQ(MPDeviceStateInfo().severity(), 4);

    // Covers both ends outside the error and warning range: 0 and 4 fall to the information icon.
    const std::pair<int, const char*> icons[] = { { 0, "Icon_Info" }, { 1, "Icon_Error" }, { 2, "Icon_Warning" }, { 3, "Icon_Warning" },
        { 4, "Icon_Info" } };
    for (const auto& [severity, icon] : icons)
        EXPECT_EQ(state("s", severity)->severityIconName(), icon);

    // These are the localised texts, so the check also needs the main bundle to hold the two keys.
    EXPECT_EQ(MPDeviceStateInfo::readyDeviceStateInfo()->humanReadableName(), "Ready");
    // The state has no title; being unknown, it gets the control panel text instead of an empty
    // one, and no details.
    EXPECT_EQ(state("odd", 2, true)->humanReadableName(), "See the printer's control panel");
    EXPECT_FALSE(state("odd", 2, true)->humanReadableDetails());
}

} // namespace device_status_info_test
