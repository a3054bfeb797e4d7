#pragma once
// One exchange of request and answer with a WebDAV repository, on a queued
// HTTP session of its own (MPURLSession). The base sends HTTPRequest() as a
// data task, answers the server's login challenges with the operation's
// credential through the challenge handlers (only for the repository's own
// scheme, host and port), stores the credential under the protection space
// after the first 2xx answer, maps every failure to an error and reports to
// its delegate. The list, metadata, download and upload operations derive
// from it and override the steps below.
//
// Lifecycle: made by create(...), given a credential (setupCredential),
// started once (start); it is running until its final report, a cancel, a
// missing request or a failed serialisation, and then ended for good.
// Every end assigns false to `running`; running observers
// (addRunningObserver) hear every assignment of `running`, also one that
// keeps the value, on the thread that assigns it (the main thread). That is
// how the scheduler learns that an operation ended.
//
// The answer body is kept in memory up to kMaximumResponseDataLength (the
// XML reader's own limit); a longer body stops the exchange and fails with
// MPWebDAVErrorDomain kMPWebDAVErrorResponseTooLarge.
//
// The delegate is held weakly. The session holds the operation only
// weakly too, so dropping the last reference to an operation cancels its
// session's tasks and invalidates it.
//
// Not thread-safe: lives on the main thread (made, started, cancelled and
// discarded there; its session reports there). Always held by shared_ptr.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialProvider.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperationDelegate.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVProtectionSpace.h"
#include "core/http/IMPURLSessionTaskDelegate.h"
#include "core/http/MPURLSession.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLAuthentication.h"
#include "platform/net/URLResponse.h"

// An answer body longer than the operation keeps in memory.
inline constexpr std::int64_t kMPWebDAVErrorResponseTooLarge = -2;

class MPWebDAVOperation : public std::enable_shared_from_this<MPWebDAVOperation>,
                          public MPWebDAVCredentialProvider,
                          public virtual IMPURLSessionDataTaskDelegate {
public:
    // The most answer bytes kept in memory: the XML reader's own limit.
    static constexpr std::size_t kMaximumResponseDataLength = GBXMLNodeDocument::kMaximumDataLength;

    // Called with the operation and the value assigned to `running`.
    using RunningObserver = std::function<void(MPWebDAVOperation& operation, bool running)>;
    using RunningObserverToken = std::uint64_t;

    // An operation for `resourceURL` in the repository at `repositoryURL`
    // (whose path scopes the protection space); idle.
    [[nodiscard]] static std::shared_ptr<MPWebDAVOperation> create(platform::URL resourceURL, platform::URL repositoryURL);
    ~MPWebDAVOperation() override;
    MPWebDAVOperation(const MPWebDAVOperation&) = delete;
    MPWebDAVOperation& operator=(const MPWebDAVOperation&) = delete;

    // Sets the credential; null leaves it unchanged.
    void setupCredential(std::shared_ptr<MPCloudStorageCredential> credential);
    // Begins the exchange.
    void start();
    // Stops without any further report: clears the delegate, then
    // invalidateSession().
    virtual void cancel();
    // While running: cancels the session's tasks, invalidates it and
    // assigns false to `running`.
    void invalidateSession();

    [[nodiscard]] std::shared_ptr<MPWebDAVOperationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPWebDAVOperationDelegate>& delegate) { m_delegate = delegate; }
    void setDelegate(std::weak_ptr<MPWebDAVOperationDelegate> delegate) { m_delegate = std::move(delegate); }

    [[nodiscard]] const platform::URL& resourceURL() const { return m_resourceURL; }
    [[nodiscard]] const platform::URL& repositoryURL() const { return m_repositoryURL; }
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] bool cancelledByUser() const { return m_cancelledByUser; }
    [[nodiscard]] const std::shared_ptr<MPWebDAVProtectionSpace>& protectionSpace() const { return m_protectionSpace; }
    [[nodiscard]] const std::shared_ptr<MPBaseHTTPRequest>& HTTPRequest() const { return m_HTTPRequest; }
    [[nodiscard]] const std::shared_ptr<platform::HTTPURLResponse>& HTTPResponse() const { return m_HTTPResponse; }
    [[nodiscard]] const std::shared_ptr<MPURLSession>& session() const { return m_session; }
    [[nodiscard]] const std::optional<platform::Data>& responseData() const { return m_responseData; }
    [[nodiscard]] const std::shared_ptr<MPCloudStorageCredential>& credential() const { return m_credential; }

    // Observers of `running`: each hears every assignment, in the order
    // added. An observer may remove itself (or others) while it is called.
    [[nodiscard]] RunningObserverToken addRunningObserver(RunningObserver observer);
    void removeRunningObserver(RunningObserverToken token);

    // MPWebDAVCredentialProvider: the operation's credential for any space;
    // a refused server identity sets cancelledByUser.
    [[nodiscard]] std::shared_ptr<MPCloudStorageCredential> credentialForProtectionSpace(MPWebDAVChallengeHandler& handler,
        const MPWebDAVProtectionSpace& space) override;
    void userDidCancelAuthenticationChallenge(MPWebDAVChallengeHandler& handler,
        const platform::URLAuthenticationChallenge& challenge) override;

    // IMPURLSessionDataTaskDelegate, on the main thread.
    void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) override;
    void didReceiveOwnedData(MPURLSession& session, const MPURLTaskRef& task, platform::Data&& data) override;
    void didReceiveChallenge(MPURLSession& session, const MPURLTaskRef& task, const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion) override;
    void requestNewBodyStream(MPURLSession& session, const MPURLTaskRef& task,
        std::function<void(std::shared_ptr<platform::InputStream>)> completion) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

