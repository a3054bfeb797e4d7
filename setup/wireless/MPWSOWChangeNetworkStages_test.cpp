// The connect-to-printer and reconnect stages without a printer: what they
// wait for, the help their screens show on each return from Settings and
// on a failed attempt, and the attempt analytics (the counts of trips to
// the background, the end of each attempt, the stage's end).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/NetworkFacts.h"
#include "setup/wireless/MPWSOWChangeNetworkStageControllers.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"
#include "setup/wireless/testing/AnalyticsHits.h"
#include "setup/wireless/testing/StageTestOwner.h"

namespace wsow_change_network_stages_test {

using wsow_testing::Hits;

// Makes a new context on each call, so nothing a stage writes into it reaches the next case. The
// reconnect stage takes "HomeNet" from here as its target; the connect stage does not read it for
// its own.
std::shared_ptr<MPWSOWContext> homeContext()
{
    auto context = std::make_shared<MPWSOWContext>();
    auto home = std::make_shared<MPNetworkInfo>();
    home->setHumanReadableSSID("HomeNet");
    context->setDestinationWiFiNetwork(home);
    return context;
}

class ChangeNetworkStages : public ::testing::Test {
protected:
    // The override is static and would otherwise outlive the fixture and reach the next test.
    void TearDown() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt); }
    static void joinWiFi(const char* ssid) { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>(ssid)); }

    // Held, so time-outs do not run out by themselves and the number of pending performs tells
    // whether an attempt is under way.
    platform::testing::ManualClock clock { platform::Date(1000), platform::testing::ManualClock::Mode::Held };
    std::shared_ptr<wsow_testing::StageOwner> owner = std::make_shared<wsow_testing::StageOwner>();
};

