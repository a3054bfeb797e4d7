#pragma once
// The registry of work that may keep the application alive in the
// background (print jobs, discovery, uploads, set-up stages). The
// application delegate forwards each state change here; the manager tells
// every registered task, holds one system background task while any task
// reports activity, shows the number of active tasks on the icon's badge,
// posts the tasks' alert texts as local notifications while in the
// background, and answers whether an incoming URL may interrupt the work.
//
// Lives on the main thread. One worker of the global queue waits on the
// condition while a system task is held; it changes nothing itself and
// hands the end of the system task back to the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/system/MPBackgroundTask.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Condition.h"

class MPBackgroundTaskManager : public MPBackgroundTaskManaging,
                                public MPBackgroundTaskDelegate,
                                public std::enable_shared_from_this<MPBackgroundTaskManager> {
public:
    // Made on first use when the device supports multitasking (always here).
    [[nodiscard]] static std::shared_ptr<MPBackgroundTaskManager> sharedManager();
    [[nodiscard]] static bool isMultitaskingSupported() { return true; }

    MPBackgroundTaskManager();
    ~MPBackgroundTaskManager() override;

    void addBackgroundTask(MPBackgroundTask* task) override;
    void removeBackgroundTask(MPBackgroundTask* task) override;
    void removeAllBackgroundTasks();
    [[nodiscard]] std::vector<MPBackgroundTask*> activeTasks() const;
    [[nodiscard]] int numberOfActiveTasks() const { return static_cast<int>(activeTasks().size()); }
    // Yes when every active task agrees (also when none is active).
    [[nodiscard]] bool activeTasksCanBeInterruptedByOpeningURL(const platform::URL& url) const;
    [[nodiscard]] const std::vector<MPBackgroundTask*>& backgroundTasks() const { return m_tasks; }
    // finishBackgroundActivity on each task that has activity now.
    void finishActiveTasks();
    void finishBackgroundActivity();

    // The application's state changes, forwarded by the application delegate.
    void applicationDidBecomeActive(platform::Application& application);
    void applicationDidEnterBackground(platform::Application& application);
    void applicationWillEnterForeground(platform::Application& application);
    void applicationWillTerminate(platform::Application& application);

    void backgroundTaskDidFinish(MPBackgroundTask& task) override;
    // Posts the task's alert text as a local notification while in the background.
    void backgroundTaskStateChanged(MPBackgroundTask& task) override;

    void showAlarmMessage(const std::string& text, const std::optional<std::string>& action);
    // The badge shows the count, when the user's notification settings allow badges.
    void setupLocalNotification(int count, platform::Application& application);

    [[nodiscard]] platform::BackgroundTaskIdentifier backgroundIdentifier() const;
    [[nodiscard]] bool isInBackground() const { return m_inBackground; }

private:
    // One held system task and the flag its waiting worker wakes on; shared
    // with the worker, which may outlive the manager's interest in it.
    struct SystemTask {
        platform::Condition condition;
        platform::BackgroundTaskIdentifier identifier { platform::kInvalidBackgroundTask };
        bool signalled { false };
    };

    [[nodiscard]] std::shared_ptr<platform::Application> application() const;
    void signalSystemTask();
    void endSystemTask();

    std::vector<MPBackgroundTask*> m_tasks;
    std::shared_ptr<SystemTask> m_systemTask;
    std::weak_ptr<platform::Application> m_application;
    bool m_inBackground { false };
};
