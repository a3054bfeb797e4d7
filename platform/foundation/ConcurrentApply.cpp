#include "platform/foundation/ConcurrentApply.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/foundation/WorkerPool.h"

namespace platform {

namespace {

// Shared with the pool's threads, some of which may start only after the
// last chunk was taken: those touch nothing but the counters.
struct Chunks {
    std::size_t count;
    std::size_t chunk;
    const std::function<void(std::size_t, std::size_t)>* body;
    std::atomic<std::size_t> next { 0 }; // first index not yet taken
    std::atomic<std::size_t> done { 0 };

    void run()
    {
        for (;;) {
            const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count)
                return;
            const std::size_t end = std::min(count, begin + chunk);
            (*body)(begin, end);
            if (done.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == count)
                done.notify_all();
        }
    }
};

} // namespace

void concurrentApply(std::size_t count, std::size_t chunk, unsigned threads,
    const std::function<void(std::size_t begin, std::size_t end)>& body)
{
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(chunk, 1);
    if (threads <= 1 || count <= chunk) {
        body(0, count);
        return;
    }
    auto chunks = std::make_shared<Chunks>();
    chunks->count = count;
    chunks->chunk = chunk;
    chunks->body = &body;
    const std::size_t helpers = std::min<std::size_t>(threads - 1, (count - 1) / chunk);
    for (std::size_t helper = 0; helper < helpers; ++helper)
        WorkerPool::shared().submit([chunks] { chunks->run(); }, WorkerPool::kHigh);
    chunks->run();
    // Every chunk is taken; wait for those still running elsewhere.
    for (std::size_t done = chunks->done.load(std::memory_order_acquire); done != count;
         done = chunks->done.load(std::memory_order_acquire))
        chunks->done.wait(done, std::memory_order_acquire);
}

unsigned concurrentThreads(unsigned most)
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
}

} // namespace platform
