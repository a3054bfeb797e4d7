/*
 * Exercises threads, their run loops and the locking classes with real threads and short real
 * delays. Results written on another thread are read after a join, waitUntilFinished(), a waiting
 * perform() or under the shared lock, which is what lets plain variables be captured by reference.
 * Lower bounds on elapsed time sit a few milliseconds under the delay asked for, and waits
 * expected to succeed get seconds.
 */
#include "platform/foundation/Thread.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Condition.h"
#include "platform/foundation/Lock.h"

using platform::Condition;
using platform::ConditionLock;
using platform::Date;
using platform::RunLoop;
using platform::Thread;

namespace {

Date in(double seconds)
{
    return Date::now().addingTimeInterval(seconds);
}

} // namespace

TEST(Thread, BackgroundThreadRegistersRunsInSlicesAndEndsWhenCancelled)
{
    // The shape of a browsing thread: the starter waits on a condition until
    // the thread has registered, hands it work through its run loop, then
    // cancels it and waits until it has ended.
    Condition condition;
    std::shared_ptr<Thread> registered;
    bool ended = false;
    int slices = 0;

    condition.lock();
    // Starting with the lock held does not deadlock: start() waits for the run loop only, and
    // body() publishes that before it calls the block. The block then stops at lock() until wait()
    // below gives the lock up.
    auto thread = Thread::detachNewThread([&] {
        auto self = Thread::current();
        condition.lock();
        registered = self;
        condition.signal();
        condition.unlock();
        while (!self->isCancelled()) {
            // Cancelling sets a flag and does not interrupt the loop, so short slices bound how
            // long the flag goes unread.
            RunLoop::current()->runUntilDate(in(0.02));
            ++slices;
        }
        condition.lock();
        ended = true;
        condition.signal();
        condition.unlock();
    }, "browser");
    while (!registered)
        condition.wait();
    condition.unlock();

    EXPECT_EQ(registered, thread);
    EXPECT_EQ(thread->name(), "browser");
    EXPECT_TRUE(thread->isExecuting());
    EXPECT_FALSE(thread->isMain());

    std::atomic<bool> ranOnThread { false };
    std::shared_ptr<Thread> seenFromBlock;
    // Passing true makes the caller wait, so both captured variables are written before the
    // expectations read them.
    ASSERT_TRUE(thread->perform([&] {
        seenFromBlock = Thread::current();
        ranOnThread = !Thread::isMainThread();
    }, true));
    EXPECT_TRUE(ranOnThread);
    EXPECT_EQ(seenFromBlock, thread);

    thread->cancel();
    condition.lock();
    while (!ended)
        condition.wait();
    condition.unlock();
    // The block sets ended before it returns, and body() sets Finished later still, so seeing
    // ended is not enough for isFinished().
    thread->waitUntilFinished();
    EXPECT_TRUE(thread->isFinished());
    // The performed block had to run inside a slice, so at least one was counted.
    EXPECT_GE(slices, 1);
    // The finished thread still has its run loop pointer; it is the isFinished() test in perform()
    // that refuses the block.
    EXPECT_FALSE(thread->perform([] { }));
}

TEST(Thread, CurrentMainAndThreadsMadeElsewhere)
{
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(Thread::current(), Thread::mainThread());
    EXPECT_TRUE(Thread::mainThread()->isMain());
    EXPECT_EQ(Thread::mainThread()->runLoop(), RunLoop::main());
    Thread::mainThread()->waitUntilFinished(); // returns at once

    std::shared_ptr<Thread> first;
    std::shared_ptr<Thread> second;
    std::thread([&] {
        first = Thread::current();
        // The first call stored the adopted object in the thread-local pointer, so this one
        // returns the same object.
        second = Thread::current();
        EXPECT_FALSE(Thread::isMainThread());
        EXPECT_EQ(first->runLoop(), RunLoop::current());
    }).join();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, Thread::mainThread());
    EXPECT_FALSE(first->isMain());
    first->waitUntilFinished(); // not ours to wait for: returns at once
}

