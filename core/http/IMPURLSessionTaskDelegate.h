#pragma once
// The interfaces through which a queued task's events reach its owner, on
// the thread that added the task. Every operation is optional unless it is
// pure; the defaults do what the session does for a delegate that does not
// answer (follow redirections, default handling of challenges, no new body
// stream, allow responses, drop progress and data). Completion handlers
// must be called exactly once, from any thread.
//
// Nothing is cached by the platform, so the question whether to cache a
// response is never asked and has no operation here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/net/Stream.h"
#include "platform/net/URLAuthentication.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

class MPURLSession;
class MPURLTask;
using MPURLTaskRef = std::shared_ptr<MPURLTask>;

class IMPURLSessionTaskDelegate {
public:
    virtual ~IMPURLSessionTaskDelegate() = default;

    // Completion: the request to follow, or null to refuse.
    virtual void willPerformHTTPRedirection(MPURLSession& session, const MPURLTaskRef& task,
        const std::shared_ptr<platform::HTTPURLResponse>& response, const std::shared_ptr<platform::URLRequest>& newRequest,
        std::function<void(std::shared_ptr<platform::URLRequest>)> completion)
    {
        completion(newRequest);
    }
    virtual void didReceiveChallenge(MPURLSession& session, const MPURLTaskRef& task,
        const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion)
    {
        completion(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
    virtual void requestNewBodyStream(MPURLSession& session, const MPURLTaskRef& task,
        std::function<void(std::shared_ptr<platform::InputStream>)> completion)
    {
        completion(nullptr);
    }
    virtual void didSendBodyData(MPURLSession& session, const MPURLTaskRef& task,
        std::int64_t bytesSent, std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) { }
    // `moreComing`: other tasks of the session are still active or waiting.
    virtual void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task,
        const std::optional<platform::Error>& error, bool moreComing) { }
};

// Data and upload tasks.
class IMPURLSessionDataTaskDelegate : public virtual IMPURLSessionTaskDelegate {
public:
    // `response` is the task's response record (also task->response()).
    virtual void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task,
        const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion)
    {
        completion(platform::URLSessionResponseDisposition::Allow);
    }
    // Append the chunk to the task's response record or a buffer of your own.
    virtual void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) { }
    // The same chunk, given to keep when it reaches the delegate on the
    // task's own thread: a buffer may take it over instead of copying it.
    // By default it is read as above.
    virtual void didReceiveOwnedData(MPURLSession& session, const MPURLTaskRef& task, platform::Data&& data)
    {
        didReceiveData(session, task, data);
    }
};

class IMPURLSessionDownloadTaskDelegate : public virtual IMPURLSessionTaskDelegate {
public:
    // `location`: the file URL of a temporary copy of the downloaded file that belongs to
    // the delegate (remove it when done).
    virtual void didFinishDownloadingToURL(MPURLSession& session, const MPURLTaskRef& task, const platform::URL& location) = 0;
    virtual void didWriteData(MPURLSession& session, const MPURLTaskRef& task,
        std::int64_t bytesWritten, std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) { }
};
