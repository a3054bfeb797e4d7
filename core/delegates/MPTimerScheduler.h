#pragma once
// Runs one asynchronous task over and over on a run-loop timer: once at
// once, then again one interval after each run has finished, so runs never
// overlap and a slow run pushes the next one back. Lives on the thread that
// scheduled it (Debug builds check the entry points); a started scheduler
// keeps itself alive until stop().

#include <memory>
#include <string>
#include <string_view>

#include "core/delegates/MPAsynchronousTask.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Timer.h"

class MPTimerScheduler : public std::enable_shared_from_this<MPTimerScheduler> {
public:
    static std::shared_ptr<MPTimerScheduler> timerScheduler();
    ~MPTimerScheduler();

    // Starts the schedule in `mode` of the current run loop and runs the
    // task once before returning.
    void scheduleTask(std::shared_ptr<MPAsynchronousTask> task, double interval, std::string_view mode);
    // The timer's action: one run of the task.
    void performTask();
    // The current run has ended: the next starts one interval from now.
    void taskDidFinish();
    // Ends the schedule and cancels the task's current run.
    void stop();

    bool isStarted() const { return static_cast<bool>(m_pollingTimer); }
    const std::shared_ptr<MPAsynchronousTask>& task() const { return m_task; }
    double scheduleInterval() const { return m_scheduleInterval; }
    const std::shared_ptr<platform::Timer>& pollingTimer() const { return m_pollingTimer; }
    const std::string& runLoopMode() const { return m_runLoopMode; }
    void setRunLoopMode(std::string mode) { m_runLoopMode = std::move(mode); }

private:
    std::shared_ptr<MPAsynchronousTask> m_task;
    double m_scheduleInterval { 0 };
    std::shared_ptr<platform::Timer> m_pollingTimer;
    std::string m_runLoopMode;
    platform::ThreadAffinity m_threadAffinity;
};
