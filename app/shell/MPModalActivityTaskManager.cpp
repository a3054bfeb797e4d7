/*
 * Keeps the ordered list of modal tasks, answers whether they may all be closed, and closes them
 * from the back.
 */
#include "app/shell/MPModalActivityTaskManager.h"

#include <algorithm>

std::shared_ptr<MPModalActivityTaskManager> MPModalActivityTaskManager::defaultManager()
{
    static const auto manager = std::make_shared<MPModalActivityTaskManager>();
    return manager;
}

void MPModalActivityTaskManager::addModalActivityTask(MPModalActivityTask* task)
{
    // A task added again keeps its old place and does not become the newest.
    if (task && std::find(m_tasks.begin(), m_tasks.end(), task) == m_tasks.end())
        m_tasks.push_back(task);
}

void MPModalActivityTaskManager::removeModalActivityTask(MPModalActivityTask* task)
{
    std::erase(m_tasks, task);
}

bool MPModalActivityTaskManager::activeTasksCanBeInterrupted() const
{
    for (auto* task : m_tasks) {
        if (task->implementsCanInterruptModalActivity()) {
            if (!task->canInterruptModalActivity())
                return false;
        } else if (task->hasModalActivity()) {
            return false;
        }
    }
    return true;
}

void MPModalActivityTaskManager::interruptActiveTasks()
{
    // Walk by index from the end; the list may shrink under us.
    for (std::size_t i = m_tasks.size(); i > 0; --i) {
        // With four tasks, if the newest removes itself and two others, one is left: 3 and 2 are
        // skipped and 1 is visited next.
        if (i > m_tasks.size())
            continue;
        auto* task = m_tasks[i - 1];
        if (task->implementsInterruptModalActivity() && task->hasModalActivity())
            task->interruptModalActivity();
    }
}
