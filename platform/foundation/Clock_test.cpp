// The clock of waits: the wall clock by default, a manual one in tests
// whose delayed performs move its time on and run without waiting.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace clock_test {

using platform::Clock;
using platform::Date;

TEST(Clock, ManualClockAnswersWhileItLives)
{
    {
        platform::testing::ManualClock manual(Date(500));
        EXPECT_EQ(Clock::now(), Date(500));
        manual.advance(2.5);
        EXPECT_EQ(Clock::now(), Date(502.5));
        int ran = 0;
        Clock::performAfterDelay(60, &ran, [&] { ++ran; });
        EXPECT_EQ(Clock::now(), Date(562.5));
        EXPECT_TRUE(platform::testing::spinUntil([&] { return ran == 1; }, 5));
        EXPECT_EQ(manual.delayedPerforms(), 1);
        EXPECT_DOUBLE_EQ(manual.totalDelay(), 60);
    }
    EXPECT_LT(std::abs(Clock::now().timeIntervalSinceNow()), 5.0);
}

TEST(Clock, CancelledPerformDoesNotRun)
{
    platform::testing::ManualClock manual;
    int ran = 0, other = 0;
    Clock::performAfterDelay(1, &ran, [&] { ++ran; });
    Clock::performAfterDelay(1, &other, [&] { ++other; });
    Clock::cancelPerforms(&ran);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return other == 1; }, 5));
    EXPECT_EQ(ran, 0);
}

} // namespace clock_test
