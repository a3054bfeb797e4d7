#pragma once
// The URL loading system's sessions: data, download and upload tasks over
// HTTP and HTTPS, with delegate events. Events reach the delegate (or a
// task's completion handler) on the run loop given to the session, or, when
// none is given, on the run loop of the thread that created the task.
//
// The transfers themselves run on that same run loop: each run loop that
// receives events drives one libcurl multi handle through descriptor
// sources and a timer in the common modes, so events need no hop between
// threads. The thread must keep running its run loop until its tasks
// complete. Connections are kept alive and reused by every session on that
// run loop; bodies may be gzip-encoded; proxies come from the environment
// (http_proxy, https_proxy, no_proxy); cookies live in one store for the
// process. Nothing is cached (willCacheResponse is never asked). A streamed
// body that must go out again (after a challenge or a redirection) is asked
// of the delegate with needNewBodyStream; without one the task fails with
// kURLErrorRequestBodyStreamExhausted.
//
// Events of one task arrive in order: response, data, then completion;
// redirection and authentication questions come before the response they
// lead to. A credential the delegate gave for one server (scheme, host,
// port) is not sent to another one a redirection leads to: that server's
// challenge is asked anew.
//
// A request claimed by a protocol class of the session's configuration (or,
// for the shared session, of the process-wide registry) is answered by that
// protocol instead of the network.
//
// A session keeps its delegate until it is invalidated.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLAuthentication.h"
#include "platform/net/URLError.h"
#include "platform/net/URLProtocol.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

namespace platform {

class URLSession;
class URLSessionTask;
class URLSessionDataTask;
class URLSessionDownloadTask;
class InputStream;
class OperationQueue;

struct URLSessionConfiguration {
    static URLSessionConfiguration defaultSessionConfiguration() { return {}; }

    // Longest silence (no bytes moving, or connecting) a request may see,
    // unless the request asks for less.
    double timeoutIntervalForRequest { 60 };
    // Longest time a whole task may take.
    double timeoutIntervalForResource { 7 * 24 * 3600 };
    int httpMaximumConnectionsPerHost { 6 };
    bool httpShouldSetCookies { true };
    // Fields added to every request that lacks them.
    Value httpAdditionalHeaders { Value::dictionary() };
    // Asked in order before the network.
    std::vector<const URLProtocolClass*> protocolClasses;
};

enum class URLSessionTaskState { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };
enum class URLSessionResponseDisposition { Cancel = 0, Allow = 1 };

// Every operation is optional; the defaults do what the platform does when
// a delegate does not answer (follow redirections, default handling of
// challenges, allow responses).
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;

    virtual void didBecomeInvalidWithError(URLSession& session, const std::optional<Error>& error) { }

