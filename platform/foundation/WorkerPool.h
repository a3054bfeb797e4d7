#pragma once
// The process's pool of worker threads behind the global dispatch queues,
// serial dispatch queues and operation queues. It grows when every worker
// is busy (work items may block on I/O, so queued work never waits for a
// busy worker while the cap is not reached) and lets workers go after they
// have been idle for a while. Internal to the foundation library.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class WorkerPool {
public:
    // Lower numbers are taken first.
    enum Priority { kHigh = 0, kDefault = 1, kLow = 2, kBackground = 3, kPriorityCount = 4 };

    static WorkerPool& shared();

    void submit(std::function<void()> work, Priority priority = kDefault);

    std::size_t threadCount() const;

private:
    WorkerPool() = default;
    void workerBody();
    bool hasWork() const; // m_mutex held
    std::function<void()> takeWork(); // m_mutex held, hasWork()

    mutable std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::deque<std::function<void()>> m_queues[kPriorityCount];
    std::size_t m_queued { 0 };
    std::size_t m_idle { 0 };
    std::size_t m_threads { 0 };
};

} // namespace platform
