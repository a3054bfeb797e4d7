#pragma once
// The one list of things that are modal for the user, newest last, so that an
// incoming URL or file can close them, newest first, before it is handled.
// Members are held without ownership and remove themselves before they go.
// Main thread only.

#include <memory>
#include <vector>

#include "ui/shell/MPModalActivityTask.h"

class MPModalActivityTaskManager : public MPModalActivityTaskManaging {
public:
    // Made once, thread-safely, and kept for the life of the process.
    [[nodiscard]] static std::shared_ptr<MPModalActivityTaskManager> defaultManager();

    void addModalActivityTask(MPModalActivityTask* task) override;
    void removeModalActivityTask(MPModalActivityTask* task) override;
    // NO as soon as a task that implements canInterruptModalActivity answers
    // NO (modal now or not), or one without it has modal activity.
    [[nodiscard]] bool activeTasksCanBeInterrupted() const override;
    // From the newest to the oldest, re-reading the list at each step so a
    // task may remove itself while interrupted.
    void interruptActiveTasks() override;

    [[nodiscard]] const std::vector<MPModalActivityTask*>& tasks() const { return m_tasks; }
    void setTasks(std::vector<MPModalActivityTask*> tasks) { m_tasks = std::move(tasks); }

private:
    std::vector<MPModalActivityTask*> m_tasks;
};
