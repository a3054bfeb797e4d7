#pragma once
// The registry of work that may keep the application alive in the
// background. This first form keeps the list, makes itself each task's
// delegate and answers whether the active tasks may be interrupted by an
// incoming URL; the life-cycle forwarding (system task, badge, local
// notifications) grows here. Main thread only.

#include <memory>
#include <vector>

#include "core/system/MPBackgroundTask.h"

class MPBackgroundTaskManager : public MPBackgroundTaskManaging,
                                public MPBackgroundTaskDelegate,
                                public std::enable_shared_from_this<MPBackgroundTaskManager> {
public:
    // Made on first use when the device supports multitasking (always here).
    [[nodiscard]] static std::shared_ptr<MPBackgroundTaskManager> sharedManager();
    [[nodiscard]] static bool isMultitaskingSupported() { return true; }

    void addBackgroundTask(MPBackgroundTask* task) override;
    void removeBackgroundTask(MPBackgroundTask* task) override;
    void removeAllBackgroundTasks();
    [[nodiscard]] std::vector<MPBackgroundTask*> activeTasks() const;
    [[nodiscard]] int numberOfActiveTasks() const { return static_cast<int>(activeTasks().size()); }
    [[nodiscard]] bool activeTasksCanBeInterruptedByOpeningURL(const platform::URL& url) const;
    [[nodiscard]] const std::vector<MPBackgroundTask*>& backgroundTasks() const { return m_tasks; }

    void backgroundTaskDidFinish(MPBackgroundTask& task) override;
    void backgroundTaskStateChanged(MPBackgroundTask& task) override;

private:
    std::vector<MPBackgroundTask*> m_tasks;
};
