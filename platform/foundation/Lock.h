#pragma once
// Mutual-exclusion locks: Lock (not re-entrant) and RecursiveLock (the
// owning thread may take it again). Both satisfy the standard Lockable
// requirements, so std::lock_guard and std::unique_lock work with them.

#include <mutex>
#include <string>

#include "platform/foundation/Date.h"

namespace platform {

class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    bool try_lock() { return tryLock(); }
    // Waits for the lock until `limit`; false when it was not taken.
    bool lockBeforeDate(Date limit);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

private:
    std::timed_mutex m_mutex;
    std::string m_name;
};

class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    bool try_lock() { return tryLock(); }
    bool lockBeforeDate(Date limit);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

private:
    std::recursive_timed_mutex m_mutex;
    std::string m_name;
};

} // namespace platform
