/*
 * Checks ownership from the making thread, from other threads and after the owner has ended.
 * onOtherThread() joins its thread, so the owner is gone when it returns, while ParkedThread keeps
 * its thread alive until release(). Which helper a test picks therefore decides whether an object
 * still has a living owner. Expectations differ under NDEBUG, where the check accepts every
 * thread.
 */
#include "platform/foundation/ThreadAffinity.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/Thread.h"

using platform::ThreadAffinity;

namespace {

template <class F>
void onOtherThread(F&& body)
{
    std::thread thread(std::forward<F>(body));
    thread.join();
}

// A thread that runs a body and then stays alive until released, so that
// what it owns still has a living owner meanwhile.
class ParkedThread {
public:
    template <class F>
    explicit ParkedThread(F body)
        : m_thread([this, body = std::move(body)]() mutable {
            body();
            std::unique_lock lock(m_mutex);
            m_ranBody = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released; });
        })
    {
        // The constructor returns once the body has run, so a test can read what the body wrote
        // without racing it.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ranBody; });
    }
    ~ParkedThread() { release(); }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        // False after the first join, so a test may call release() and the destructor may call it
        // again.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ranBody { false };
    bool m_released { false };
    // Declared last: members are built in order, and the thread uses the mutex, condition and
    // flags as soon as it starts.
    std::thread m_thread;
};

} // namespace

TEST(ThreadAffinity, BelongsToTheMakingThreadUntilRebound)
{
    ThreadAffinity affinity;
    EXPECT_TRUE(affinity.isOnOwningThread());
    affinity.check();

    // Starts as true, so the debug expectation of false also proves that the lambda ran.
    bool seenElsewhere = true;
    onOtherThread([&] { seenElsewhere = affinity.isOnOwningThread(); });
#ifdef NDEBUG
    EXPECT_TRUE(seenElsewhere);
#else
    EXPECT_FALSE(seenElsewhere);
#endif

    // Handed over whole: the other thread owns it, this one no longer does.
    bool ownedAfterRebind = false;
    // Parked, not joined: an ended owner would make the later check on this thread true in debug
    // builds too.
    ParkedThread owner([&] {
        affinity.rebindToCurrentThread();
        ownedAfterRebind = affinity.isOnOwningThread();
    });
    EXPECT_TRUE(ownedAfterRebind);
#ifndef NDEBUG
    EXPECT_FALSE(affinity.isOnOwningThread());
#endif
}

TEST(ThreadAffinity, ACopyBelongsToTheThreadThatMadeIt)
{
    ThreadAffinity original;
    bool copyOwnedThere = false;
    onOtherThread([&] {
        ThreadAffinity copy(original);
        copyOwnedThere = copy.isOnOwningThread();
    });
    EXPECT_TRUE(copyOwnedThere);
    // Copying leaves the source's owner alone.
    EXPECT_TRUE(original.isOnOwningThread());
}

TEST(ThreadAffinity, AnObjectOfAnEndedThreadBelongsToNoThread)
{
    // Made on a thread that is still running: not ours.
    std::optional<ThreadAffinity> held;
    ParkedThread maker([&] { held.emplace(); });
#ifndef NDEBUG
    EXPECT_FALSE(held->isOnOwningThread());
#endif
    maker.release();
    EXPECT_TRUE(held->isOnOwningThread()) << "a joined thread has ended";

    // A platform thread ends when its block returns.
    std::optional<ThreadAffinity> fromBlock;
    auto thread = platform::Thread::detachNewThread([&] { fromBlock.emplace(); });
    thread->waitUntilFinished();
    EXPECT_TRUE(fromBlock->isOnOwningThread());
}

#ifndef NDEBUG
TEST(ThreadAffinityDeathTest, ACallFromAnotherThreadAbortsNamingTheCaller)
{
    // This style runs the death test in a freshly started process, which suits a statement that
    // creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ThreadAffinity affinity;
    EXPECT_DEATH(onOtherThread([&] { affinity.check(); }),
        "thread affinity violated: .*ThreadAffinity_test\\.cpp:[0-9]+: .*called on thread");
}
#endif
