/*
 * Carries one IPP request over HTTP and turns whatever comes back into a response, an error or
 * both for the delegate. start() builds the POST, the session and its task; session events pass
 * through IPPSessionDelegate, which drops those of a task that is no longer current and collects
 * the body in the handler. Completion leads to onFinishLoadingWithHTTPStatusCode or
 * onDidFinishWithError, which report and then call stop(). A running handler owns itself until
 * stop(), which also clears the delegate, so a delegate must be set again before another start().
 */
#include "discovery/ipp/IPPConnectionHandler.h"

#include "discovery/ipp/IPPMessageStream.h"
#include "discovery/ipp/IPPRequest.h"
#include "discovery/ipp/IPPText.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLError.h"

namespace {

// Builds an error in the IPP domain whose description is looked up from the status, or is empty
// for a status without one. The underlying error, if given, keeps the HTTP or transport cause.
platform::Error ippError(int status, std::optional<platform::Error> underlying = std::nullopt)
{
    platform::Value info = platform::Value::dictionary();
    info.set(platform::Error::kLocalizedDescriptionKey, IPPResponse::statusDescriptionForStatusCode(status).value_or(""));
    platform::Error error(kIPPErrorDomain, status, info);
    return underlying ? error.withUnderlyingError(*underlying) : error;
}

// Sessions whose events go to a mode the transfer's sources are not served
// in hand their events through here, in order for each task.
std::shared_ptr<platform::OperationQueue> transferEventsQueue()
{
    // Created on first use and shared by all handlers that need it.
    static auto queue = platform::OperationQueue::create("IPP connection events");
    return queue;
}

} // namespace

// The session's delegate: hands every event to the handler on the handler's
// thread (through `hop`), where the handler may have stopped or gone.
class IPPSessionDelegate : public platform::URLSessionDelegate, public std::enable_shared_from_this<IPPSessionDelegate> {
public:
    using Hop = std::function<void(std::function<void()>)>;
    // The handler is held weakly, so the session's delegate does not keep it alive. `hop` is
    // chosen in start() and decides on which thread the handler's state is touched.
    IPPSessionDelegate(std::weak_ptr<IPPConnectionHandler> handler, Hop hop) : m_handler(std::move(handler)), m_hop(std::move(hop)) { }

