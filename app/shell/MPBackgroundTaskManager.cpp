/*
 * Keeps the application running in the background while registered tasks are active, and shows
 * their number on the icon badge. Entering the background tells each task, counts the active ones
 * and, if there are some, begins one system task with a worker waiting on its condition. The last
 * task to finish signals that condition, and the worker returns to the main queue to end the
 * system task; expiry and reactivation end it directly. Tasks are held as raw pointers, so each
 * must be removed before it is destroyed.
 */
#include "app/shell/MPBackgroundTaskManager.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"

// Null where multitasking is not supported, so callers must check the result.
std::shared_ptr<MPBackgroundTaskManager> MPBackgroundTaskManager::sharedManager()
{
    if (!isMultitaskingSupported())
        return nullptr;
    static const auto manager = std::make_shared<MPBackgroundTaskManager>();
    return manager;
}

MPBackgroundTaskManager::MPBackgroundTaskManager() = default;

MPBackgroundTaskManager::~MPBackgroundTaskManager()
{
    // A waiting worker must not wait for ever.
    signalSystemTask();
}

void MPBackgroundTaskManager::addBackgroundTask(MPBackgroundTask* task)
{
    // A task listed twice would be counted twice on the badge.
    if (!task || std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end())
        return;
    // Requires the manager to be owned by a shared_ptr; otherwise shared_from_this() throws.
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

// One objecting task is enough to refuse; with no active task the answer is true.
bool MPBackgroundTaskManager::activeTasksCanBeInterruptedByOpeningURL(const platform::URL& url) const
{
    for (auto* task : activeTasks()) {
        if (!task->canBeInterruptedByOpeningURL(url))
            return false;
    }
    return true;
}

void MPBackgroundTaskManager::finishActiveTasks()
{
    for (auto* task : activeTasks())
        task->finishBackgroundActivity();
}

void MPBackgroundTaskManager::finishBackgroundActivity()
{
    // A task may leave the list while it finishes: walk a copy, skipping
    // those that left.
    const auto tasks = m_tasks;
    for (auto* task : tasks) {
        if (std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end() && task->hasBackgroundActivity())
            task->finishBackgroundActivity();
    }
}

// Falls back to the shared application until an application event has supplied one, or when that
// one has gone.
std::shared_ptr<platform::Application> MPBackgroundTaskManager::application() const
{
    auto application = m_application.lock();
    return application ? application : platform::Application::sharedApplication();
}

platform::BackgroundTaskIdentifier MPBackgroundTaskManager::backgroundIdentifier() const
{
    if (!m_systemTask)
        return platform::kInvalidBackgroundTask;
    std::lock_guard lock(m_systemTask->condition);
    return m_systemTask->identifier;
}

// Only wakes the worker; the system task is ended later on the main queue. The flag is set under
// the lock, so a worker that has not begun to wait still sees it.
void MPBackgroundTaskManager::signalSystemTask()
{
    if (!m_systemTask)
        return;
    std::lock_guard lock(m_systemTask->condition);
    m_systemTask->signalled = true;
    m_systemTask->condition.signal();
}

// Detaches the record first, so a repeated call finds nothing and the identifier is ended at most
// once. The signal releases a worker that would otherwise stay blocked when expiry or reactivation
// ends the task.
void MPBackgroundTaskManager::endSystemTask()
{
    auto systemTask = std::exchange(m_systemTask, nullptr);
    if (!systemTask)
        return;
    platform::BackgroundTaskIdentifier identifier;
    {
        std::lock_guard lock(systemTask->condition);
        identifier = std::exchange(systemTask->identifier, platform::kInvalidBackgroundTask);
        systemTask->signalled = true;
        systemTask->condition.signal();
    }
    if (identifier != platform::kInvalidBackgroundTask)
        application()->endBackgroundTask(identifier);
}

void MPBackgroundTaskManager::applicationDidEnterBackground(platform::Application& application)
{
    m_application = std::static_pointer_cast<platform::Application>(application.shared_from_this());
    m_inBackground = true;
    int count = 0;
    // A task may remove itself or another while being told. The copy keeps the loop valid, and the
    // lookup prevents calling a task that has left.
    const auto tasks = m_tasks;
    for (auto* task : tasks) {
        if (std::find(m_tasks.begin(), m_tasks.end(), task) == m_tasks.end())
            continue; // left while an earlier one was told
        task->backgroundTaskDidEnterBackground(); // told first, asked second
        if (task->hasBackgroundActivity())
            ++count;
    }
    if (count == 0) {
        setupLocalNotification(0, application);
        return;
    }
    // One system task at a time: one still held from an earlier entry goes on serving.
    if (m_systemTask)
        return;
    setupLocalNotification(count, application);
    auto systemTask = std::make_shared<SystemTask>();
    m_systemTask = systemTask;
    std::weak_ptr<MPBackgroundTaskManager> weakSelf = weak_from_this();
    // On expiry the tasks finish first and the system task ends last, because the system may
    // suspend or kill the application once it has ended. The identity check makes a handler from
    // an earlier background stay do nothing.
    const auto identifier = application.beginBackgroundTask([weakSelf, systemTask] {
        auto self = weakSelf.lock();
        if (!self || self->m_systemTask != systemTask)
            return;
        self->setupLocalNotification(0, *self->application());
        self->finishBackgroundActivity();
        self->endSystemTask();
    }, "MPBackgroundTaskManager");
    {
        // Stored before the worker is queued, since the worker takes an invalid identifier as a
        // reason not to wait.
        std::lock_guard lock(systemTask->condition);
        systemTask->identifier = identifier;
    }
    platform::DispatchQueue::global()->async([weakSelf, systemTask] {
        // The loop rechecks after every wake-up, so a spurious one does no harm. If the system
        // refused the task, the identifier is invalid and the worker passes straight through.
        systemTask->condition.lock();
        while (!systemTask->signalled && systemTask->identifier != platform::kInvalidBackgroundTask)
            systemTask->condition.wait();
        systemTask->condition.unlock();
        // By the time this runs the record may have been ended or replaced by a newer one, which
        // must not be ended in its place.
        platform::DispatchQueue::main()->async([weakSelf, systemTask] {
            auto self = weakSelf.lock();
            if (self && self->m_systemTask == systemTask)
                self->endSystemTask();
        });
    });
}

// The finishing task must already report no activity, or it is still counted. With two active, the
// first finish sets the badge to 1; the second signals the worker and sets it to 0.
void MPBackgroundTaskManager::backgroundTaskDidFinish(MPBackgroundTask&)
{
    auto app = application();
    if (app->applicationState() != platform::ApplicationState::Background)
        return;
    const int count = numberOfActiveTasks();
    if (count == 0)
        signalSystemTask();
    setupLocalNotification(count, *app);
}

// Posts a notification only between entering the background and returning to the foreground, and
// only for a message that is not empty.
void MPBackgroundTaskManager::backgroundTaskStateChanged(MPBackgroundTask& task)
{
    if (!m_inBackground)
        return;
    if (auto message = task.backgroundTaskAlertMessage(); message && !message->empty())
        showAlarmMessage(*message, std::nullopt);
}

void MPBackgroundTaskManager::applicationDidBecomeActive(platform::Application& application)
{
    m_application = std::static_pointer_cast<platform::Application>(application.shared_from_this());
    // Without a system task the badge is left as it is.
    if (!m_systemTask)
        return;
    endSystemTask();
    setupLocalNotification(0, application);
}

void MPBackgroundTaskManager::applicationWillEnterForeground(platform::Application& application)
{
    m_application = std::static_pointer_cast<platform::Application>(application.shared_from_this());
    // Cleared before the tasks are told, so a state change reported from within that call posts no
    // notification.
    m_inBackground = false;
    const auto tasks = m_tasks;
    for (auto* task : tasks) {
        if (std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end())
            task->backgroundTaskWillEnterForeground();
    }
}

void MPBackgroundTaskManager::applicationWillTerminate(platform::Application& application)
{
    m_application = std::static_pointer_cast<platform::Application>(application.shared_from_this());
    const auto tasks = m_tasks;
    for (auto* task : tasks) {
        if (std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end())
            task->backgroundTaskWillTerminate();
    }
    setupLocalNotification(0, application);
}

void MPBackgroundTaskManager::showAlarmMessage(const std::string& text, const std::optional<std::string>& action)
{
    application()->presentLocalNotificationNow({ text, action.value_or("") });
}

// The badge is touched only if the user allows badges; a count of 0 removes it.
void MPBackgroundTaskManager::setupLocalNotification(int count, platform::Application& application)
{
    if (application.currentUserNotificationTypes() & platform::UserNotificationTypeBadge)
        application.setApplicationIconBadgeNumber(count);
}
