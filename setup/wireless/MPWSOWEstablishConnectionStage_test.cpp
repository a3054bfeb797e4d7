// The establish-connection stages in the background, with the phone away
// from the target network (so no search starts) and a held test clock: the
// set-up-not-finished reminder 90 seconds on, at once when the background
// time runs out, and never once the user is back.

#include <gtest/gtest.h>

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "setup/wireless/MPWSOWEstablishConnectionStageController.h"

namespace wsow_establish_connection_test {

using Clock = platform::testing::ManualClock;

TEST(WSOWEstablishConnectionStage, TheReminderComesAfterNinetySecondsOrWhenBackgroundTimeRunsOut)
{
    struct Case {
        const char* name;
        bool runOut; // the background time runs out before the 90 s
        bool comeBack; // the user returns before the 90 s
        bool reminded;
        double after; // seconds of the test clock at the reminder
    };
    const Case cases[] {
        { "left in the background", false, false, true, MPWSOWEstablishConnectionStageController::kReminderDelay },
        { "background time runs out", true, false, true, 0 },
        { "back in time", false, true, false, 0 },
    };
    const auto reminder = platform::localized("cSetupNotFinished_NotificationMessage");
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("VQ-Setup-1234"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clock clock(platform::Date(1000), Clock::Mode::Held);
        auto application = platform::Application::sharedApplication();
        const auto before = application->scheduledLocalNotifications().size();
        auto context = std::make_shared<MPWSOWContext>();
        auto home = std::make_shared<MPNetworkInfo>();
        home->setHumanReadableSSID("HomeNet");
        context->setDestinationWiFiNetwork(home);
        auto stage = std::make_shared<MPWSOWAutoEstablishConnectionStageController>();
        ASSERT_TRUE(stage->startWithContext(context));
        EXPECT_FALSE(stage->isValidEnvironmentToEstablishConnection());

        stage->backgroundTaskDidEnterBackground();
        if (c.runOut)
            stage->finishBackgroundActivity();
        if (c.comeBack)
            stage->backgroundTaskWillEnterForeground();
        const auto start = platform::Clock::now();
        // The reminder (if still due) is the only delayed perform left.
        while (clock.runNextDelayedPerform())
            platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now());
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !c.reminded || application->scheduledLocalNotifications().size() > before; }, 30));
        const auto notices = application->scheduledLocalNotifications();
        ASSERT_EQ(notices.size() - before, c.reminded ? 1u : 0u);
        if (c.reminded) {
            EXPECT_EQ(notices.back().alertBody, reminder);
            EXPECT_DOUBLE_EQ(platform::Clock::now().timeIntervalSince(start), c.after);
        }
        stage->cancel();
    }
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
}

} // namespace wsow_establish_connection_test
