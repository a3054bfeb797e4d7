/*
 * Runs one HTTP exchange with a WebDAV server and reports its end to a weakly held delegate. start
 * marks the operation running and leads through prepareRequest and onRequestPrepared to a fresh
 * session with one data task, whose events come back through a forwarder. A status of 400 or more
 * fails the operation as soon as the response arrives; other answers are collected in a buffer and
 * judged when the task completes. m_session says which session counts: the handlers here ignore or
 * refuse events of a replaced or dropped one.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"

#include <algorithm>
#include <utility>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVChallengeHandler.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "core/http/NSURL+MPExtension.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"

using platform::URLSessionAuthChallengeDisposition;
using platform::URLSessionResponseDisposition;

// The session's delegate: forwards every event to the operation while it
// exists. Holding the operation weakly keeps the session from keeping its
// operation alive, so discarding an operation stops its exchange.
struct MPWebDAVOperation::SessionDelegate final : IMPURLSessionDataTaskDelegate, IMPURLSessionDownloadTaskDelegate {
    explicit SessionDelegate(std::weak_ptr<MPWebDAVOperation> operation) : operation(std::move(operation)) { }

    void willPerformHTTPRedirection(MPURLSession& session, const MPURLTaskRef& task,
        const std::shared_ptr<platform::HTTPURLResponse>& response, const std::shared_ptr<platform::URLRequest>& newRequest,
        std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override
    {
        // Locking gives a strong reference that holds the operation for the whole call, even if
        // the callee drops its last owner. When the operation is gone, the completion still gets
        // an answer, here no further request, so that the session is not left waiting.
        if (auto target = operation.lock())
            target->willPerformHTTPRedirection(session, task, response, newRequest, std::move(completion));
        else
            completion(nullptr);
    }
    void didReceiveChallenge(MPURLSession& session, const MPURLTaskRef& task, const platform::URLAuthenticationChallenge& challenge,
        std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion) override
    {
        if (auto target = operation.lock())
            target->didReceiveChallenge(session, task, challenge, std::move(completion));
        else
            completion(URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
    }
    void requestNewBodyStream(MPURLSession& session, const MPURLTaskRef& task,
        std::function<void(std::shared_ptr<platform::InputStream>)> completion) override
    {
        if (auto target = operation.lock())
            target->requestNewBodyStream(session, task, std::move(completion));
        else
            completion(nullptr);
    }
    void didSendBodyData(MPURLSession& session, const MPURLTaskRef& task, std::int64_t sent, std::int64_t total,
        std::int64_t expected) override
    {
        if (auto target = operation.lock())
            target->didSendBodyData(session, task, sent, total, expected);
    }
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override
    {
        if (auto target = operation.lock())
            target->didCompleteWithError(session, task, error, moreComing);
    }
    void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(URLSessionResponseDisposition)> completion) override
    {
        if (auto target = operation.lock())
            target->didReceiveResponse(session, task, response, std::move(completion));
        else
            completion(URLSessionResponseDisposition::Cancel);
    }
    void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) override
    {
        if (auto target = operation.lock())
            target->didReceiveData(session, task, data);
    }
    void didReceiveOwnedData(MPURLSession& session, const MPURLTaskRef& task, platform::Data&& data) override
    {
        if (auto target = operation.lock())
            target->didReceiveOwnedData(session, task, std::move(data));
    }
    void didFinishDownloadingToURL(MPURLSession& session, const MPURLTaskRef& task, const platform::URL& location) override
    {
        auto target = operation.lock();
        if (auto download = std::dynamic_pointer_cast<IMPURLSessionDownloadTaskDelegate>(target)) {
            download->didFinishDownloadingToURL(session, task, location);
            return;
        }
        // Nobody takes the file: the copy and its folder are the session's
        // leftovers in the temporary folder.
        platform::FileManager::removeItem(platform::FileManager::deletingLastPathComponent(location.path()))
            .ignore("best effort: the copy sits in the temporary folder");
    }
    void didWriteData(MPURLSession& session, const MPURLTaskRef& task, std::int64_t written, std::int64_t total,
        std::int64_t expected) override
    {
        if (auto download = std::dynamic_pointer_cast<IMPURLSessionDownloadTaskDelegate>(operation.lock()))
            download->didWriteData(session, task, written, total, expected);
    }

    std::weak_ptr<MPWebDAVOperation> operation;
};

MPWebDAVOperation::MPWebDAVOperation(platform::URL resourceURL, platform::URL repositoryURL)
    : m_resourceURL(std::move(resourceURL))
    , m_repositoryURL(std::move(repositoryURL))
{
}

// Cancels the session directly instead of through invalidateSession, so observers are not told.
// The forwarder can no longer lock the operation at this point, so late events do not reach it.
MPWebDAVOperation::~MPWebDAVOperation()
{
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

// Shared ownership is required: didCompleteWithError and the challenge handling call
// shared_from_this, which throws for an object that no shared_ptr owns.
std::shared_ptr<MPWebDAVOperation> MPWebDAVOperation::create(platform::URL resourceURL, platform::URL repositoryURL)
{
    return std::shared_ptr<MPWebDAVOperation>(new MPWebDAVOperation(std::move(resourceURL), std::move(repositoryURL)));
}

void MPWebDAVOperation::setupCredential(std::shared_ptr<MPCloudStorageCredential> credential)
{
    m_thread.check();
    // A null credential does not clear one set earlier.
    if (credential)
        m_credential = std::move(credential);
}

void MPWebDAVOperation::start()
{
    m_thread.check();
    // Must come before prepareRequest, because onRequestPrepared gives up when the operation is
    // not running. An observer may cancel during this call, and the same check then stops the
    // request.
    setRunning(true);
    prepareRequest();
}

void MPWebDAVOperation::cancel()
{
    m_thread.check();
    // Forgotten first, so the delegate hears nothing of a cancelled operation; running observers
    // are still told that it stopped.
    m_delegate.reset();
    invalidateSession();
}

void MPWebDAVOperation::invalidateSession()
{
    m_thread.check();
    if (!m_running)
        return;
    // The session goes before the observers are told: one that starts the operation again then
    // makes a session that this call does not tear down.
    dropSession();
    setRunning(false);
}

MPWebDAVOperation::RunningObserverToken MPWebDAVOperation::addRunningObserver(RunningObserver observer)
{
    m_thread.check();
    auto token = m_nextObserverToken++;
    // The observer is held by shared_ptr, so the snapshot taken in setRunning keeps it alive even
    // while it removes itself during its own call.
    m_runningObservers.emplace_back(token, std::make_shared<RunningObserver>(std::move(observer)));
    return token;
}

void MPWebDAVOperation::removeRunningObserver(RunningObserverToken token)
{
    m_thread.check();
    std::erase_if(m_runningObservers, [&](const auto& entry) { return entry.first == token; });
}

void MPWebDAVOperation::setRunning(bool running)
{
    // An observer may drop the last other reference to the operation.
    auto keepSelf = weak_from_this().lock();
    m_running = running;
    // A snapshot: an observer may remove itself or others; the ones removed
    // meanwhile are not called.
    auto observers = m_runningObservers;
    // With observers 1, 2 and 3, where 1 removes 2, the snapshot still holds 2 but the lookup by
    // token no longer finds it, and 3 is called next. One added during the loop is not in the
    // snapshot and waits for the next change.
    for (const auto& [token, observer] : observers) {
        const bool stillThere = std::any_of(m_runningObservers.begin(), m_runningObservers.end(),
            [&](const auto& entry) { return entry.first == token; });
        if (stillThere)
            (*observer)(*this, running);
    }
}

// ---- credential provider -------------------------------------------------------

std::shared_ptr<MPCloudStorageCredential> MPWebDAVOperation::credentialForProtectionSpace(MPWebDAVChallengeHandler&,
    const MPWebDAVProtectionSpace&)
{
    m_thread.check();
    return m_credential;
}

void MPWebDAVOperation::userDidCancelAuthenticationChallenge(MPWebDAVChallengeHandler&, const platform::URLAuthenticationChallenge&)
{
    m_thread.check();
    m_cancelledByUser = true;
}

// ---- steps -----------------------------------------------------------------------

void MPWebDAVOperation::prepareRequest()
{
    onRequestPrepared();
}

void MPWebDAVOperation::onRequestPrepared()
{
    if (!m_running)
        return;
    if (!m_HTTPRequest) {
        setRunning(false);
        return;
    }
    // Comes before the exchange, because a successful response files the credential under this
    // space even if no challenge arrived.
    setupProtectionSpace();
    m_HTTPRequest->setValue(NSBundle_GBInfoDictionaryExtension::gb_infoString(*platform::Bundle::mainBundle()), "User-Agent");
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
    m_session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::main());
    m_session->setTreatInvalidResponseAsError(false);
    // Left set from an earlier run, this would make didReceiveOwnedData throw away the new answer.
    m_responseTooLarge = false;
    processRequest(m_HTTPRequest);
}

void MPWebDAVOperation::processRequest(const std::shared_ptr<MPBaseHTTPRequest>& request)
{
    m_session->addDataTaskWithRequest(request, sessionTaskDelegate());
}

std::shared_ptr<IMPURLSessionTaskDelegate> MPWebDAVOperation::sessionTaskDelegate()
{
    return std::make_shared<SessionDelegate>(weak_from_this());
}

// Settles the protection space without waiting for a challenge: a space already stored for this
// scheme, host, port and repository path is taken over, otherwise one for Basic login is made. A
// later challenge replaces it with the server's own.
void MPWebDAVOperation::setupProtectionSpace()
{
    const std::string scheme = m_resourceURL.scheme();
    const std::string host = m_resourceURL.host().value_or(std::string());
    // Without a port in the URL the scheme decides: https gives 443, another scheme 80.
    const int port = m_resourceURL.port().value_or(scheme == "https" ? 443 : 80);
    const std::string repositoryPath = m_repositoryURL.path();
    std::shared_ptr<MPWebDAVProtectionSpace> space;
    // The credential found is dropped on purpose; the call is made for the space it fills in.
    if (auto hostURL = NSURL_MPExtension::URLWithScheme(scheme, host, port, repositoryPath, true))
        (void)MPWebDAVCredentialStorage::sharedCredentialStorage().credentialForHostURL(*hostURL, &space);
    if (!space)
        space = MPWebDAVProtectionSpace::protectionSpaceWithHost(host, static_cast<std::uint16_t>(port),
            scheme == "https" ? "https" : "http", host, MPWebDAVProtectionSpace::kMethodBasic, repositoryPath);
    m_protectionSpace = std::move(space);
}

// ---- session events ----------------------------------------------------------------

void MPWebDAVOperation::didReceiveResponse(MPURLSession& session, const MPURLTaskRef&,
    const std::shared_ptr<platform::URLResponse>& response, std::function<void(URLSessionResponseDisposition)> completion)
{
    m_thread.check();
    if (&session != m_session.get()) {
        completion(URLSessionResponseDisposition::Cancel);
        return;
    }
    m_HTTPResponse = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    onSessionDidReceiveResponse(std::move(completion));
}

void MPWebDAVOperation::onSessionDidReceiveResponse(std::function<void(URLSessionResponseDisposition)> completion)
{
    const int status = responseStatusCode();
    // An error status ends the exchange without waiting for the body. Dropping the session first
    // makes its later completion event fail the identity check, so the failure is reported once.
    // On this path the observers hear of the end before the delegate does.
    if (status >= 400) {
        invalidateSession();
        notifyOperationDidFailWithError(platform::Error(kMPWebDAVErrorDomain, status));
    } else if (status >= 200 && status <= 299) {
        // The login is stored after a 2xx answer, not when it is entered, so one the server
        // refused is not kept by this step. A 3xx passes through and is judged in
        // onSessionDidFinishLoading.
        if (m_credential)
            MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(m_credential, m_protectionSpace);
    }
    completion(URLSessionResponseDisposition::Allow);
}

void MPWebDAVOperation::didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data)
{
    didReceiveOwnedData(session, task, platform::Data(data));
}

void MPWebDAVOperation::didReceiveOwnedData(MPURLSession& session, const MPURLTaskRef&, platform::Data&& data)
{
    m_thread.check();
    if (&session != m_session.get() || m_responseTooLarge)
        return;
    onSessionDidReceiveData(std::move(data));
}

void MPWebDAVOperation::onSessionDidReceiveData(platform::Data&& data)
{
    const std::size_t held = m_responseData ? m_responseData->size() : 0;
    // Written as a subtraction because held plus the new size could overflow. Larger sums are
    // refused here, so held stays within the maximum and the difference cannot wrap. With a
    // maximum of 100 and 90 held, a piece of 10 still fits and one of 11 is refused.
    if (data.size() > kMaximumResponseDataLength - held) {
        // Stop reading before the buffer outgrows what could ever be read.
        m_responseTooLarge = true;
        m_responseData.reset();
        auto error = platform::Error(kMPWebDAVErrorDomain, kMPWebDAVErrorResponseTooLarge,
            platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey,
                platform::Value(std::string("The server's answer is too large.")) } }));
        dropSession();
        notifyOperationDidFailWithError(error);
        setRunning(false);
        return;
    }
    if (!m_responseData)
        m_responseData = std::move(data);
    else
        m_responseData->insert(m_responseData->end(), data.begin(), data.end());
}

void MPWebDAVOperation::didReceiveChallenge(MPURLSession& session, const MPURLTaskRef&,
    const platform::URLAuthenticationChallenge& challenge,
    std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion)
{
    m_thread.check();
    if (&session != m_session.get()) {
        completion(URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
        return;
    }
    handleAuthenticationChallenge(challenge, std::move(completion));
}

void MPWebDAVOperation::handleAuthenticationChallenge(const platform::URLAuthenticationChallenge& challenge,
    std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion)
{
    // The refused response is kept for its status: if the task then ends as cancelled,
    // mappedTaskError reports that status, say 401, instead. A challenge with no failure response
    // leaves null here and a status of 0.
    m_HTTPResponse = challenge.failureResponse;
    m_protectionSpace = MPWebDAVProtectionSpace::protectionSpaceWithURLProtectionSpace(challenge.protectionSpace);
    m_protectionSpace->setPath(m_repositoryURL.path());
    // The handlers give the login only to the repository's own scheme, host
    // and port.
    MPWebDAVChallengeHandler::handleAuthenticationChallenge(challenge, m_repositoryURL, shared_from_this(), std::move(completion));
}

void MPWebDAVOperation::requestNewBodyStream(MPURLSession& session, const MPURLTaskRef&,
    std::function<void(std::shared_ptr<platform::InputStream>)> completion)
{
    m_thread.check();
    // A stream already read cannot be sent again, so the body is serialized anew.
    // serializeWithError returns the error, so a true result means that it failed.
    if (&session != m_session.get() || !m_HTTPRequest || m_HTTPRequest->serializeWithError()) {
        completion(nullptr);
        return;
    }
    completion(m_HTTPRequest->httpBodyStream());
}

void MPWebDAVOperation::didCompleteWithError(MPURLSession& session, const MPURLTaskRef&, const std::optional<platform::Error>& error,
    bool)
{
    m_thread.check();
    if (&session != m_session.get())
        return;
    // Keeps the session (and this operation) while the step runs.
    auto keepSession = m_session;
    auto keepSelf = shared_from_this();
    // The answer lives for the length of this step: whoever needs it calls takeResponseData before
    // onSessionDidFinishLoading returns, as the buffer is cleared right after.
    if (!error) {
        onSessionDidFinishLoading();
        m_responseData.reset();
    } else {
        m_responseData.reset();
        notifyOperationDidFailWithError(mappedTaskError(*error));
        setRunning(false);
        if (error->is(platform::kURLErrorDomain, platform::kURLErrorCancelled)) {
            if (m_session == keepSession)
                m_session.reset();
            return;
        }
    }
    // The delegate or an observer may have started the operation again during the step, and then
    // m_session is a new session that must stay. keepSession holds the old one alive, so its
    // address cannot be reused and the comparison stays valid.
    if (m_session == keepSession)
        dropSession();
}

void MPWebDAVOperation::onSessionDidFinishLoading()
{
    const int status = responseStatusCode();
    // Statuses of 400 and above were reported when the response came, so this mainly catches a
    // redirect that was not followed, such as 302. A 207 counts as success. The delegate is called
    // before the running state ends.
    if (status >= 300)
        notifyOperationDidFailWithError(statusError(status));
    else
        notifyOperationDidFinish();
    setRunning(false);
}

// ---- reports -----------------------------------------------------------------------

void MPWebDAVOperation::notifyOperationDidFinish()
{
    if (auto delegate = m_delegate.lock())
        delegate->operationDidFinishSuccessfully(*this);
}

void MPWebDAVOperation::notifyOperationDidFailWithError(const platform::Error& error)
{
    if (auto delegate = m_delegate.lock())
        delegate->operationDidFailWithError(*this, error);
}

// ---- helpers -----------------------------------------------------------------------

std::optional<platform::Data> MPWebDAVOperation::takeResponseData()
{
    auto data = std::move(m_responseData);
    // Moving from an optional leaves it engaged with a moved-from value, so it has to be reset for
    // the next answer to start empty.
    m_responseData.reset();
    return data;
}

void MPWebDAVOperation::dropSession()
{
    // m_session is cleared before the cancelling, so events raised by it no longer match and are
    // ignored.
    if (auto session = std::exchange(m_session, nullptr))
        session->cancelAllTasksAndInvalidate();
}

int MPWebDAVOperation::responseStatusCode() const
{
    return m_HTTPResponse ? m_HTTPResponse->statusCode() : 0;
}

platform::Error MPWebDAVOperation::statusError(int status)
{
    return platform::Error(kMPWebDAVErrorDomain, status,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey,
            platform::Value(platform::HTTPURLResponse::localizedStringForStatusCode(status)) } }));
}

platform::Error MPWebDAVOperation::mappedTaskError(const platform::Error& error) const
{
    const int status = responseStatusCode();
    // A task cancelled after a known status is reported by that status: cancelled after a 401, it
    // becomes error 401 with its text.
    if (error.is(platform::kURLErrorDomain, platform::kURLErrorCancelled) && status >= 300)
        return statusError(status);
    platform::Value userInfo = error.userInfo().isDictionary() ? error.userInfo() : platform::Value::dictionary();
    userInfo.remove(platform::Error::kLocalizedDescriptionKey);
    // The code for a cancelled login can also arrive when the user cancelled nothing; it then
    // becomes 401 with a message about the credentials. If the user did cancel, the original code
    // is kept and the error carries no description.
    if (error.is(platform::kURLErrorDomain, platform::kURLErrorUserCancelledAuthentication) && !m_cancelledByUser) {
        userInfo.set(platform::Error::kLocalizedDescriptionKey,
            platform::Value(platform::Bundle::mainBundle()->localizedString("cTheCredentialsForThisCloud_Message", "")));
        return platform::Error(platform::kURLErrorDomain, 401, std::move(userInfo));
    }
    return platform::Error(error.domain(), error.code(), std::move(userInfo));
}
