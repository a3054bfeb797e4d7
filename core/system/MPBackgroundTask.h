#pragma once
// Work that may keep the application alive in the background, as the
// application's background-task manager sees it, and that manager as the
// layers below the application shell reach it. The shell installs its
// manager with MPBackgroundTaskManaging::setSharedManager when it starts.
// Tasks and the manager live on the main thread; the shared manager may be
// set and read from any thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

class MPBackgroundTask;

class MPBackgroundTaskDelegate {
public:
    virtual ~MPBackgroundTaskDelegate() = default;
    virtual void backgroundTaskDidFinish(MPBackgroundTask& task) = 0;
    virtual void backgroundTaskStateChanged(MPBackgroundTask& task) = 0;
};

// Every operation is optional.
class MPBackgroundTask {
public:
    virtual ~MPBackgroundTask() = default;
    virtual void finishBackgroundActivity() { }
    virtual void backgroundTaskDidEnterBackground() { }
    virtual void backgroundTaskWillEnterForeground() { }
    virtual void backgroundTaskWillTerminate() { }
    virtual bool canBeInterruptedByOpeningURL(const platform::URL& url) { return true; }
    virtual std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const { return nullptr; }
    virtual void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) { }
    virtual bool hasBackgroundActivity() const { return false; }
    // The text of the state a task reports with backgroundTaskStateChanged
    // (its state's "alertMessage"), shown to the user while in the background.
    virtual std::optional<std::string> backgroundTaskAlertMessage() const { return std::nullopt; }
};

class MPBackgroundTaskManaging {
public:
    virtual ~MPBackgroundTaskManaging() = default;
    // Registers the task and becomes its delegate (the application shell's
    // manager does; a manager that only forgets tasks ignores it).
    virtual void addBackgroundTask(MPBackgroundTask* task) { }
    // Forgets the task (clearing its delegate) when it is registered.
    virtual void removeBackgroundTask(MPBackgroundTask* task) = 0;

    // The application's manager, or null before the shell installed one.
    static std::shared_ptr<MPBackgroundTaskManaging> sharedManager();
    static void setSharedManager(std::shared_ptr<MPBackgroundTaskManaging> manager);
};
