/*
 * Binds a platform URL session task to the request, delegate and thread it belongs to. create()
 * fills in the identifiers, the request and the thread, which nothing here changes later, so they
 * are read without the lock. The platform task, the response and the delegate can be replaced at
 * run time, so m_mutex guards them. Methods that use the platform task copy its pointer under the
 * lock and call it after the lock is released. invalidate() ends the binding, and the destructor
 * runs it as well.
 */
#include "core/http/MPURLTask.h"

#include <sstream>

PLATFORM_DEFINE_CLASS(MPURLTask);

std::shared_ptr<MPURLTask> MPURLTask::create(std::shared_ptr<platform::URLSessionTask> task,
    std::shared_ptr<platform::URLRequest> originalRequest, std::shared_ptr<IMPURLSessionTaskDelegate> delegate)
{
    if (!task || !originalRequest)
        return nullptr;
    auto result = std::make_shared<MPURLTask>();
    // Both identifiers are read before `task` is moved into the object; after the move the pointer
    // is null and could not be dereferenced.
    result->m_identifier = stringIdentifierOfTask(*task);
    result->m_platformTaskIdentifier = task->taskIdentifier();
    result->m_task = std::move(task);
    result->m_originalRequest = std::move(originalRequest);
    result->m_delegate = std::move(delegate);
    result->m_executionThread = platform::Thread::current();
    return result;
}

MPURLTask::~MPURLTask()
{
    invalidate();
}

std::string MPURLTask::stringIdentifierOfTask(const platform::URLSessionTask& task)
{
    return std::to_string(static_cast<long>(task.taskIdentifier()));
}

std::shared_ptr<platform::URLSessionTask> MPURLTask::task() const
{
    std::lock_guard lock(m_mutex);
    return m_task;
}

std::shared_ptr<platform::URLResponse> MPURLTask::response() const
{
    std::lock_guard lock(m_mutex);
    return m_response;
}

std::shared_ptr<IMPURLSessionTaskDelegate> MPURLTask::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

MPURLTaskState MPURLTask::state() const
{
    // After invalidate() there is no platform task left, so the state becomes Unknown, even for a
    // task that had completed.
    auto platformTask = task();
    if (!platformTask)
        return MPURLTaskStateUnknown;
    switch (platformTask->state()) {
    case platform::URLSessionTaskState::Running:
        return MPURLTaskStateRunning;
    case platform::URLSessionTaskState::Suspended:
    case platform::URLSessionTaskState::Canceling:
        return MPURLTaskStateSuspended;
    case platform::URLSessionTaskState::Completed:
        return MPURLTaskStateCompleted;
    }
    return MPURLTaskStateUnknown;
}

void MPURLTask::start()
{
    if (auto platformTask = task())
        platformTask->resume();
}

void MPURLTask::invalidate()
{
    // Declared outside the locked block so that the last reference to the delegate may go at the
    // end of the method: a destructor calling back into this object would otherwise block on the
    // non-recursive mutex. A second call finds both pointers null and does nothing.
    std::shared_ptr<platform::URLSessionTask> platformTask;
    std::shared_ptr<IMPURLSessionTaskDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        platformTask = std::move(m_task);
        delegate = std::move(m_delegate); // released outside the lock
        m_task = nullptr;
        m_delegate = nullptr;
    }
    if (platformTask && platformTask->state() == platform::URLSessionTaskState::Running)
        platformTask->cancel();
}

void MPURLTask::updateWithResponse(std::shared_ptr<platform::URLResponse> response)
{
    std::lock_guard lock(m_mutex);
    m_response = std::move(response);
}

std::string MPURLTask::description() const
{
    auto platformTask = task();
    std::ostringstream out;
    out << "\n" << Object::description() << "\n\tNSURLTask - " << (platformTask ? platformTask->description() : "(null)")
        << ";\n\tOriginal request - " << (m_originalRequest ? m_originalRequest->description() : "(null)")
        << ";\n\tIdentifier - " << m_identifier << ";\n";
    return out.str();
}
