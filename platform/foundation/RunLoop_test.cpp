#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"

#include "platform/foundation/Timer.h"

using platform::RunLoop;
using platform::Timer;

namespace {

// Runs the current loop until `done` or a generous limit.
} // namespace

TEST(RunLoop, OnePerThreadAndMainIsTheLoadingThread)
{
    EXPECT_TRUE(RunLoop::isMainThread());
    EXPECT_EQ(RunLoop::current(), RunLoop::main());
    std::shared_ptr<RunLoop> other;
    std::thread([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        other = RunLoop::current();
        EXPECT_EQ(other, RunLoop::current());
        EXPECT_TRUE(other->isCurrent());
    }).join();
    EXPECT_NE(other, RunLoop::main());
    EXPECT_FALSE(other->isCurrent());
}

TEST(RunLoop, BlocksFromAnotherThreadRunInOrderOnTheOwningThread)
{
    auto main = RunLoop::current();
    std::vector<int> seen;
    std::vector<bool> onMain;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            main->perform([&, i] {
                seen.push_back(i);
                onMain.push_back(RunLoop::isMainThread());
            });
    });
    worker.join();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return seen.size() == 100; }));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i], i);
        EXPECT_TRUE(onMain[i]);
    }
}

TEST(RunLoop, ResultGoesBackToTheAskingThread)
{
    // The pattern every asynchronous service follows: capture the caller's
    // loop, work elsewhere, perform the completion on the caller's loop.
    std::shared_ptr<RunLoop> workerLoop;
    std::atomic<bool> ready { false };
    std::thread worker([&] {
        workerLoop = RunLoop::current();
        ready = true;
        workerLoop->run();
    });
    while (!ready)
        std::this_thread::yield();

    auto asking = RunLoop::current();
    bool completedOnMain = false;
    bool done = false;
    workerLoop->perform([&, asking] {
        int answer = 6 * 7;
        asking->perform([&, answer] {
            completedOnMain = RunLoop::isMainThread() && answer == 42;
            done = true;
        });
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }));
    EXPECT_TRUE(completedOnMain);

    int value = 0;
    workerLoop->performAndWait([&] { value = 5; });
    EXPECT_EQ(value, 5);
    workerLoop->stop();
    worker.join();
}

TEST(RunLoop, TimersFireRepeatAndInvalidate)
{
    int oneShot = 0;
    int repeating = 0;
    auto once = Timer::scheduled(0.01, false, [&](Timer&) { ++oneShot; });
    auto every = Timer::scheduled(0.01, true, [&](Timer& t) {
        if (++repeating == 3)
            t.invalidate();
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return repeating == 3 && oneShot == 1; }));
    RunLoop::current()->runUntilDate(platform::Date::now().addingTimeInterval(0.05));
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeating, 3);
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(every->isValid());

    int never = 0;
    auto cancelled = Timer::scheduled(0.01, false, [&](Timer&) { ++never; });
    cancelled->invalidate();
    RunLoop::current()->runUntilDate(platform::Date::now().addingTimeInterval(0.05));
    EXPECT_EQ(never, 0);
}

TEST(RunLoop, ScheduledTimerLivesWithoutTheCallersReference)
{
    int fired = 0;
    Timer::scheduled(0.01, false, [&](Timer&) { ++fired; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return fired == 1; }));
}

TEST(RunLoop, DelayedPerformsCanBeCancelledByTarget)
{
    auto loop = RunLoop::current();
    int a = 0;
    int b = 0;
    int targetA;
    int targetB;
    loop->performAfterDelay(0.02, &targetA, [&] { ++a; });
    loop->performAfterDelay(0.02, &targetA, [&] { ++a; });
    loop->performAfterDelay(0.02, &targetB, [&] { ++b; });
    loop->cancelPerforms(&targetA);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return b == 1; }));
    loop->runUntilDate(platform::Date::now().addingTimeInterval(0.05));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(RunLoop, ModesSeparateSourcesAndCommonModesServeAll)
{
    auto loop = RunLoop::current();
    const std::string tracking = "UITrackingRunLoopMode";
    std::vector<std::string> ran;
    loop->perform([&] { ran.push_back("private:" + loop->currentMode()); }, tracking);
    loop->perform([&] { ran.push_back("default:" + loop->currentMode()); }, platform::kDefaultRunLoopMode);
    loop->runInMode(platform::kDefaultRunLoopMode, 0.05);
    ASSERT_EQ(ran, std::vector<std::string>({ "default:kCFRunLoopDefaultMode" }));

    loop->runInMode(tracking, 0.05);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1], "private:" + tracking);

    loop->addCommonMode(tracking);
    int common = 0;
    loop->perform([&] { ++common; }); // common modes by default
    EXPECT_EQ(loop->runInMode(tracking, 1, true), RunLoop::RunResult::HandledSource);
    EXPECT_EQ(common, 1);
    loop->runInMode(platform::kDefaultRunLoopMode, 0.02);
    EXPECT_EQ(common, 1) << "a common-modes block runs once";
}

