#pragma once
// A condition variable with its own lock: lock(), check the predicate,
// wait() while it does not hold, unlock(). The signalling side changes the
// state under the same lock, so a signal sent before the waiter waits is
// not lost as long as the waiter checks its predicate first.
//
// ConditionLock is a lock that carries an integer condition: a thread can
// wait to take it only when the condition has a given value, and sets a new
// value as it releases it.

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/foundation/Date.h"

namespace platform {

class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }
    bool try_lock() { return tryLock(); }

    // Must be called with the lock held; the lock is released while waiting
    // and held again on return. Waits may end spuriously: loop on the
    // predicate.
    void wait();
    // As wait(), but gives up at `limit`; false when the limit passed.
    bool waitUntilDate(Date limit);
    void signal() { m_condition.notify_one(); }
    void broadcast() { m_condition.notify_all(); }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::string m_name;
};

class ConditionLock {
public:
    explicit ConditionLock(long condition = 0) : m_condition(condition) { }
    ConditionLock(const ConditionLock&) = delete;
    ConditionLock& operator=(const ConditionLock&) = delete;

    long condition() const;

    void lock();
    void unlock();
    bool tryLock();
    bool try_lock() { return tryLock(); }
    // Takes the lock once the condition equals `condition`.
    void lockWhenCondition(long condition);
    // As lockWhenCondition, giving up at `limit`; false when not taken.
    bool lockWhenConditionBeforeDate(long condition, Date limit);
    bool tryLockWhenCondition(long condition);
    // Sets the condition and releases the lock, waking the waiters.
    void unlockWithCondition(long condition);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held { false };
    long m_condition;
};

} // namespace platform