TEST(Thread, CreatedThreadStartsOnceAndSleeps)
{
    std::atomic<int> runs { 0 };
    auto thread = Thread::create([&] {
        auto before = Date::now();
        Thread::sleepForTimeInterval(0.02);
        // Allows 5 ms of slack below the 20 ms asked for; a shorter sleep leaves runs at 0 and
        // fails the test below.
        if (Date::now().timeIntervalSince(before) >= 0.015)
            ++runs;
    });
    EXPECT_FALSE(thread->perform([] { })) << "no run loop before start";
    EXPECT_EQ(thread->runLoop(), nullptr);
    thread->start();
    // Returns early because m_started is already set, so runs stays at 1.
    thread->start();
    EXPECT_NE(thread->runLoop(), nullptr);
    thread->waitUntilFinished();
    EXPECT_EQ(runs, 1);
}

TEST(Locks, ExclusionTimeoutsAndRecursion)
{
    platform::Lock lock;
    lock.lock();
    // Tried from a second thread, since the lock is held by this one.
    std::thread([&] {
        EXPECT_FALSE(lock.tryLock());
        EXPECT_FALSE(lock.lockBeforeDate(in(0.02)));
    }).join();
    lock.unlock();
    std::thread([&] {
        EXPECT_TRUE(lock.lockBeforeDate(in(1)));
        lock.unlock();
    }).join();

    platform::RecursiveLock recursive;
    recursive.lock();
    EXPECT_TRUE(recursive.tryLock());
    std::thread([&] { EXPECT_FALSE(recursive.tryLock()); }).join();
    // lock() and tryLock() each took a level, so it takes two unlocks before the next thread's
    // guard can get in.
    recursive.unlock();
    recursive.unlock();
    std::thread([&] {
        std::lock_guard guard(recursive);
    }).join();

    // Many threads incrementing under the lock lose no update.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                std::lock_guard guard(lock);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    // Four threads adding 1000 each; a lost update would leave less.
    EXPECT_EQ(counter, 4000);
}

TEST(Condition, TimedWaitGivesUpAndSignalBeforeWaitIsNotLost)
{
    Condition condition;
    condition.lock();
    auto before = Date::now();
    // Nobody signals, so the wait lasts its full 0.03 seconds and reports false.
    EXPECT_FALSE(condition.waitUntilDate(in(0.03)));
    EXPECT_GE(Date::now().timeIntervalSince(before), 0.025);
    condition.unlock();

    // The signalling side sets the state under the lock before the waiter
    // has begun to wait; the waiter checks the state first.
    bool ready = false;
    std::thread signaller([&] {
        condition.lock();
        ready = true;
        condition.signal();
        condition.unlock();
    });
    // Joining first means the signal has come and gone before this thread locks. ready is then
    // true and the loop body is skipped, where an unconditional wait would run to its timeout.
    signaller.join();
    condition.lock();
    while (!ready)
        EXPECT_TRUE(condition.waitUntilDate(in(5)));
    condition.unlock();
    EXPECT_TRUE(ready);

    // broadcast wakes every waiter.
    int awake = 0;
    bool go = false;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            condition.lock();
            while (!go)
                condition.wait();
            // Incremented with the condition's lock held, so the three waiters cannot lose a
            // count.
            ++awake;
            condition.unlock();
        });
    // Gives the waiters time to block, so that broadcast has someone to wake. The result does not
    // depend on it: a late waiter finds go true and skips the wait.
    Thread::sleepForTimeInterval(0.02);
    condition.lock();
    go = true;
    condition.broadcast();
    condition.unlock();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(awake, 3);
}

TEST(ConditionLock, WaitsForTheConditionSetOnUnlock)
{
    enum { kStarting = 0, kReady = 1, kEnded = 2 };
    // The value goes 0, 1, 101, 2: the thread sets 1, this test sets 101, and the thread answers
    // with 2. Each side waits for a value that only the other sets, which fixes the order.
    ConditionLock state(kStarting);
    EXPECT_FALSE(state.tryLockWhenCondition(kReady));
    EXPECT_FALSE(state.lockWhenConditionBeforeDate(kReady, in(0.02)));

    auto thread = Thread::detachNewThread([&] {
        state.lock();
        state.unlockWithCondition(kReady);
        state.lockWhenCondition(kReady + 100); // the starter moves it on
        state.unlockWithCondition(kEnded);
    });
    state.lockWhenCondition(kReady);
    EXPECT_EQ(state.condition(), kReady);
    state.unlockWithCondition(kReady + 100);
    EXPECT_TRUE(state.lockWhenConditionBeforeDate(kEnded, in(5)));
    state.unlock();
    thread->waitUntilFinished();
}