TEST(RunLoop, StopFromAnotherThreadEndsTheInnermostRun)
{
    auto loop = RunLoop::current();
    // A stop before the run begins is ignored, so the other thread starts
    // from inside the run.
    std::thread stopper;
    loop->perform([&] { stopper = std::thread([&] { loop->stop(); }); });
    auto result = loop->runInMode(platform::kDefaultRunLoopMode, 60);
    stopper.join();
    EXPECT_EQ(result, RunLoop::RunResult::Stopped);
    EXPECT_EQ(loop->runInMode(platform::kDefaultRunLoopMode, 0.01), RunLoop::RunResult::TimedOut);
}

TEST(RunLoop, NestedRunsStillServeBlocks)
{
    auto loop = RunLoop::current();
    bool inner = false;
    bool outer = false;
    loop->perform([&] {
        loop->perform([&] { inner = true; });
        platform::testing::spinUntil([&] { return inner; }, 30);
        outer = true;
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outer; }));
    EXPECT_TRUE(inner);
}

TEST(RunLoop, FileDescriptorSourcesReportReadiness)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto loop = RunLoop::current();
    std::string received;
    bool closed = false;
    std::shared_ptr<platform::FileDescriptorSource> source;
    source = loop->addFileDescriptor(fds[0], platform::kIORead, [&](unsigned events) {
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, n);
        if (n == 0 || (events & platform::kIOError)) {
            closed = true;
            source->invalidate();
        }
    });
    ASSERT_EQ(write(fds[1], "hello", 5), 5);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return received == "hello"; }));
    close(fds[1]);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return closed; }));
    EXPECT_FALSE(source->isValid());
    close(fds[0]);
}

// Runs the loop until a block posted now has run: every descriptor ready
// in that pass has been handled too.
void runOnePassWithABlock(const std::shared_ptr<RunLoop>& loop)
{
    bool ran = false;
    loop->perform([&] { ran = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ran; }));
}

TEST(RunLoop, DescriptorInterestChangesOnTheLoopAndFromAnotherThread)
{
    // Data waits in the pipe throughout: only the watched events decide
    // whether the handler runs.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    auto loop = RunLoop::current();
    std::atomic<int> calls = 0;
    std::shared_ptr<platform::FileDescriptorSource> source;
    source = loop->addFileDescriptor(fds[0], platform::kIORead, [&](unsigned events) {
        EXPECT_TRUE(events & platform::kIORead);
        ++calls;
        source->setEvents(0); // from its own handler: no more calls
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return calls == 1; }));
    runOnePassWithABlock(loop);
    runOnePassWithABlock(loop);
    EXPECT_EQ(calls, 1);

    // Asked again from another thread, while this loop runs or waits in
    // its poll: either way the change must reach it.
    std::atomic<bool> go { false };
    std::thread other([&] {
        while (!go)
            std::this_thread::yield();
        source->setEvents(platform::kIORead);
    });
    go = true;
    bool called = platform::testing::spinUntil([&] { return calls == 2; });
    other.join();
    EXPECT_TRUE(called);
    source->invalidate();
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoop, ReadinessSeenBeforeAnInterestChangeIsDropped)
{
    // A source watching nothing on a descriptor that gets closed: the next
    // poll finds the number invalid. In that same pass, before the source's
    // turn, the number comes to name a fresh empty pipe and the source is
    // asked to watch it. What the poll saw was about the old descriptor and
    // must not be reported as news about the new one.
    int old[2];
    ASSERT_EQ(pipe(old), 0);
    const int number = old[0];
    auto loop = RunLoop::current();
    std::vector<unsigned> reported;
    auto source = loop->addFileDescriptor(number, 0, [&](unsigned events) { reported.push_back(events); });
    close(old[0]);
    close(old[1]);
    int fresh[2] = { -1, -1 };
    loop->perform([&] {
        ASSERT_EQ(pipe(fresh), 0);
        ASSERT_EQ(dup2(fresh[0], number), number);
        source->setEvents(platform::kIORead);
        ASSERT_EQ(write(fresh[1], "x", 1), 1);
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported.front(), unsigned(platform::kIORead)) << "the old descriptor's invalidity was reported";
    source->invalidate();
    close(number);
    close(fresh[0]);
    close(fresh[1]);
}

TEST(RunLoop, BurstsFromManyThreadsAllArrive)
{
    // Posters that find a wake-up already pending skip their own; none of
    // their blocks may be left waiting.
    auto loop = RunLoop::current();
    std::atomic<int> ran { 0 };
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < kBlocks; ++i)
                loop->perform([&] { ++ran; });
        });
    bool all = platform::testing::spinUntil([&] { return ran == kThreads * kBlocks; });
    for (auto& poster : posters)
        poster.join();
    EXPECT_TRUE(all);
}

