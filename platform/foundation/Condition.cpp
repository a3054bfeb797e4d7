#include "platform/foundation/Condition.h"

#include "platform/foundation/SteadyDeadline.h"

namespace platform {

// The caller holds m_mutex (taken through lock()); adopt it for the wait
// and hand it back still locked.
void Condition::wait()
{
    std::unique_lock held(m_mutex, std::adopt_lock);
    m_condition.wait(held);
    held.release();
}

bool Condition::waitUntilDate(Date limit)
{
    std::unique_lock held(m_mutex, std::adopt_lock);
    bool signalled = m_condition.wait_until(held, steadyDeadline(limit)) == std::cv_status::no_timeout;
    held.release();
    return signalled;
}

long ConditionLock::condition() const
{
    std::lock_guard guard(m_mutex);
    return m_condition;
}

void ConditionLock::lock()
{
    std::unique_lock guard(m_mutex);
    m_changed.wait(guard, [&] { return !m_held; });
    m_held = true;
}

// Waiters are woken under the lock: one may destroy the lock as soon as it
// can take it.
void ConditionLock::unlock()
{
    std::lock_guard guard(m_mutex);
    m_held = false;
    m_changed.notify_all();
}

bool ConditionLock::tryLock()
{
    std::lock_guard guard(m_mutex);
    if (m_held)
        return false;
    m_held = true;
    return true;
}

void ConditionLock::lockWhenCondition(long condition)
{
    std::unique_lock guard(m_mutex);
    m_changed.wait(guard, [&] { return !m_held && m_condition == condition; });
    m_held = true;
}

bool ConditionLock::lockWhenConditionBeforeDate(long condition, Date limit)
{
    std::unique_lock guard(m_mutex);
    if (!m_changed.wait_until(guard, steadyDeadline(limit), [&] { return !m_held && m_condition == condition; }))
        return false;
    m_held = true;
    return true;
}

bool ConditionLock::tryLockWhenCondition(long condition)
{
    std::lock_guard guard(m_mutex);
    if (m_held || m_condition != condition)
        return false;
    m_held = true;
    return true;
}

void ConditionLock::unlockWithCondition(long condition)
{
    std::lock_guard guard(m_mutex);
    m_condition = condition;
    m_held = false;
    m_changed.notify_all();
}

} // namespace platform
