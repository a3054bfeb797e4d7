/*
 * Runs the scheduler on the real run loop of the test thread with a task that records its start
 * times, timeouts and cancellations. Since real time is involved, the checks set lower bounds on
 * the gaps between runs, less 0.01 s of tolerance, and a slow machine does not fail them.
 */
#include "core/delegates/MPTimerScheduler.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace {

// A run ends only if onRun arranges a taskDidFinish() call; with no hook set it stays open.
struct RecordingTask : MPAsynchronousTask {
    void performTaskWithTimeout(double timeout) override
    {
        starts.push_back(platform::Date::now());
        timeouts.push_back(timeout);
        if (onRun)
            onRun();
    }
    void cancelCurrentTask() override { ++cancels; }
    std::vector<platform::Date> starts;
    std::vector<double> timeouts;
    int cancels { 0 };
    std::function<void()> onRun;
};

void runFor(double seconds)
{
    platform::RunLoop::current()->runInMode(platform::kDefaultRunLoopMode, seconds);
}

} // namespace

TEST(MPTimerScheduler, RunsAtOnceThenOneIntervalAfterEachRunEnds)
{
    auto task = std::make_shared<RecordingTask>();
    auto scheduler = MPTimerScheduler::timerScheduler();
    const double interval = 0.15, runTime = 0.1;
    // Ends each run 0.1 s after it began. The task pointer is the key under which the pending call
    // is cancelled below.
    task->onRun = [&] { platform::RunLoop::current()->performAfterDelay(runTime, task.get(), [&] { scheduler->taskDidFinish(); }); };
    scheduler->scheduleTask(task, interval, platform::kRunLoopCommonModes);
    ASSERT_EQ(task->starts.size(), 1u); // inside scheduleTask
    EXPECT_TRUE(scheduler->isStarted());
    // Three runs take two intervals and two run times; a busy machine only
    // makes them later.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return task->starts.size() >= 3; }, 30));
    scheduler->stop();
    // A finish may still be queued, and its block refers to this test's locals, so it must not
    // outlive them.
    platform::RunLoop::current()->cancelPerforms(task.get());
    ASSERT_GE(task->starts.size(), 3u);
    // Successive starts must lie at least 0.15 + 0.1 - 0.01 = 0.24 s apart.
    for (std::size_t i = 1; i < task->starts.size(); ++i)
        EXPECT_GE(task->starts[i].timeIntervalSince(task->starts[i - 1]), interval + runTime - 0.01);
    EXPECT_EQ(task->timeouts.front(), interval);
}

TEST(MPTimerScheduler, SynchronousFinishWaitsAnInterval)
{
    auto task = std::make_shared<RecordingTask>();
    auto scheduler = MPTimerScheduler::timerScheduler();
    // The finish arrives while scheduleTask() is still starting the first run.
    task->onRun = [&] { scheduler->taskDidFinish(); };
    scheduler->scheduleTask(task, 0.5, platform::kDefaultRunLoopMode);
    runFor(0.2);
    // A late run loop may reach the next run, but never before the interval.
    for (std::size_t i = 1; i < task->starts.size(); ++i)
        EXPECT_GE(task->starts[i].timeIntervalSince(task->starts[0]), 0.5 - 0.01);
    scheduler->stop();
}

TEST(MPTimerScheduler, StopCancelsAndNothingRestartsAfterIt)
{
    auto task = std::make_shared<RecordingTask>();
    auto scheduler = MPTimerScheduler::timerScheduler();
    scheduler->scheduleTask(task, 0.05, platform::kDefaultRunLoopMode);
    scheduler->stop();
    EXPECT_FALSE(scheduler->isStarted());
    EXPECT_EQ(task->cancels, 1);
    // A finish that comes after stop() must be ignored. The 0.2 s wait spans four intervals,
    // enough for a wrongly revived timer to show a second start.
    scheduler->taskDidFinish();
    runFor(0.2);
    EXPECT_EQ(task->starts.size(), 1u);
    scheduler->stop(); // cancels even with no run in progress
    EXPECT_EQ(task->cancels, 2);
    EXPECT_EQ(scheduler->task(), task);
}
