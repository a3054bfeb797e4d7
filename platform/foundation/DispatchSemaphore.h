#pragma once
// A counting semaphore: wait() takes one unit, waiting while there is
// none; signal() adds one and wakes a waiter.
// Thread-safe.

#include <condition_variable>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"

namespace platform {

class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0) : m_value(value) { }
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    // False when `timeoutSeconds` passed without a unit.
    bool wait(double timeoutSeconds = kDispatchTimeForever);
    // True when a waiter was woken.
    bool signal();

private:
    std::mutex m_mutex;
    std::condition_variable m_available;
    long m_value;
    long m_waiters { 0 };
};

} // namespace platform
