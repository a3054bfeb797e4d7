#include "platform/foundation/DispatchSemaphore.h"

#include "platform/foundation/SteadyDeadline.h"

namespace platform {

bool DispatchSemaphore::wait(double timeoutSeconds)
{
    std::unique_lock lock(m_mutex);
    ++m_waiters;
    auto available = [&] { return m_value > 0; };
    bool got = true;
    if (timeoutSeconds == kDispatchTimeForever)
        m_available.wait(lock, available);
    else
        got = m_available.wait_until(lock, steadyDeadlineAfter(timeoutSeconds), available);
    --m_waiters;
    if (got)
        --m_value;
    return got;
}

bool DispatchSemaphore::signal()
{
    // Notified under the lock: a woken waiter may destroy the semaphore as
    // soon as the lock is free.
    std::lock_guard lock(m_mutex);
    ++m_value;
    m_available.notify_one();
    return m_waiters > 0;
}

} // namespace platform