    void willPerformHTTPRedirection(platform::URLSession&, platform::URLSessionTask&, const std::shared_ptr<platform::HTTPURLResponse>&,
        const std::shared_ptr<platform::URLRequest>&, std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override
    {
        completion(nullptr); // the redirection answer itself ends the exchange
    }

    // The completion is called on every path that the handler's delegate does not take over.
    // Returning true hands that duty to the delegate; no delegate, a false result or a stopped
    // handler falls back to default handling, so the task is not left waiting.
    void didReceiveChallenge(platform::URLSession&, platform::URLSessionTask& task, const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion) override
    {
        // `keep` holds this object until the hopped event has run, as current() reads its members;
        // `task` is held for the identity check.
        m_hop([this, keep = shared_from_this(), task = task.shared_from_this(), challenge, completion = std::move(completion)] {
            auto handler = current(*task);
            auto delegate = handler ? handler->m_delegate : nullptr;
            if (delegate && delegate->connectionHandlerDidReceiveAuthenticationChallenge(*handler, challenge, completion))
                return;
            completion(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
        });
    }

    // Called when the body has to be sent again, so the request is asked for its stream anew. If
    // the handler has stopped or the request is gone, null is passed rather than leaving the
    // completion uncalled.
    void needNewBodyStream(platform::URLSession&, platform::URLSessionTask& task, std::function<void(std::shared_ptr<platform::InputStream>)> completion) override
    {
        m_hop([this, keep = shared_from_this(), task = task.shared_from_this(), completion = std::move(completion)] {
            auto handler = current(*task);
            auto request = handler ? handler->m_request.lock() : nullptr;
            completion(request ? request->messageStream() : nullptr);
        });
    }

    void didReceiveResponse(platform::URLSession&, platform::URLSessionDataTask& task, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override
    {
        m_hop([this, keep = shared_from_this(), task = task.shared_from_this(), response] {
            if (auto handler = current(*task)) {
                // A new response header starts a new body; bytes gathered under an earlier header
                // would otherwise end up in front of the IPP message.
                handler->m_data.clear();
                handler->m_HTTPResponse = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
            }
        });
        // Called at once, without waiting for the hop: the loading goes on whatever the handler
        // does, and a handler that has stopped simply ignores the data.
        completion(platform::URLSessionResponseDisposition::Allow);
    }

    void didReceiveData(platform::URLSession&, platform::URLSessionDataTask& task, const platform::Data& data) override
    {
        m_hop([this, keep = shared_from_this(), task = task.shared_from_this(), data] {
            auto handler = current(*task);
            if (!handler)
                return;
            // Checked before the bytes are appended. The limit is 16 * 1024 * 1024 = 16777216
            // bytes: a body of exactly that size is kept, one byte more ends the exchange.
            if (handler->m_data.size() + data.size() > IPPConnectionHandler::kMaximumResponseBodySize) {
                handler->m_bodyTooLarge = true;
                // Only the transfer is cancelled. m_task stays set, so that the completion event
                // still passes current() and can report the flag as an error.
                handler->m_task->cancel();
                return;
            }
            handler->m_data.insert(handler->m_data.end(), data.begin(), data.end());
        });
    }

    void didCompleteWithError(platform::URLSession&, platform::URLSessionTask& task, const std::optional<platform::Error>& error) override
    {
        m_hop([this, keep = shared_from_this(), task = task.shared_from_this(), error] {
            auto handler = current(*task);
            if (!handler)
                return;
            // Tested before `error`, because the cancellation made for an oversized body may
            // itself arrive as an error and would hide the real reason.
            if (handler->m_bodyTooLarge) {
                handler->deliver([handler] {
                    handler->notifyIPPError(platform::Error(kIPPErrorDomain, 0x0500));
                    handler->stop();
                });
                return;
            }
            if (error) {
                handler->deliver([handler, error = *error] { handler->onDidFinishWithError(error); });
                return;
            }
            // 0 stands for a completion without an HTTP response; it matches no known status and
            // so ends as the general error.
            const int status = handler->m_HTTPResponse ? handler->m_HTTPResponse->statusCode() : 0;
            // The body is moved out and the handler captured strongly, since with a delegate queue
            // this event runs later, as an operation of that queue.
            handler->deliver([handler, status, body = std::move(handler->m_data)] { handler->onFinishLoadingWithHTTPStatusCode(status, body); });
        });
    }

private:
    // The handler when the task is still its running exchange; on the
    // handler's thread only.
    std::shared_ptr<IPPConnectionHandler> current(const platform::Object& task) const
    {
        // Comparing the task's identity drops late events of an exchange that was stopped or
        // replaced, such as the plain one after an upgrade. Both pointers are compared as
        // platform::Object, the type the argument has.
        auto handler = m_handler.lock();
        if (!handler || !handler->m_task || static_cast<const platform::Object*>(handler->m_task.get()) != &task)
            return nullptr;
        handler->checkThread();
        return handler;
    }

    std::weak_ptr<IPPConnectionHandler> m_handler;
    Hop m_hop;
};

std::shared_ptr<IPPConnectionHandler> IPPConnectionHandler::connectionForRequest(const std::shared_ptr<IPPRequest>& request, std::string target)
{
    return std::make_shared<IPPConnectionHandler>(request, std::move(target));
}

IPPConnectionHandler::IPPConnectionHandler(const std::shared_ptr<IPPRequest>& request, std::string target)
    : m_request(request), m_targetURI(std::move(target))
{
}

IPPConnectionHandler::~IPPConnectionHandler()
{
    if (m_task)
        m_task->cancel();
    if (m_session)
        m_session->invalidateAndCancel();
}

std::optional<std::string> IPPConnectionHandler::HTTPURLForIPPTargetURL(const std::string& target, bool useEncryption)
{
    auto url = platform::URL::parse(target);
    if (!url || !url->host())
        return std::nullopt;
    // A missing port and an explicit 0 both become 631, the IPP port, and this holds for http and
    // https targets too.
    const int port = url->port().value_or(0) != 0 ? *url->port() : 631;
    std::string path = platform::percentEncode(url->path(), platform::URLCharacters::PathAllowed);
    // An empty path becomes "/", and a slash at the end of the target is put back if the parsed
    // path lacks it, as a server may treat the two paths as different.
    if (path.empty() || (target.ends_with("/") && !path.ends_with("/")))
        path += "/";
    const std::string& scheme = url->scheme();
    const bool secure = scheme == "https" || scheme == "ipps" || useEncryption;
    std::string host = platform::percentEncode(*url->host(), platform::URLCharacters::HostAllowed);
    // An IPv6 address needs brackets, or its colons would run into the port: "::1" becomes
    // "[::1]". This replaces the percent-encoded form made above.
    if (url->host()->find(':') != std::string::npos)
        host = joinText({ "[", *url->host(), "]" });
    return joinText({ secure ? "https" : "http", "://", host, ":", std::to_string(port), path });
}

// Builds the POST anew for each start, so a restart after 426 asks the request for its body again.
// Returns null when the target gives no URL.
std::shared_ptr<platform::URLRequest> IPPConnectionHandler::HTTPRequestForIPPRequest(IPPRequest& request, const std::string& target,
    bool useEncryption)
{
    auto url = HTTPURLForIPPTargetURL(target, useEncryption);
    if (!url)
        return nullptr;
    auto http = std::make_shared<platform::URLRequest>(platform::URL::parse(*url), platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
        request.timeoutInterval());
    http->setHTTPMethod("POST");
    http->setValue("application/ipp", "Content-Type");
    // A streamed body has no length known beforehand, hence chunked; without a stream the encoded
    // message is sent as one block.
    if (auto stream = request.messageStream()) {
        http->setHTTPBodyStream(stream);
        http->setValue("chunked", "Transfer-Encoding");
    } else {
        http->setHTTPBody(request.dataRepresentation());
    }
    return http;
}

// Maps an HTTP status to an IPP one and keeps the original underneath: 404 gives 0x0406, while
// 302, like others not listed, gives 0x0502 with 302 as the underlying code.
platform::Error IPPConnectionHandler::IPPErrorForHTTPErrorCode(int httpStatus)
{
    int status = 0x0502;
    switch (httpStatus) {
    case 400: status = 0x0400; break;
    case 401: status = 0x0403; break;
    case 403: status = 0x0401; break;
    case 404: status = 0x0406; break;
    case 407: status = 0x0403; break;
    case 408: status = 0x0405; break;
    case 410: status = 0x0407; break;
    default: break;
    }
    return ippError(status, platform::Error(kIPPHTTPErrorDomain, httpStatus));
}

// Singles out authentication errors and time-outs; other transport errors, such as a refused
// connection or a bad URL, become 0x0502. The transport error stays attached.
platform::Error IPPConnectionHandler::IPPErrorForNSURLError(const platform::Error& transportError)
{
    int status = 0x0502;
    if (transportError.code() == platform::kURLErrorUserAuthenticationRequired
        || transportError.code() == platform::kURLErrorUserCancelledAuthentication)
        status = 0x0402;
    else if (transportError.code() == platform::kURLErrorTimedOut)
        status = 0x0405;
    return ippError(status, transportError);
}

void IPPConnectionHandler::deliver(std::function<void()> event)
{
    if (m_delegateQueue)
        m_delegateQueue->addOperation(std::move(event));
    else
        event();
}

// Begins an exchange; a call while one is running does nothing. A bad target or a failure to
// create the task is reported to the delegate before start() returns, so callers must be ready for
// the callback during this call.
void IPPConnectionHandler::start()
{
    checkThread();
    if (m_task)
        return;
    auto request = m_request.lock();
    if (!request)
        return;
    auto self = shared_from_this();
    auto http = HTTPRequestForIPPRequest(*request, m_targetURI, m_useEncryption);
    if (!http) {
        notifyIPPError(IPPErrorForNSURLError(platform::Error(platform::kURLErrorDomain, platform::kURLErrorBadURL)));
        stop();
        return;
    }
    // Events reach the given run loop (else this thread's) in the given mode
    // (else the default mode). The transfer runs on that run loop when the
    // mode is one its sources are served in (the common modes); for any other
    // mode it runs on the URL loading system's thread, so that a run in that
    // mode alone still completes it.
    std::shared_ptr<platform::RunLoop> loop = m_runLoop ? m_runLoop : platform::RunLoop::current();
    const std::string mode = m_runLoopMode.empty() ? std::string(platform::kDefaultRunLoopMode) : m_runLoopMode;
    IPPSessionDelegate::Hop hop;
    // Each event crosses threads once: with a queue the hop runs it in place and deliver() moves
    // the result, otherwise the hop moves it to the run loop and deliver() runs it in place.
    if (m_delegateQueue)
        hop = [](std::function<void()> event) { event(); }; // deliver() hands the results to the queue
    else
        hop = [loop, mode](std::function<void()> event) { loop->perform(std::move(event), mode); };
    auto sessionDelegate = std::make_shared<IPPSessionDelegate>(self, std::move(hop));
    platform::URLSessionConfiguration configuration;
    configuration.httpShouldSetCookies = false;
    if (m_delegateQueue || mode == platform::kDefaultRunLoopMode || mode == platform::kRunLoopCommonModes)
        m_session = platform::URLSession::create(configuration, sessionDelegate, loop);
    else
        m_session = platform::URLSession::create(configuration, sessionDelegate, transferEventsQueue());
    // Leftovers of an earlier exchange are cleared before the new task can deliver anything.
    m_data.clear();
    m_HTTPResponse.reset();
    m_bodyTooLarge = false;
    m_task = http->httpBodyStream() ? m_session->uploadTaskWithStreamedRequest(http) : m_session->dataTaskWithRequest(http);
    if (!m_task) {
        notifyIPPError(ippError(0x0502));
        stop();
        return;
    }
    // From here the handler keeps itself alive, so the caller may let go of it. stop() breaks this
    // cycle, which is why every way an exchange ends has to reach it.
    m_selfWhileRunning = self;
    m_task->resume();
}

// Ends the exchange without telling the delegate. It may be called repeatedly or before start(),
// as each member is tested first.
void IPPConnectionHandler::stop()
{
    checkThread();
    // The self-reference may be the last one; holding it in a local until the function returns
    // keeps the members below valid.
    auto keep = std::move(m_selfWhileRunning);
    m_selfWhileRunning.reset();
    if (m_task) {
        // m_task is emptied before cancel(), so events caused by the cancellation no longer match
        // in current() and are dropped.
        auto task = std::move(m_task);
        m_task.reset();
        task->cancel();
    }
    if (m_session) {
        auto session = std::move(m_session);
        m_session.reset();
        session->finishTasksAndInvalidate();
    }
    m_delegate.reset();
}

void IPPConnectionHandler::onDidFinishWithError(const platform::Error& error)
{
    checkThread();
    // The delegate may call stop() while being notified and so release the self-reference; `keep`
    // lets the stop() below run on a living object.
    auto keep = shared_from_this();
    notifyIPPError(IPPErrorForNSURLError(error));
    stop();
}

// Decides by status: 200 is decoded, a first 426 restarts the exchange, anything else becomes an
// error. An IPP refusal therefore arrives through the 200 branch, with its status inside the
// message.
void IPPConnectionHandler::onFinishLoadingWithHTTPStatusCode(int status, const platform::Data& body)
{
    checkThread();
    auto keep = shared_from_this();
    if (status == 200) {
        decodeIPPMessageFromData(body);
        stop();
        return;
    }
    // With a limit of 1, the first 426 finds m_upgrades at 0 and restarts; a second finds 1 and is
    // reported as an error. Neither the count nor m_useEncryption is reset, so later starts of
    // this handler stay encrypted.
    if (status == 426 && m_upgrades < kMaximumUpgrades) {
        // stop() clears m_delegate, so it is saved and put back; otherwise the restarted exchange
        // would have nobody to report to.
        auto delegate = m_delegate;
        stop();
        ++m_upgrades;
        m_useEncryption = true;
        m_delegate = std::move(delegate);
        start();
        return;
    }
    notifyIPPError(IPPErrorForHTTPErrorCode(status));
    stop();
}

namespace {

// Counts what the decoder takes, so the rest of the body can follow it.
class CountingReader : public IPPBytesReader {
public:
    // `count` belongs to the caller and has to outlive the reader, which the decoder owns. Both
    // ways of reading add to it, so the sum is the offset at which the decoder stopped.
    CountingReader(std::unique_ptr<IPPBytesReader> inner, std::size_t& count) : m_inner(std::move(inner)), m_count(count) { }
    long readData(std::uint8_t* buffer, std::size_t length) override
    {
        const long got = m_inner->readData(buffer, length);
        // Zero and negative results are not counted; cast to an unsigned size, a negative one
        // would wreck the offset.
        if (got > 0)
            m_count += static_cast<std::size_t>(got);
        return got;
    }
    const std::uint8_t* borrow(std::size_t length, std::size_t& got) override
    {
        const std::uint8_t* at = m_inner->borrow(length, got);
        m_count += got;
        return at;
    }

private:
    std::unique_ptr<IPPBytesReader> m_inner;
    std::size_t& m_count;
};

} // namespace

// Splits a 200 body into the IPP message and the data after it. Of 300 bytes with 280 consumed by
// the decoder, the last 20 go to the delegate's output stream. The delegate hears of the response
// first, then is asked for a stream, then is told that the data is done.
void IPPConnectionHandler::decodeIPPMessageFromData(const platform::Data& body)
{
    checkThread();
    std::size_t consumed = 0;
    std::shared_ptr<IPPResponse> response;
    if (auto reader = IPPBytesReader::readerWithBytes(body.data(), body.size()))
        response = IPPMessage::messageWithReader<IPPResponse>(std::make_unique<CountingReader>(std::move(reader), consumed));
    // No message could be read from the body, so the delegate gets an error and no response.
    if (!response) {
        notifyIPPError(platform::Error(kIPPErrorDomain, 0x0500));
        return;
    }
    std::optional<platform::Error> error;
    // An unsuccessful status does not discard the message: the delegate receives the decoded
    // response along with the error.
    if (!response->successfulOk())
        error = response->status();
    // The local copy keeps the delegate alive for all three calls, even if the first one stops the
    // handler and so clears m_delegate.
    auto delegate = m_delegate;
    if (!delegate)
        return;
    delegate->connectionHandlerDidReceiveResponse(*this, response, error);
    auto output = delegate->connectionHandlerDataStreamForResponse(*this, response);
    if (output) {
        output->open();
        auto rest = platform::InputStream::withData(platform::Data(body.begin() + static_cast<std::ptrdiff_t>(consumed), body.end()));
        rest->open();
        transferContentsTo(*rest, output.get());
        rest->close();
        output->close();
    }
    // Called also when the delegate supplied no stream, with `output` null, so it marks the end of
    // each decoded answer.
    delegate->connectionHandlerDidReceiveDataStream(*this, output, response);
}

// A null response tells the delegate that no IPP message was decoded. The local copy keeps it
// alive if it stops the handler from inside the call.
void IPPConnectionHandler::notifyIPPError(const platform::Error& error)
{
    if (auto delegate = m_delegate)
        delegate->connectionHandlerDidReceiveResponse(*this, nullptr, error);
}
