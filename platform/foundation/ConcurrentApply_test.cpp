#include "platform/foundation/ConcurrentApply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every index runs exactly once, in chunks no larger than asked (with one
// thread, in one call), whatever the count, the chunk and the threads; with
// more than one thread, another thread takes part (each chunk of the large
// cases waits, up to a long time-out, until a second thread has come).
TEST(ConcurrentApply, EveryIndexRunsOnceInChunksOnSeveralThreads)
{
    struct Case {
        std::size_t count;
        std::size_t chunk;
        unsigned threads;
    };
    const Case cases[] = { { 0, 8, 4 }, { 1, 8, 4 }, { 7, 8, 4 }, { 8, 8, 4 }, { 9, 8, 4 }, { 1000, 64, 4 }, { 1000, 64, 1 },
        { 1000, 0, 2 }, { 333, 1000, 3 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.count << " in chunks of " << test.chunk << " on " << test.threads);
        std::vector<std::atomic<int>> runs(test.count);
        std::atomic<std::size_t> largest { 0 };
        std::mutex mutex;
        std::condition_variable arrived;
        std::set<std::thread::id> threads;
        const bool waitForAnother = test.count >= 1000 && test.threads > 1;
        platform::concurrentApply(test.count, test.chunk, test.threads, [&](std::size_t begin, std::size_t end) {
            ASSERT_LT(begin, end);
            ASSERT_LE(end, test.count);
            std::size_t size = end - begin;
            std::size_t seen = largest.load();
            while (size > seen && !largest.compare_exchange_weak(seen, size)) { }
            for (std::size_t index = begin; index < end; ++index)
                runs[index].fetch_add(1);
            std::unique_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
            arrived.notify_all();
            if (waitForAnother)
                arrived.wait_for(lock, std::chrono::seconds(30), [&] { return threads.size() > 1; });
        });
        for (std::size_t index = 0; index < test.count; ++index)
            EXPECT_EQ(runs[index].load(), 1) << index;
        EXPECT_LE(largest.load(), test.threads == 1 ? test.count : std::max<std::size_t>(test.chunk, 1));
        if (waitForAnother)
            EXPECT_GT(threads.size(), 1u);
        if (test.threads == 1)
            EXPECT_LE(threads.size(), 1u);
    }
}

} // namespace
