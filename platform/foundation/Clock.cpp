#include "platform/foundation/Clock.h"

#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct testing::ManualClock::State {
    mutable std::mutex mutex;
    Date now;
    int delayedPerforms { 0 };
    double totalDelay { 0 };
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
            manual->now = manual->now.addingTimeInterval(seconds > 0 ? seconds : 0);
            ++manual->delayedPerforms;
            manual->totalDelay += seconds > 0 ? seconds : 0;
        }
        RunLoop::current()->performAfterDelay(0, target, std::move(block));
        return;
    }
    RunLoop::current()->performAfterDelay(seconds, target, std::move(block));
}

void Clock::cancelPerforms(const void* target)
{
    RunLoop::current()->cancelPerforms(target);
}

namespace testing {

ManualClock::ManualClock(Date start)
    : m_state(std::make_shared<State>())
{
    m_state->now = start;
    std::lock_guard lock(clock_detail::installedMutex());
    clock_detail::installed() = m_state;
}

ManualClock::~ManualClock()
{
    std::lock_guard lock(clock_detail::installedMutex());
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

} // namespace testing

} // namespace platform
