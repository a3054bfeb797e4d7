#include "platform/foundation/WorkerPool.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace platform {

namespace {

constexpr std::size_t kMaximumThreads = 256;
constexpr auto kIdleLifetime = std::chrono::seconds(10);

} // namespace

WorkerPool& WorkerPool::shared()
{
    // Never destroyed: idle workers may still wait on it while the process exits.
    static auto* pool = new WorkerPool();
    return *pool;
}

std::size_t WorkerPool::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

void WorkerPool::submit(std::function<void()> work, Priority priority)
{
    bool spawn = false;
    {
        std::lock_guard lock(m_mutex);
        m_queues[priority].push_back(std::move(work));
        ++m_queued;
        // Every queued item should have an idle worker to take it; start one
        // more when it has not.
        if (m_queued > m_idle && m_threads < kMaximumThreads) {
            ++m_threads;
            ++m_idle; // counts as idle until it takes its first item
            spawn = true;
        }
    }
    if (spawn)
        std::thread([this] { workerBody(); }).detach();
    else
        m_workArrived.notify_one();
}

bool WorkerPool::hasWork() const
{
    return m_queued > 0;
}

std::function<void()> WorkerPool::takeWork()
{
    for (auto& queue : m_queues) {
        if (queue.empty())
            continue;
        auto work = std::move(queue.front());
        queue.pop_front();
        --m_queued;
        return work;
    }
    return nullptr;
}

void WorkerPool::workerBody()
{
    pthread_setname_np(pthread_self(), "platform.worker");
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_workArrived.wait_for(lock, kIdleLifetime, [&] { return hasWork(); })) {
            --m_idle;
            --m_threads;
            return;
        }
        --m_idle;
        auto work = takeWork();
        lock.unlock();
        work();
        work = nullptr; // release captures outside the lock
        lock.lock();
        ++m_idle;
    }
}

} // namespace platform
