#pragma once
// The one HTTP client of the system: a platform URL session with a queue.
//
// - Tasks wait first-in, first-out; at most maxConcurrentRequestsCount()
//   run at once (1 unless the owner raises it). Waiting tasks start after
//   an add, a completion or cancelTaskWithRequest, in the order added.
// - Every event of a task reaches its delegate on the thread that added
//   it: at once when the event arrives on that thread, else through that
//   thread's run loop, which must keep running until the task completed.
// - Each answer becomes the response record the request chose; with
//   treatInvalidResponseAsError() (on by default) a status of 400 or more
//   completes the task with an error in NSURLErrorDomain whose code is the
//   status; a download answered so is not handed over as a file.
// - Downloaded files are handed over as temporary copies that belong to
//   the delegate.
// - HTTPS server certificates of the hosts listed with
//   NSURLRequest_MPRequestCompatibility::setAllowsAnyHTTPSCertificates are
//   accepted without evaluation; no other host's are.
//
// Thread-safe: tasks may be added, cancelled and queried from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "core/http/MPURLTask.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Status.h"
#include "platform/net/URLProtocol.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

class MPURLSession : public std::enable_shared_from_this<MPURLSession> {
public:
    // `callBacksQueue`: the run loop on which the platform session reports
    // (the main run loop for the main queue), or null: each task's events
    // then arrive on the run loop of the thread that added it.
    static std::shared_ptr<MPURLSession> sessionWithCallBacksQueue(std::shared_ptr<platform::RunLoop> callBacksQueue);
    // The per-request idle limit of the platform session is `timeout`
    // seconds (60 for the form above).
    static std::shared_ptr<MPURLSession> sessionWithTimeoutInterval(double timeout,
        std::shared_ptr<platform::RunLoop> callBacksQueue);
    ~MPURLSession();

    // Where the URL protocol classes that serve requests inside the process
    // (the virtual printer's) come from; asked when a session is made.
    static void setURLProtocolClassesProvider(std::function<std::vector<const platform::URLProtocolClass*>()> provider);

    // Adding tasks: nothing happens for a missing request (or file or data).
    void addDataTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
        std::shared_ptr<IMPURLSessionTaskDelegate> delegate);
    void addDownloadTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
        std::shared_ptr<IMPURLSessionTaskDelegate> delegate);
    void addUploadTaskWithRequestFromFile(const std::shared_ptr<platform::URLRequest>& request, const std::string& filePath,
        std::shared_ptr<IMPURLSessionTaskDelegate> delegate);
    void addUploadTaskWithRequestFromData(const std::shared_ptr<platform::URLRequest>& request,
        std::optional<platform::Data> data, std::shared_ptr<IMPURLSessionTaskDelegate> delegate);

    bool isProcessing() const;
    // The first known task whose request equals `request`, or null.
    MPURLTaskRef taskForRequest(const platform::URLRequest& request) const;
    MPURLTaskState stateOfTaskWithRequest(const platform::URLRequest& request) const;
    std::shared_ptr<platform::URLResponse> responseForRequest(const platform::URLRequest& request) const;
    // Forgets the task (its delegate hears nothing more) and starts the next.
    void cancelTaskWithRequest(const platform::URLRequest& request);
    void finishTask(const MPURLTaskRef& task);
    // Forgets every task without telling any delegate; the session then
    // takes no more tasks.
    void cancelAllScheduledTasks();
    // Cancels the platform session's running tasks and invalidates it, then
    // cancelAllScheduledTasks(). Also done when the session goes away.
    void cancelAllTasksAndInvalidate();

    std::size_t maxConcurrentRequestsCount() const;
    // Does not start waiting tasks by itself.
    void setMaxConcurrentRequestsCount(std::size_t count);
    bool treatInvalidResponseAsError() const;
    void setTreatInvalidResponseAsError(bool treat);

    // The known tasks, and the two queues, as snapshots.
    std::map<std::string, MPURLTaskRef> tasks() const;
    std::vector<MPURLTaskRef> waitQueue() const;
    std::vector<MPURLTaskRef> activeQueue() const;
    const std::shared_ptr<platform::URLSession>& session() const { return m_session; }

    // One task on the platform's shared session, resumed at once; no queue,
    // no delegate, no status rule. The completion runs on the calling
    // thread's run loop.
    static void performDataTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
        platform::URLSession::DataCompletion completion);
    static void performDownloadTaskWithRequest(const std::shared_ptr<platform::URLRequest>& request,
        platform::URLSession::DownloadCompletion completion);
    static void performUploadTaskWithRequestFromFile(const std::shared_ptr<platform::URLRequest>& request,
        const std::string& filePath, platform::URLSession::DataCompletion completion);
    static void performUploadTaskWithRequestFromData(const std::shared_ptr<platform::URLRequest>& request,
        const platform::Data& data, platform::URLSession::DataCompletion completion);

    struct PlatformDelegate; // internal

private:
    MPURLSession() = default;
    void addURLTaskForSessionTask(const std::shared_ptr<platform::URLSessionTask>& task,
        const std::shared_ptr<platform::URLRequest>& request, std::shared_ptr<IMPURLSessionTaskDelegate> delegate);
    void processNextTaskIfNeeded();
    MPURLTaskRef knownTask(const platform::URLSessionTask& task) const;
    bool moreComing(const MPURLTask* excluding) const;
    void removeFromActiveQueue(const MPURLTaskRef& task);
    platform::Status statusError(const MPURLTaskRef& task, const platform::URLSessionTask& platformTask) const;

    // Events of the platform session, on its callback run loop.
    friend struct PlatformDelegate;
    void handleCompletion(platform::URLSessionTask& platformTask, const std::optional<platform::Error>& error);
    void handleDownloadFinished(platform::URLSessionDownloadTask& platformTask, const platform::URL& location);

    std::shared_ptr<platform::URLSession> m_session;
    mutable std::recursive_mutex m_lock;
    std::optional<std::map<std::string, MPURLTaskRef>> m_tasks { std::in_place };
    std::vector<MPURLTaskRef> m_waitQueue;
    std::vector<MPURLTaskRef> m_activeQueue;
    std::size_t m_maxConcurrentRequestsCount { 1 };
    bool m_treatInvalidResponseAsError { true };
};