TEST(RunLoop, LoopOfAFinishedThreadAcceptsBlocksHarmlessly)
{
    std::shared_ptr<RunLoop> gone;
    std::thread([&] { gone = RunLoop::current(); }).join();
    auto sentinel = std::make_shared<int>(1);
    gone->perform([sentinel] { });
    gone->performAfterDelay(0.01, nullptr, [sentinel] { });
    gone.reset(); // queued blocks are released with the loop
    EXPECT_EQ(sentinel.use_count(), 1);
}

TEST(RunLoop, TimeLimitHoldsWhileBlocksKeepArriving)
{
    // A block that queues itself again keeps the loop busy at every pass;
    // the run must still end at its limit.
    auto loop = RunLoop::current();
    auto start = platform::Date::now();
    std::function<void()> again;
    int passes = 0;
    again = [&] {
        ++passes;
        if (platform::Date::now().timeIntervalSince(start) < 0.6)
            loop->perform(again);
    };
    loop->perform(again);
    EXPECT_EQ(loop->runInMode(platform::kDefaultRunLoopMode, 0.05), RunLoop::RunResult::TimedOut);
    EXPECT_LT(platform::Date::now().timeIntervalSince(start), 0.5);
    EXPECT_GT(passes, 1);
    // Let the chain run out so it does not reach later tests.
    while (platform::Date::now().timeIntervalSince(start) < 0.7)
        loop->runInMode(platform::kDefaultRunLoopMode, 0.1);
}

TEST(RunLoop, PendingWorkIsListedWithWhereItWasPosted)
{
    using testing::ContainsRegex;
    using testing::HasSubstr;
    using testing::Not;
    std::shared_ptr<RunLoop> loop;
    std::thread([&] { loop = RunLoop::current(); }).join(); // a loop nobody runs
    const std::string file = __FILE__;
    int target = 0;

    const int blockLine = __LINE__ + 1;
    loop->perform([] { }, "steward.test.pending");
    const int delayedLine = __LINE__ + 1;
    loop->performAfterDelay(100, &target, [] { });
    const int timerLine = __LINE__ + 1;
    auto timer = Timer::create(60, true, [](Timer&) { });
    loop->addTimer(timer, platform::kDefaultRunLoopMode);

    std::string dump = loop->debugDescription();
    EXPECT_THAT(dump, HasSubstr("blocks: 1\n"));
    EXPECT_THAT(dump, HasSubstr("mode steward.test.pending, posted from " + file + ":" + std::to_string(blockLine) + "\n"));
    EXPECT_THAT(dump, HasSubstr("delayed performs: 1\n"));
    EXPECT_THAT(dump, ContainsRegex("fires in (99|100)\\.[0-9]+ s, mode kCFRunLoopDefaultMode, .*posted from .*RunLoop_test\\.cpp:"
                          + std::to_string(delayedLine) + "\n"));
    EXPECT_THAT(dump, HasSubstr("timers: 1\n"));
    EXPECT_THAT(dump, ContainsRegex("fires in (59|60)\\.[0-9]+ s, every 60.* s, mode kCFRunLoopDefaultMode, created at .*RunLoop_test\\.cpp:"
                          + std::to_string(timerLine) + "\n"));

    // Cancelled and invalidated work is no longer pending.
    loop->cancelPerforms(&target);
    timer->invalidate();
    dump = loop->debugDescription();
    EXPECT_THAT(dump, HasSubstr("delayed performs: 0\n"));
    EXPECT_THAT(dump, HasSubstr("timers: 0\n"));
    EXPECT_THAT(dump, Not(HasSubstr(":" + std::to_string(delayedLine) + "\n")));
    EXPECT_THAT(dump, Not(HasSubstr(":" + std::to_string(timerLine) + "\n")));
    EXPECT_THAT(dump, HasSubstr("blocks: 1\n"));
}

// The test seam behind HandOffHold: a block posted from another thread
// holds its poster right after it is queued (the block can run meanwhile);
// a block a loop posts to itself never does, nor does one posted from a
// file the hold does not name.
TEST(RunLoop, TheCrossThreadPostHookHoldsThePosterAfterItsBlockIsQueued)
{
    {
        platform::testing::HandOffHold other("SomewhereElse.cpp");
        std::atomic<bool> passed { false };
        std::thread([&] {
            RunLoop::main()->perform([] { });
            passed = true;
        }).join();
        EXPECT_TRUE(passed);
        EXPECT_FALSE(other.isHeld());
    }
    platform::testing::HandOffHold hold("RunLoop_test.cpp");
    bool ranHere = false;
    RunLoop::current()->perform([&] { ranHere = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ranHere; }));
    EXPECT_FALSE(hold.isHeld());

    std::atomic<bool> ran { false };
    std::atomic<bool> passed { false };
    std::thread poster([&] {
        RunLoop::main()->perform([&] { ran = true; });
        passed = true;
    });
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ran.load(); }));
    EXPECT_FALSE(passed);
    hold.release();
    poster.join();
    EXPECT_TRUE(passed);
}
