#include "platform/foundation/ThreadAffinity.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using platform::ThreadAffinity;

namespace {

template <class F>
void onOtherThread(F&& body)
{
    std::thread thread(std::forward<F>(body));
    thread.join();
}

} // namespace

TEST(ThreadAffinity, BelongsToTheMakingThreadUntilRebound)
{
    ThreadAffinity affinity;
    EXPECT_TRUE(affinity.isOnOwningThread());
    affinity.check();

    bool seenElsewhere = true;
    onOtherThread([&] { seenElsewhere = affinity.isOnOwningThread(); });
#ifdef NDEBUG
    EXPECT_TRUE(seenElsewhere);
#else
    EXPECT_FALSE(seenElsewhere);
#endif

    // Handed over whole: the other thread owns it, this one no longer does.
    bool ownedAfterRebind = false;
    onOtherThread([&] {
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
    EXPECT_TRUE(original.isOnOwningThread());
}

#ifndef NDEBUG
TEST(ThreadAffinityDeathTest, ACallFromAnotherThreadAbortsNamingTheCaller)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ThreadAffinity affinity;
    EXPECT_DEATH(onOtherThread([&] { affinity.check(); }),
        "thread affinity violated: .*ThreadAffinity_test\\.cpp:[0-9]+: .*called on thread");
}
#endif
