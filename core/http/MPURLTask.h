#pragma once
// One task of a queued URL session: the platform task (made suspended,
// resumed by start()), the caller's request, the response record once the
// answer's head arrived (data and upload tasks), the delegate and the
// thread that added the task, where its events are delivered.
// Thread-safe.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Thread.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

enum MPURLTaskState : int {
    MPURLTaskStateUnknown = 0,
    MPURLTaskStateRunning = 1,
    MPURLTaskStateSuspended = 2, // also while being cancelled
    MPURLTaskStateCompleted = 3,
};

class MPURLTask : public platform::Object {
    PLATFORM_CLASS(MPURLTask, platform::Object)
public:
    // Null without a platform task or a request. The calling thread becomes
    // the execution thread.
    static std::shared_ptr<MPURLTask> create(std::shared_ptr<platform::URLSessionTask> task,
        std::shared_ptr<platform::URLRequest> originalRequest, std::shared_ptr<IMPURLSessionTaskDelegate> delegate);
    ~MPURLTask() override;

    // The platform task's identifier as decimal text.
    static std::string stringIdentifierOfTask(const platform::URLSessionTask& task);

    std::shared_ptr<platform::URLSessionTask> task() const;
    const std::shared_ptr<platform::URLRequest>& originalRequest() const { return m_originalRequest; }
    std::shared_ptr<platform::URLResponse> response() const;
    std::shared_ptr<IMPURLSessionTaskDelegate> delegate() const;
    const std::shared_ptr<platform::Thread>& executionThread() const { return m_executionThread; }
    const std::string& identifier() const { return m_identifier; }
    // The platform task's identifier as a number (identifier() is its text).
    std::uint64_t platformTaskIdentifier() const { return m_platformTaskIdentifier; }
    MPURLTaskState state() const;

    // Resumes the platform task.
    void start();
    // Drops the delegate, cancels the platform task when it runs, and drops it.
    void invalidate();
    void updateWithResponse(std::shared_ptr<platform::URLResponse> response);
    // A cancelled task's events that are still on their way are dropped.
    void markCancelled() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    std::string description() const override;

    MPURLTask() = default; // use create()

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<platform::URLSessionTask> m_task;
    std::shared_ptr<platform::URLRequest> m_originalRequest;
    std::shared_ptr<platform::URLResponse> m_response;
    std::shared_ptr<IMPURLSessionTaskDelegate> m_delegate;
    std::shared_ptr<platform::Thread> m_executionThread;
    std::string m_identifier;
    std::uint64_t m_platformTaskIdentifier { 0 };
    std::atomic<bool> m_cancelled { false };
};
