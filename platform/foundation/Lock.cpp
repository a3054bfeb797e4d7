/*
 * Both timed waits convert the Date limit with steadyDeadline and return whether try_lock_until
 * took the mutex in time.
 */
#include "platform/foundation/Lock.h"

#include "platform/foundation/SteadyDeadline.h"

namespace platform {

bool Lock::lockBeforeDate(Date limit)
{
    return m_mutex.try_lock_until(steadyDeadline(limit));
}

bool RecursiveLock::lockBeforeDate(Date limit)
{
    return m_mutex.try_lock_until(steadyDeadline(limit));
}

} // namespace platform
