/*
 * Drives a repeating timer by moving its fire date: it is parked in the distant future during a
 * run, and taskDidFinish() brings it back to one interval ahead.
 */
#include "core/delegates/MPTimerScheduler.h"

#include "platform/foundation/RunLoop.h"

std::shared_ptr<MPTimerScheduler> MPTimerScheduler::timerScheduler()
{
    return std::make_shared<MPTimerScheduler>();
}

MPTimerScheduler::~MPTimerScheduler()
{
    if (m_pollingTimer)
        m_pollingTimer->invalidate();
}

void MPTimerScheduler::scheduleTask(std::shared_ptr<MPAsynchronousTask> task, double interval, std::string_view mode)
{
    // A stopped scheduler belongs to whichever thread schedules it next.
    if (!isStarted())
        m_threadAffinity.rebindToCurrentThread();
    m_threadAffinity.check();
    if (m_pollingTimer) // a second start replaces the first schedule
        m_pollingTimer->invalidate();
    m_scheduleInterval = interval;
    m_task = std::move(task);
    // The timer holds the scheduler until stop() invalidates it.
    auto self = shared_from_this();
    // The interval doubles as the timeout handed to each run.
    m_pollingTimer = platform::Timer::create(interval, true, [self](platform::Timer&) { self->performTask(); });
    m_pollingTimer->setFireDate(platform::Date::distantFuture());
    platform::RunLoop::current()->addTimer(m_pollingTimer, mode);
    performTask();
}

void MPTimerScheduler::performTask()
{
    m_threadAffinity.check();
    // Parking comes before the run because a task may call taskDidFinish() synchronously; parking
    // afterwards would overwrite the date it set.
    if (m_pollingTimer)
        m_pollingTimer->setFireDate(platform::Date::distantFuture());
    if (m_task)
        m_task->performTaskWithTimeout(m_scheduleInterval);
}

void MPTimerScheduler::taskDidFinish()
{
    m_threadAffinity.check();
    if (!isStarted())
        return;
    m_pollingTimer->setFireDate(platform::Date::now().addingTimeInterval(m_scheduleInterval));
}

void MPTimerScheduler::stop()
{
    m_threadAffinity.check();
    // The member is emptied before the task is cancelled, so a taskDidFinish() made from within
    // cancelCurrentTask() finds the scheduler stopped and returns.
    if (auto timer = std::move(m_pollingTimer)) {
        m_pollingTimer.reset();
        timer->invalidate();
    }
    if (m_task)
        m_task->cancelCurrentTask();
}