protected:
    MPWebDAVOperation(platform::URL resourceURL, platform::URL repositoryURL);

    // The overridable steps, in the order they run.
    // Queues the request on the session (the base: a data task).
    virtual void processRequest(const std::shared_ptr<MPBaseHTTPRequest>& request);
    // Builds HTTPRequest (the base has it already) and calls onRequestPrepared.
    virtual void prepareRequest();
    // Sets up the protection space, "User-Agent" and a fresh session, and
    // sends HTTPRequest; without one the operation ends without a report.
    virtual void onRequestPrepared();
    virtual void onSessionDidReceiveResponse(std::function<void(platform::URLSessionResponseDisposition)> completion);
    virtual void onSessionDidReceiveData(platform::Data&& data);
    virtual void onSessionDidFinishLoading();
    // Overrides call the base first.
    virtual void notifyOperationDidFinish();
    virtual void notifyOperationDidFailWithError(const platform::Error& error);
    virtual void setupProtectionSpace();
    virtual void handleAuthenticationChallenge(const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion);

    // Assigns `running` and tells the observers.
    void setRunning(bool running);
    void setHTTPRequest(std::shared_ptr<MPBaseHTTPRequest> request) { m_HTTPRequest = std::move(request); }
    void setHTTPResponse(std::shared_ptr<platform::HTTPURLResponse> response) { m_HTTPResponse = std::move(response); }
    void setCancelledByUser(bool cancelled) { m_cancelledByUser = cancelled; }
    // Takes the body received so far, leaving none.
    [[nodiscard]] std::optional<platform::Data> takeResponseData();
    void clearResponseData() { m_responseData.reset(); }
    // The delegate of the session's tasks: forwards to this operation while
    // it exists, holding it weakly.
    [[nodiscard]] std::shared_ptr<IMPURLSessionTaskDelegate> sessionTaskDelegate();
    // Cancels the session's tasks, invalidates it and drops it.
    void dropSession();
    // The status of HTTPResponse, 0 without one.
    [[nodiscard]] int responseStatusCode() const;
    // MPWebDAVErrorDomain `status` with the status's localised text.
    [[nodiscard]] static platform::Error statusError(int status);
    // The task error as the delegate gets it.
    [[nodiscard]] platform::Error mappedTaskError(const platform::Error& error) const;

    platform::ThreadAffinity m_thread;

private:
    struct SessionDelegate;

    platform::URL m_resourceURL;
    platform::URL m_repositoryURL;
    std::weak_ptr<MPWebDAVOperationDelegate> m_delegate;
    bool m_running { false };
    bool m_cancelledByUser { false };
    bool m_responseTooLarge { false };
    std::shared_ptr<MPWebDAVProtectionSpace> m_protectionSpace;
    std::shared_ptr<MPBaseHTTPRequest> m_HTTPRequest;
    std::shared_ptr<platform::HTTPURLResponse> m_HTTPResponse;
    std::shared_ptr<MPURLSession> m_session;
    std::optional<platform::Data> m_responseData;
    std::shared_ptr<MPCloudStorageCredential> m_credential;
    std::vector<std::pair<RunningObserverToken, std::shared_ptr<RunningObserver>>> m_runningObservers;
    RunningObserverToken m_nextObserverToken { 1 };
};