    // Task events.
    virtual void willPerformHTTPRedirection(URLSession& session, URLSessionTask& task,
        const std::shared_ptr<HTTPURLResponse>& response, const std::shared_ptr<URLRequest>& newRequest,
        std::function<void(std::shared_ptr<URLRequest>)> completion)
    {
        completion(newRequest);
    }
    virtual void didReceiveChallenge(URLSession& session, URLSessionTask& task,
        const URLAuthenticationChallenge& challenge,
        std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completion)
    {
        completion(URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    virtual void needNewBodyStream(URLSession& session, URLSessionTask& task,
        std::function<void(std::shared_ptr<InputStream>)> completion)
    {
        completion(nullptr);
    }
    virtual void didSendBodyData(URLSession& session, URLSessionTask& task,
        std::int64_t bytesSent, std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) { }
    // False: didSendBodyData is never called for the session's tasks, and
    // a request body sent costs its thread no extra turn of the run loop
    // (the task still counts the bytes). Asked once per task, when it is
    // made.
    virtual bool observesBodySent() const { return true; }
    virtual void didCompleteWithError(URLSession& session, URLSessionTask& task, const std::optional<Error>& error) { }

    // Data and upload task events.
    virtual void didReceiveResponse(URLSession& session, URLSessionDataTask& task,
        const std::shared_ptr<URLResponse>& response, std::function<void(URLSessionResponseDisposition)> completion)
    {
        completion(URLSessionResponseDisposition::Allow);
    }
    virtual void didReceiveData(URLSession& session, URLSessionDataTask& task, const Data& data) { }
    // The same chunk, given to keep: a delegate that stores the bytes takes
    // them over instead of copying them. By default it is read as above.
    virtual void didReceiveOwnedData(URLSession& session, URLSessionDataTask& task, Data&& data)
    {
        didReceiveData(session, task, data);
    }

    // Download task events. The file at `location` (a file URL) is removed
    // when the call returns: move or copy it there.
    virtual void didFinishDownloadingToURL(URLSession& session, URLSessionDownloadTask& task, const URL& location) { }
    virtual void didWriteData(URLSession& session, URLSessionDownloadTask& task,
        std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) { }
};

class URLSessionTask : public Object {
    PLATFORM_CLASS(URLSessionTask, Object)
public:
    ~URLSessionTask() override;

    std::uint64_t taskIdentifier() const { return m_identifier; }
    std::shared_ptr<URLRequest> originalRequest() const { return m_originalRequest; }
    std::shared_ptr<URLRequest> currentRequest() const;
    std::shared_ptr<URLResponse> response() const;
    Status error() const;
    URLSessionTaskState state() const;

    std::int64_t countOfBytesReceived() const { return m_bytesReceived.load(); }
    std::int64_t countOfBytesSent() const { return m_bytesSent.load(); }
    std::int64_t countOfBytesExpectedToReceive() const { return m_bytesExpectedToReceive.load(); }
    std::int64_t countOfBytesExpectedToSend() const { return m_bytesExpectedToSend.load(); }

    // Starts a suspended task; nothing for a task already started.
    void resume();
    // Ends the task; its delegate hears didCompleteWithError with
    // kURLErrorCancelled unless it had already completed. Safe from any thread.
    void cancel();

    std::string description() const override;

    struct Core; // internal

protected:
    URLSessionTask() = default;

private:
    friend class URLSession;
    friend struct URLTaskAccess;
    std::uint64_t m_identifier { 0 };
    std::shared_ptr<URLRequest> m_originalRequest;
    std::shared_ptr<Core> m_core;
    std::atomic<std::int64_t> m_bytesReceived { 0 };
    std::atomic<std::int64_t> m_bytesSent { 0 };
    std::atomic<std::int64_t> m_bytesExpectedToReceive { -1 };
    std::atomic<std::int64_t> m_bytesExpectedToSend { 0 };
};

class URLSessionDataTask : public URLSessionTask {
    PLATFORM_CLASS(URLSessionDataTask, URLSessionTask)
public:
    URLSessionDataTask() = default;
};

class URLSessionUploadTask : public URLSessionDataTask {
    PLATFORM_CLASS(URLSessionUploadTask, URLSessionDataTask)
public:
    URLSessionUploadTask() = default;
};

class URLSessionDownloadTask : public URLSessionTask {
    PLATFORM_CLASS(URLSessionDownloadTask, URLSessionTask)
public:
    URLSessionDownloadTask() = default;
};

class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    using DataCompletion = std::function<void(const Data&, std::shared_ptr<URLResponse>, const std::optional<Error>&)>;
    using DownloadCompletion = std::function<void(const std::optional<URL>& location, std::shared_ptr<URLResponse>, const std::optional<Error>&)>;

    // The process-wide session without a delegate; it asks the registered
    // protocol classes.
    static std::shared_ptr<URLSession> shared();
    // Sets up the HTTP and TLS libraries for the process (done anyway by the
    // first transfer). A component that stops a transferring thread from an
    // exit handler calls this before registering the handler: the libraries'
    // own exit teardown then runs after the thread has stopped.
    static void initializeLibraries();
    // Test equipment: certificates (PEM) trusted besides the system's
    // authorities by every transfer started afterwards, so a test peer on
    // loopback can serve HTTPS that is verified as usual. Empty: none.
    static void setAdditionalTrustedCertificatesForTesting(std::string pem);
    // `delegateRunLoop` null: each task's events go to the run loop of the
    // thread that created it.
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration,
        std::shared_ptr<URLSessionDelegate> delegate = nullptr, std::shared_ptr<RunLoop> delegateRunLoop = nullptr);
    // Events as operations on `delegateQueue` (in order for each task, even
    // on a concurrent queue); the transfers then run on the URL loading
    // system's own thread. The main queue is the main run loop.
    static std::shared_ptr<URLSession> create(URLSessionConfiguration configuration,
        std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue);

    ~URLSession();

    const URLSessionConfiguration& configuration() const { return m_configuration; }
    std::shared_ptr<URLSessionDelegate> delegate() const;
    std::shared_ptr<RunLoop> delegateRunLoop() const { return m_delegateRunLoop; }
    std::shared_ptr<OperationQueue> delegateQueue() const { return m_delegateQueue; }

    // Tasks are made suspended; resume() starts them. After invalidation
    // no task is made (null).
    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(std::shared_ptr<URLRequest> request);
    std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(std::shared_ptr<URLRequest> request);
    std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequest(std::shared_ptr<URLRequest> request, Data body);
    std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequestFromFile(std::shared_ptr<URLRequest> request, std::string path);
    // The body comes from the request's body stream.
    std::shared_ptr<URLSessionUploadTask> uploadTaskWithStreamedRequest(std::shared_ptr<URLRequest> request);

    // The same with a completion handler instead of the delegate's data,
    // response, download and completion events (redirection and
    // authentication still go to the delegate).
    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(std::shared_ptr<URLRequest> request, DataCompletion completion);
    std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(std::shared_ptr<URLRequest> request, DownloadCompletion completion);
    std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequest(std::shared_ptr<URLRequest> request, Data body, DataCompletion completion);
    std::shared_ptr<URLSessionUploadTask> uploadTaskWithRequestFromFile(std::shared_ptr<URLRequest> request, std::string path, DataCompletion completion);

    // Lets running tasks finish, then tells the delegate
    // didBecomeInvalidWithError and lets it go.
    void finishTasksAndInvalidate();
    // Cancels every task, then the same.
    void invalidateAndCancel();

    struct Impl; // internal

private:
    URLSession() = default;
    template <class T>
    std::shared_ptr<T> makeTask(std::shared_ptr<URLRequest> request, int kind);
    void taskEnded(std::uint64_t identifier);
    void finishInvalidation();

    friend struct URLTaskAccess;
    URLSessionConfiguration m_configuration;
    bool m_isShared { false };
    std::shared_ptr<RunLoop> m_delegateRunLoop;
    std::shared_ptr<OperationQueue> m_delegateQueue;
    mutable std::mutex m_mutex;
    std::shared_ptr<URLSessionDelegate> m_delegate;
    std::set<std::uint64_t> m_liveTasks;
    std::vector<std::weak_ptr<URLSessionTask>> m_tasks;
    bool m_invalidating { false };
    bool m_invalidated { false };
};

} // namespace platform