TEST_F(ChangeNetworkStages, WhatEachStageWaitsFor)
{
    // An empty target means that the connect stage finds no set-up network to work on.
    struct Case {
        const char* name;
        bool reconnect;
        const char* phone;
        std::optional<std::string> target;
    };
    const Case cases[] {
        { "connect, phone at home", false, "HomeNet", std::nullopt },
        { "connect, phone on a set-up network", false, "VQ-Setup-1234", "VQ-Setup-1234" },
        { "reconnect, phone still on the set-up network", true, "VQ-Setup-1234", "HomeNet" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        joinWiFi("HomeNet");
        std::shared_ptr<MPWSOWChangeNetworkStageController> stage;
        if (c.reconnect)
            stage = std::make_shared<MPWSOWReconnectToNetworkStageController>();
        else
            stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
        stage->setDelegate(owner);
        // The reconnect stage has to start away from home, since on "HomeNet" it would already be
        // where it wants to be. The connect stage starts at home and moves only afterwards.
        if (c.reconnect)
            joinWiFi(c.phone);
        ASSERT_TRUE(stage->startWithContext(homeContext()));
        joinWiFi(c.phone);
        // Shows the difference between the targets: the connect stage's goes from none to
        // "VQ-Setup-1234" as the phone moves, while the reconnect stage's stays "HomeNet" with the
        // phone elsewhere.
        EXPECT_EQ(stage->targetNetworkSSID(), c.target);
        // Picks the first and third rows, where the phone is on the wrong network. In the second
        // it has reached its target, so waiting is not checked.
        if (!c.target || c.reconnect) {
            EXPECT_EQ(clock.pendingDelayedPerforms(), 0u) << "no attempt while waiting";
            EXPECT_TRUE(stage->hasBackgroundActivity()) << "kept alive in the background while waiting";
        }
        // Clock and owner are shared by the cases, so each stage is ended before the next one
        // starts.
        stage->cancel();
    }
}

TEST_F(ChangeNetworkStages, EachReturnFromSettingsOnTheWrongNetworkShowsMoreHelp)
{
    joinWiFi("HomeNet");
    auto stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
    stage->setDelegate(owner);
    ASSERT_TRUE(stage->startWithContext(homeContext()));
    // The stage owns the screen, so the reference holds as long as the stage does.
    auto& screen = *stage->contentViewControllerImp();
    EXPECT_FALSE(screen.isHelpShown());
    struct Step {
        bool help;
        bool exit;
    };
    // The first return opens the help, the second adds the exit button, and the third must change
    // nothing that is already shown.
    for (const Step step : { Step { true, false }, Step { true, true }, Step { true, true } }) {
        stage->backgroundTaskDidEnterBackground();
        stage->backgroundTaskWillEnterForeground();
        EXPECT_EQ(screen.isHelpShown(), step.help);
        EXPECT_EQ(screen.isExitShown(), step.exit);
    }
    // The count follows entries into the background, whether or not an attempt was made in
    // between.
    EXPECT_EQ(stage->attemptsCount(), 3u);
    // The exit button ends the stage cancelled.
    screen.onExitSetupButton();
    EXPECT_EQ(owner->results, std::vector<MPWSOWFinishResult> { MPWSOWFinishResultCancelled });
}

TEST_F(ChangeNetworkStages, AFailedAttemptShowsTheErrorHelpAndTheStageWaits)
{
    Hits hits({ "Zizur", "Connect-Pinter" });
    joinWiFi("HomeNet");
    auto stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
    stage->setDelegate(owner);
    ASSERT_TRUE(stage->startWithContext(homeContext()));
    // The outcome is handed in directly, as the phone is at home and the waiting stage makes no
    // attempt of its own.
    stage->didFinishEstablishConnectionAttemptWithError(platform::Error(kMPWSOWEstablishConnectionErrorDomain, MPWSOWEstablishConnectionErrorTimeout));
    auto& screen = *stage->contentViewControllerImp();
    EXPECT_TRUE(screen.isHelpShown());
    // An error brings up help and exit together, where returns from Settings need two steps to get
    // that far.
    EXPECT_TRUE(screen.isExitShown());
    EXPECT_EQ(screen.additionalHelpTitleLabel->text(), platform::localized("cWSOWConnectionNotDetected"));
    EXPECT_TRUE(owner->results.empty()) << "the stage keeps waiting";
    // The first three come from the stage's own tracking. The last is built on GANStageName and is
    // not sent by that method.
    const std::set<std::string> expected { "view /zizur/connect/detecting-printers", "event Zizur/Detecting-printer/Fail",
        "event Zizur-connect-to-printer/Fail/Timeout", "event Connect-Pinter-Wireless-Setup-Printer-Discovery/Did-not-discover-printer/Timeout" };
    const auto seen = hits.waitFor(expected);
    // Only a subset is required, so other hits do not fail the test. std::includes needs both
    // ranges sorted, which a std::set guarantees for the expected ones.
    EXPECT_TRUE(std::includes(seen.begin(), seen.end(), expected.begin(), expected.end()));
    stage->cancel();
}

TEST_F(ChangeNetworkStages, TheAttemptAnalyticsOfTheConnectToPrinterStage)
{
    const std::string category = MPWSOWConnectToPrinterStageController::kAttemptCategory;
    struct Case {
        unsigned trips; // to the background
        MPWSOWFinishResult result;
        std::vector<std::string> events; // queued, in order, after the trips'
        std::vector<std::string> tripEvents;
    };
    // In the fourth row the trips see counts 0, 1 and 2 and queue nothing, the first failure and
    // the second; the end then sees 3 and queues the last success text. One trip alone queues
    // nothing, which is why the second row has no trip events.
    const Case cases[] {
        { 0, MPWSOWFinishResultSucceeded, { "Success after first attempt" }, {} },
        { 1, MPWSOWFinishResultSucceeded, { "Success after first attempt" }, {} },
        { 2, MPWSOWFinishResultSucceeded, { "Success after second attempt" }, { "Failed after first attempt" } },
        { 3, MPWSOWFinishResultSucceeded, { "Success after two or more attempts" },
            { "Failed after first attempt", "Failed after two or more attempt" } },
        { 0, MPWSOWFinishResultCancelled, { "Failed after two or more attempt", "Exit Printer Setup Button Pressed" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trips) + " trips, result " + std::to_string(unsigned(c.result)));
        MPGANEnvironment::environment().enableGATracking(false);
        joinWiFi("HomeNet");
        // Kept in a variable because the count is read from it after the stage has ended.
        auto context = homeContext();
        auto stage = std::make_shared<MPWSOWConnectToPrinterStageController>();
        stage->setDelegate(owner);
        ASSERT_TRUE(stage->startWithContext(context));
        // Saved events pile up across cases, so only those added from here on are looked at.
        const auto before = MPGANEnvironment::environment().savedEvents().size();
        for (unsigned i = 0; i < c.trips; ++i) {
            stage->backgroundTaskDidEnterBackground();
            stage->backgroundTaskWillEnterForeground();
        }
        stage->completeWithFinishResult(c.result);
        std::vector<std::string> seen;
        const auto& saved = MPGANEnvironment::environment().savedEvents();
        for (std::size_t i = before; i < saved.size(); ++i)
            if (saved[i].category == category)
                seen.push_back(saved[i].action.value_or(""));
        // Trip events are queued as the trips happen, before the stage ends, so they come first in
        // the expected order.
        auto expected = c.tripEvents;
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(seen, expected);
        // With no trips the stored count is 0, even though the event speaks of a first attempt.
        EXPECT_EQ(context->connectToPrinterAttemptsCount(), c.trips);
    }
}

TEST_F(ChangeNetworkStages, TheAttemptAnalyticsOfTheReconnectStage)
{
    const std::string category = MPWSOWReconnectToNetworkStageController::kAttemptCategory;
    struct Case {
        const char* phone; // during the trips and at the end
        unsigned trips;
        MPWSOWFinishResult result;
        std::vector<std::string> events; // "action/label"
    };
    // One event fewer than the trips comes from the trips, as the first is silent, and one more
    // from the end. So two trips and a cancel give two failures, one trip and a cancel give one,
    // and two trips and a success give one of each.
    const Case cases[] {
        { "VQ-Setup-1234", 2, MPWSOWFinishResultCancelled, { "Fail/In Setup Network", "Fail/In Setup Network" } },
        { "Cafe", 1, MPWSOWFinishResultCancelled, { "Fail/Another non-setup network" } },
        { "Cafe", 2, MPWSOWFinishResultSucceeded, { "Fail/Another non-setup network", "Success/Another non-setup network" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone + std::string(" ") + std::to_string(c.trips));
        MPGANEnvironment::environment().enableGATracking(false);
        // No row uses "HomeNet", so the phone stays off the target throughout and each return
        // counts as being on the wrong network.
        joinWiFi(c.phone);
        auto stage = std::make_shared<MPWSOWReconnectToNetworkStageController>();
        stage->setDelegate(owner);
        // Taken before the start, unlike in the connect test, because the start itself queues the
        // event that says the stage began.
        const auto before = MPGANEnvironment::environment().savedEvents().size();
        ASSERT_TRUE(stage->startWithContext(homeContext()));
        for (unsigned i = 0; i < c.trips; ++i) {
            stage->backgroundTaskDidEnterBackground();
            stage->backgroundTaskWillEnterForeground();
        }
        // A single return is enough for the help to show, so this holds for the row with one trip
        // too.
        EXPECT_TRUE(stage->contentViewControllerImp()->isHelpShown()) << "away from home on the return";
        stage->completeWithFinishResult(c.result);
        std::vector<std::string> seen;
        bool began = false;
        const auto& saved = MPGANEnvironment::environment().savedEvents();
        for (std::size_t i = before; i < saved.size(); ++i) {
            // This event has a category of its own, so it is noted separately and stays out of the
            // list compared below.
            began = began || saved[i].category == "WSOW Reconnect to your network stage began";
            if (saved[i].category == category)
                seen.push_back(saved[i].action.value_or("") + "/" + saved[i].label.value_or(""));
        }
        EXPECT_TRUE(began);
        // Compares order as well as content: the failures of the trips have to come before the
        // event of the end.
        EXPECT_EQ(seen, c.events);
    }
}

} // namespace wsow_change_network_stages_test
