/*
 * Counts entered work under one mutex; the leave that brings the count to zero wakes the waiters
 * and submits the blocks notify had stored.
 */
#include "platform/foundation/DispatchGroup.h"

#include "platform/foundation/SteadyDeadline.h"

namespace platform {

void DispatchGroup::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void DispatchGroup::leave()
{
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> due;
    {
        std::lock_guard lock(m_mutex);
        if (m_count == 0)
            return;
        if (--m_count > 0)
            return;
        due.swap(m_notifications);
        m_empty.notify_all(); // under the lock: a waiter may free the group once it is free
    }
    // Works on the local list alone, since the group may be gone by now. Being outside the lock, a
    // submission can use the group again without deadlock.
    for (auto& [queue, block] : due)
        queue->async(std::move(block));
}

bool DispatchGroup::wait(double timeoutSeconds)
{
    std::unique_lock lock(m_mutex);
    auto empty = [&] { return m_count == 0; };
    if (timeoutSeconds == kDispatchTimeForever) {
        m_empty.wait(lock, empty);
        return true;
    }
    // Returns the predicate's last value, so a timeout of 0 simply tells whether the group is
    // empty now.
    return m_empty.wait_until(lock, steadyDeadlineAfter(timeoutSeconds), empty);
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0) {
            m_notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

} // namespace platform
