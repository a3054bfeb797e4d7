/*
 * Supplies the current time and delayed calls, and lets a test put a manual clock in place of the
 * real one. Clock looks up the installed manual state on each call and uses Date and the current
 * RunLoop when there is none. RunAtOnce moves the manual time on by the delay and posts the block
 * at once; Held keeps it until runNextDelayedPerform() posts it. The installed slot and each
 * manual state have their own mutex.
 */
#include "platform/foundation/Clock.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct testing::ManualClock::State {
    struct HeldPerform {
        Date due;
        // Breaks ties between blocks due at the same time, so they keep the order of their
        // requests.
        std::uint64_t order { 0 };
        const void* target { nullptr };
        // Weak, so a waiting block does not keep its run loop alive.
        std::weak_ptr<RunLoop> loop;
        std::function<void()> block;
    };

    mutable std::mutex mutex;
    Date now;
    Mode mode { Mode::RunAtOnce };
    int delayedPerforms { 0 };
    double totalDelay { 0 };
    std::uint64_t nextOrder { 0 };
    std::vector<HeldPerform> held;
};

namespace clock_detail {

std::mutex& installedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<testing::ManualClock::State>& installed()
{
    static std::shared_ptr<testing::ManualClock::State> state;
    return state;
}

// Returns a shared pointer, so the state survives the caller's use of it even if the ManualClock
// is destroyed meanwhile.
std::shared_ptr<testing::ManualClock::State> current()
{
    std::lock_guard lock(installedMutex());
    return installed();
}

} // namespace clock_detail

Date Clock::now()
{
    if (auto manual = clock_detail::current()) {
        std::lock_guard lock(manual->mutex);
        return manual->now;
    }
    return Date::now();
}

void Clock::performAfterDelay(double seconds, const void* target, std::function<void()> block)
{
    if (auto manual = clock_detail::current()) {
        {
            std::lock_guard lock(manual->mutex);
            if (manual->mode == testing::ManualClock::Mode::Held) {
                ++manual->delayedPerforms;
                // A negative delay counts as 0, so neither the total nor the due time goes
                // backwards.
                manual->totalDelay += seconds > 0 ? seconds : 0;
                manual->held.push_back({ manual->now.addingTimeInterval(seconds > 0 ? seconds : 0), manual->nextOrder++,
                    target, RunLoop::current(), std::move(block) });
                return;
            }
            manual->now = manual->now.addingTimeInterval(seconds > 0 ? seconds : 0);
            ++manual->delayedPerforms;
            manual->totalDelay += seconds > 0 ? seconds : 0;
        }
        // Posted after the lock is released, so the run loop is not entered with the state's mutex
        // held.
        RunLoop::current()->performAfterDelay(0, target, std::move(block));
        return;
    }
    RunLoop::current()->performAfterDelay(seconds, target, std::move(block));
}

void Clock::cancelPerforms(const void* target)
{
    if (auto manual = clock_detail::current()) {
        auto loop = RunLoop::current();
        std::vector<std::function<void()>> dropped; // destroyed outside the lock
        {
            std::lock_guard lock(manual->mutex);
            auto& held = manual->held;
            for (auto it = held.begin(); it != held.end();) {
                // Only blocks requested from the current run loop are dropped; the same target's
                // blocks on other loops stay.
                if (it->target == target && it->loop.lock() == loop) {
                    // Destroying a block may run destructors that call the clock again, which
                    // would lock this mutex a second time on the same thread.
                    dropped.push_back(std::move(it->block));
                    it = held.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Also needed with a manual clock: blocks already posted with zero delay wait in the run loop,
    // not in the held list.
    RunLoop::current()->cancelPerforms(target);
}

namespace testing {

ManualClock::ManualClock(Date start, Mode mode)
    : m_state(std::make_shared<State>())
{
    m_state->now = start;
    m_state->mode = mode;
    std::lock_guard lock(clock_detail::installedMutex());
    clock_detail::installed() = m_state;
}

ManualClock::~ManualClock()
{
    std::lock_guard lock(clock_detail::installedMutex());
    // A clock installed later has replaced the slot and must stay when this older one goes.
    if (clock_detail::installed() == m_state)
        clock_detail::installed().reset();
}

Date ManualClock::now() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->now;
}

void ManualClock::advance(double seconds)
{
    std::lock_guard lock(m_state->mutex);
    // Moves the time only; held blocks that become due still wait for runNextDelayedPerform().
    m_state->now = m_state->now.addingTimeInterval(seconds);
}

int ManualClock::delayedPerforms() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->delayedPerforms;
}

double ManualClock::totalDelay() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->totalDelay;
}

std::size_t ManualClock::pendingDelayedPerforms() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->held.size();
}

// Releases the whole group that shares the earliest due time. With blocks due at 2, 5 and 2, the
// first call posts both due at 2 in request order and the next call posts the one at 5.
bool ManualClock::runNextDelayedPerform()
{
    std::vector<State::HeldPerform> due;
    {
        std::lock_guard lock(m_state->mutex);
        auto& held = m_state->held;
        if (held.empty())
            return false;
        auto byDue = [](const State::HeldPerform& a, const State::HeldPerform& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        };
        std::stable_sort(held.begin(), held.end(), byDue);
        auto limit = held.front().due;
        // The time only moves forward: if advance() has already passed the due time, it stays.
        if (m_state->now < limit)
            m_state->now = limit;
        auto end = std::find_if(held.begin(), held.end(), [&](const State::HeldPerform& entry) { return limit < entry.due; });
        due.assign(std::make_move_iterator(held.begin()), std::make_move_iterator(end));
        // Must follow the move above, since it removes the emptied entries.
        held.erase(held.begin(), end);
    }
    // Posted as zero delays under their targets, so cancelPerforms still
    // reaches them until they run.
    for (auto& entry : due)
        if (auto loop = entry.loop.lock())
            loop->performAfterDelay(0, entry.target, std::move(entry.block));
    // True means that entries were taken from the list, even if their run loop was gone and
    // nothing was posted.
    return true;
}

} // namespace testing

} // namespace platform
