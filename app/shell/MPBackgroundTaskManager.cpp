#include "app/shell/MPBackgroundTaskManager.h"

#include <algorithm>

std::shared_ptr<MPBackgroundTaskManager> MPBackgroundTaskManager::sharedManager()
{
    static const auto manager = std::make_shared<MPBackgroundTaskManager>();
    return manager;
}

void MPBackgroundTaskManager::addBackgroundTask(MPBackgroundTask* task)
{
    if (!task || std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end())
        return;
    task->setBackgroundTaskDelegate(shared_from_this());
    m_tasks.push_back(task);
}

void MPBackgroundTaskManager::removeBackgroundTask(MPBackgroundTask* task)
{
    auto found = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (found == m_tasks.end())
        return;
    task->setBackgroundTaskDelegate(nullptr);
    m_tasks.erase(found);
}

void MPBackgroundTaskManager::removeAllBackgroundTasks()
{
    for (auto* task : m_tasks)
        task->setBackgroundTaskDelegate(nullptr);
    m_tasks.clear();
}

std::vector<MPBackgroundTask*> MPBackgroundTaskManager::activeTasks() const
{
    std::vector<MPBackgroundTask*> active;
    std::copy_if(m_tasks.begin(), m_tasks.end(), std::back_inserter(active),
        [](MPBackgroundTask* task) { return task->hasBackgroundActivity(); });
    return active;
}

bool MPBackgroundTaskManager::activeTasksCanBeInterruptedByOpeningURL(const platform::URL& url) const
{
    for (auto* task : activeTasks()) {
        if (!task->canBeInterruptedByOpeningURL(url))
            return false;
    }
    return true;
}

void MPBackgroundTaskManager::backgroundTaskDidFinish(MPBackgroundTask&) { }
void MPBackgroundTaskManager::backgroundTaskStateChanged(MPBackgroundTask&) { }
