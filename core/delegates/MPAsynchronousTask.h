#pragma once
// A task that MPTimerScheduler runs over and over. A run ends
// asynchronously; its owner tells the scheduler with taskDidFinish().
// Called on the thread of the scheduler that runs it.

class MPAsynchronousTask {
public:
    virtual ~MPAsynchronousTask() = default;
    // Starts one run, which should give up after `timeout` seconds.
    virtual void performTaskWithTimeout(double timeout) = 0;
    // Abandons the run in progress, if any.
    virtual void cancelCurrentTask() = 0;
};
