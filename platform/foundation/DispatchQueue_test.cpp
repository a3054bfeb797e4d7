/*
 * Exercises queues, groups and semaphores with real threads, using atomics, semaphores and group
 * waits to observe them. Tests that involve the main queue or a delay spin the main run loop until
 * their flags are set, since main-queue blocks submitted from elsewhere run just while that loop
 * turns. Waits that should succeed have timeouts of seconds, so a hang becomes a failure, while
 * waits that should time out last a few hundredths of a second at most.
 */
#include "platform/foundation/DispatchQueue.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

using platform::Date;
using platform::DispatchGroup;
using platform::DispatchQueue;
using platform::DispatchSemaphore;
using platform::RunLoop;

TEST(DispatchQueue, GlobalQueueRunsBlocksAtTheSameTime)
{
    // Each block waits until all have started: only concurrent execution
    // lets the group empty. Blocking blocks must not starve each other.
    constexpr int kBlocks = 12;
    auto group = DispatchGroup::create();
    DispatchSemaphore allStarted(0);
    std::atomic<int> started { 0 };
    std::atomic<int> onWorker { 0 };
    for (int i = 0; i < kBlocks; ++i)
        DispatchQueue::global()->async(group, [&] {
            // The atomic increment gives each block a different number, so exactly one sees 12,
            // and it signals 12 units, one for each waiting block.
            if (++started == kBlocks)
                for (int k = 0; k < kBlocks; ++k)
                    allStarted.signal();
            EXPECT_TRUE(allStarted.wait(5));
            if (!platform::Thread::isMainThread() && DispatchQueue::global()->isCurrent())
                ++onWorker;
        });
    ASSERT_TRUE(group->wait(10));
    EXPECT_EQ(onWorker, kBlocks);
}

TEST(DispatchQueue, SerialQueueRunsOneAtATimeInOrder)
{
    auto queue = DispatchQueue::createSerial("com.example.search");
    EXPECT_EQ(queue->label(), "com.example.search");
    EXPECT_TRUE(queue->isSerial());
    // Deliberately without a lock: the queue's one-at-a-time rule is what protects it.
    std::vector<int> order;
    std::atomic<int> inside { 0 };
    std::atomic<bool> overlapped { false };
    for (int i = 0; i < 200; ++i)
        queue->async([&, i] {
            // A second block entering before the first has left would raise the count to 2.
            if (++inside > 1)
                overlapped = true;
            order.push_back(i);
            --inside;
        });
    bool nestedRanInline = false;
    // Queued behind the 200 blocks, so its return means they have all run and `order` can be read
    // here.
    queue->sync([&] {
        EXPECT_TRUE(queue->isCurrent());
        queue->sync([&] { nestedRanInline = true; }); // would deadlock if queued
    });
    EXPECT_TRUE(nestedRanInline);
    ASSERT_EQ(order.size(), 200u) << "sync returns after the blocks queued before it";
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, MainQueueRunsOnTheMainRunLoop)
{
    bool ranOnMain = false;
    std::atomic<bool> syncRanOnMain { false };
    // The sync comes first and holds the worker until the main loop runs it, so once ranOnMain is
    // true, syncRanOnMain has been set too. Both blocks run on the main thread, which is also
    // where ranOnMain is read.
    DispatchQueue::global()->async([&] {
        DispatchQueue::main()->sync([&] { syncRanOnMain = platform::Thread::isMainThread(); });
        DispatchQueue::main()->async([&] { ranOnMain = platform::Thread::isMainThread(); });
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ranOnMain; }));
    EXPECT_TRUE(syncRanOnMain);
    EXPECT_TRUE(DispatchQueue::main()->isCurrent());

    bool inline_ = false;
    DispatchQueue::main()->sync([&] { inline_ = true; });
    EXPECT_TRUE(inline_) << "sync onto the main queue from the main thread runs at once";
}

TEST(DispatchQueue, AfterWaitsAtLeastTheDelay)
{
    auto start = Date::now();
    // -1 means not run yet, which the spin below tests for.
    double mainDelay = -1;
    std::atomic<double> serialDelay { -1 };
    std::atomic<bool> serialOnQueue { false };
    auto serial = DispatchQueue::createSerial("after");
    DispatchQueue::main()->after(0.05, [&] { mainDelay = Date::now().timeIntervalSince(start); });
    serial->after(0.05, [&] {
        // Stored before serialDelay, because the spin watches the delay alone and the test reads
        // this flag right after it.
        serialOnQueue = serial->isCurrent();
        serialDelay = Date::now().timeIntervalSince(start);
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return mainDelay >= 0 && serialDelay >= 0; }));
    // Allows 5 ms below the 50 ms asked for; lateness is limited by the spin alone.
    EXPECT_GE(mainDelay, 0.045);
    EXPECT_GE(serialDelay, 0.045);
    EXPECT_TRUE(serialOnQueue);
}

TEST(DispatchGroup, NotifiesWhenEmptyAndWaitsWithTimeout)
{
    auto group = DispatchGroup::create();
    EXPECT_TRUE(group->wait(0)) << "an empty group does not wait";
    group->enter();
    EXPECT_FALSE(group->wait(0.02));

    std::atomic<int> notified { 0 };
    DispatchSemaphore done(0);
    group->notify(DispatchQueue::global(), [&] {
        ++notified;
        done.signal();
    });
    // The group still has one entry, so the block must be held back until the leave below.
    EXPECT_EQ(notified, 0);
    DispatchQueue::global()->async([group] { group->leave(); });
    ASSERT_TRUE(done.wait(5));
    EXPECT_TRUE(group->wait(5));
    EXPECT_EQ(notified, 1);

    // The count stays at 0 instead of falling to -1, so the following enter brings it to 1 and the
    // wait times out.
    group->leave(); // unmatched: ignored
    group->enter();
    EXPECT_FALSE(group->wait(0.01)) << "an unmatched leave must not cancel a later enter";
    group->leave();
    EXPECT_TRUE(group->wait(0));
}

TEST(DispatchSemaphore, CountsUnitsAndTimesOut)
{
    DispatchSemaphore semaphore(2);
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0.02));
    // False tells that no waiter was woken, yet the unit is kept, and the next wait takes it at
    // once.
    EXPECT_FALSE(semaphore.signal()) << "nobody waits";
    EXPECT_TRUE(semaphore.wait(0));

    std::atomic<bool> woke { false };
    std::thread waiter([&] { woke = semaphore.wait(5); });
    // Gives the waiter time to block first. Should it start late, the stored unit still lets its
    // wait succeed, so the result doesn't hang on timing.
    platform::Thread::sleepForTimeInterval(0.02);
    semaphore.signal();
    waiter.join();
    EXPECT_TRUE(woke);
}
