// The clock of waits: the wall clock by default, a manual one in tests
// whose delayed performs move its time on and run without waiting.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace clock_test {

using platform::Clock;
using platform::Date;

// The inner scope ends the manual clock's life in the middle of the test, so the last check reads
// the wall clock again.
TEST(Clock, ManualClockAnswersWhileItLives)
{
    {
        platform::testing::ManualClock manual(Date(500));
        EXPECT_EQ(Clock::now(), Date(500));
        manual.advance(2.5);
        EXPECT_EQ(Clock::now(), Date(502.5));
        int ran = 0;
        // The call itself moves the time, so the next line reads 500 + 2.5 + 60 = 562.5 while the
        // block still waits for a turn of the run loop, which spinUntil gives it.
        Clock::performAfterDelay(60, &ran, [&] { ++ran; });
        EXPECT_EQ(Clock::now(), Date(562.5));
        EXPECT_TRUE(platform::testing::spinUntil([&] { return ran == 1; }, 5));
        EXPECT_EQ(manual.delayedPerforms(), 1);
        // Only delays asked of performAfterDelay are summed: the 2.5 seconds from advance() stay
        // out.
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
    // Both performs have the same delay and the cancelled one was asked for first, so once the
    // other has run, a zero count means cancelled and not merely late.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return other == 1; }, 5));
    EXPECT_EQ(ran, 0);
}

TEST(Clock, HeldPerformsRunInDueOrderWhenTheTestMovesTheClockOn)
{
    platform::testing::ManualClock manual(Date(0), platform::testing::ManualClock::Mode::Held);
    std::vector<std::string> ran;
    int timeout = 0, retry = 0, cancelled = 0;
    Clock::performAfterDelay(120, &timeout, [&] { ran.push_back("timeout@" + std::to_string(int(Clock::now().timeIntervalSince1970()))); });
    Clock::performAfterDelay(3, &retry, [&] { ran.push_back("retry@" + std::to_string(int(Clock::now().timeIntervalSince1970()))); });
    Clock::performAfterDelay(3, &cancelled, [&] { ran.push_back("cancelled"); });
    Clock::cancelPerforms(&cancelled);
    EXPECT_EQ(manual.pendingDelayedPerforms(), 2u);
    EXPECT_EQ(Clock::now(), Date(0)) << "held performs do not move the time";
    // The limit is the wall clock's present, not the manual clock's, so this pass over the run
    // loop does not linger.
    platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, Date::now());
    EXPECT_TRUE(ran.empty()) << "nothing runs before the test moves the clock on";

    ASSERT_TRUE(manual.runNextDelayedPerform());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return ran.size() == 1; }, 5));
    // Due dates count from the moment of the call: the time-out asked for at 0 falls due at 120,
    // not at 3 + 120.
    EXPECT_EQ(Clock::now(), Date(3));
    ASSERT_TRUE(manual.runNextDelayedPerform());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return ran.size() == 2; }, 5));
    EXPECT_EQ(ran, (std::vector<std::string> { "retry@3", "timeout@120" }));
    EXPECT_FALSE(manual.runNextDelayedPerform());
    // The cancelled perform still counts as seen, though it left the pending ones.
    EXPECT_EQ(manual.delayedPerforms(), 3);
}

} // namespace clock_test
