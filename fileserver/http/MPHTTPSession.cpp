/*
 * Runs one HTTP exchange over a pair of streams, driven by run loop events and timers. stream()
 * sorts the events: arriving bytes go to the request object, which calls back into the session
 * once its head, its whole body or a failure is known. Those callbacks build the one response and
 * hand it to startResponse(), after which writeResponseData() sends it portion by portion. A set
 * m_response makes later load or failure callbacks do nothing, m_finished lets the delegate hear
 * of only one end, from finish() or notifyError(), and m_closed shuts out stream events.
 */
#include "fileserver/http/MPHTTPSession.h"

#include <cerrno>

#include "platform/foundation/FoundationErrors.h"

// A status not listed, 500 among them, gets the phrase of 500, so there is text to send with
// whatever code comes in.
std::string MPHTTPSessionReasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 507:
        return "Insufficient Storage";
    default:
        return "Internal Server Error";
    }
}

std::shared_ptr<MPHTTPSession> MPHTTPSession::create(std::shared_ptr<platform::InputStream> input,
    std::shared_ptr<platform::OutputStream> output, std::shared_ptr<platform::RunLoop> runLoop, std::string mode,
    MPHTTPSessionTimeouts timeouts)
{
    if (!input || !output)
        return nullptr;
    // The constructor is private, so make_shared cannot reach it. weak_from_this() works only once
    // this pointer owns the session, which is why the set-up happens here and not in the
    // constructor.
    std::shared_ptr<MPHTTPSession> session(new MPHTTPSession());
    session->m_input = std::move(input);
    session->m_output = std::move(output);
    session->m_runLoop = runLoop ? std::move(runLoop) : platform::RunLoop::current();
    session->m_mode = mode.empty() ? std::string(platform::kDefaultRunLoopMode) : std::move(mode);
    session->m_timeouts = timeouts;
    // Both streams get their delegate and run loop before either is opened, so that no event of
    // the opening finds them without a receiver.
    for (platform::Stream* stream : { static_cast<platform::Stream*>(session->m_input.get()),
             static_cast<platform::Stream*>(session->m_output.get()) }) {
        stream->setDelegate(session);
        stream->scheduleInRunLoop(session->m_runLoop, session->m_mode);
    }
    session->m_input->open();
    session->m_output->open();
    // addTimer() needs the m_runLoop and m_mode set above. By default the head gets 30 seconds and
    // the whole exchange 3600, both counted from here, while the idle limit of 60 starts afresh
    // whenever bytes move.
    session->m_headTimer = session->addTimer(timeouts.head, &MPHTTPSession::headTimedOut);
    session->m_requestTimer = session->addTimer(timeouts.request, &MPHTTPSession::timeOut);
    session->restartIdleTimer();
    return session;
}

std::shared_ptr<platform::Timer> MPHTTPSession::addTimer(double seconds, void (MPHTTPSession::*fire)())
{
    // The session owns its timers, so a strong reference in the callback would form a cycle and
    // keep the session alive.
    std::weak_ptr<MPHTTPSession> weak = weak_from_this();
    auto timer = platform::Timer::create(seconds, false, [weak, fire](platform::Timer&) {
        if (auto self = weak.lock(); self && !self->m_closed)
            ((*self).*fire)();
    });
    m_runLoop->addTimer(timer, m_mode);
    return timer;
}

void MPHTTPSession::headTimedOut()
{
    // The timer is not stopped when the head arrives: with a body still coming in at 30 seconds it
    // fires, and must then do nothing.
    if (!request()->isHeaderCompleted())
        timeOut();
}

void MPHTTPSession::timeOut()
{
    if (m_finished)
        return;
    // Once an answer is chosen, a 408 can no longer take its place, so the session ends with an
    // error instead.
    if (m_response) {
        notifyError(platform::Error(platform::kPOSIXErrorDomain, ETIMEDOUT));
        return;
    }
    // Whatever of the body arrived is not kept.
    request()->abandon();
    HTTPSessionRequestDidFail(*request(), 408);
}

void MPHTTPSession::markRefused()
{
    if (m_refused)
        return;
    // Only the first call arms the timer; repeated calls do not push the limit back.
    m_refused = true;
    m_refusedTimer = addTimer(m_timeouts.refused, &MPHTTPSession::timeOut);
}

MPHTTPSession::~MPHTTPSession() { close(); }

const std::shared_ptr<MPHTTPSessionRequest>& MPHTTPSession::request()
{
    // Made on first use because it needs weak_from_this(), which is still empty while the session
    // is constructed.
    if (!m_request)
        m_request = std::make_shared<MPHTTPSessionRequest>(weak_from_this());
    return m_request;
}

void MPHTTPSession::close()
{
    if (m_closed)
        return;
    // Set before the streams are touched, so that stream() ignores an event raised while they
    // close.
    m_closed = true;
    stopTimers();
    for (platform::Stream* stream : { static_cast<platform::Stream*>(m_input.get()),
             static_cast<platform::Stream*>(m_output.get()) }) {
        stream->close();
        stream->setDelegate({});
        stream->removeFromRunLoop(m_runLoop, m_mode);
    }
    // An unfinished or temporary body is removed, but a complete one in a file the delegate named
    // stays. m_request is tested directly because request() would create one just to abandon it.
    if (m_request) {
        m_request->abandon();
        m_request->discardTemporaryBody();
    }
}

void MPHTTPSession::stopTimers()
{
    for (const auto& timer : { m_headTimer, m_idleTimer, m_requestTimer, m_refusedTimer })
        if (timer)
            timer->invalidate();
}

void MPHTTPSession::restartIdleTimer()
{
    // The old timer is replaced, so the limit counts from the last bytes read or written.
    if (m_idleTimer)
        m_idleTimer->invalidate();
    std::weak_ptr<MPHTTPSession> weak = weak_from_this();
    m_idleTimer = platform::Timer::create(m_timeouts.idle, false, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->notifyError(platform::Error(platform::kPOSIXErrorDomain, ETIMEDOUT));
    });
    m_runLoop->addTimer(m_idleTimer, m_mode);
}

void MPHTTPSession::stream(platform::Stream& stream, platform::StreamEvent event)
{
    if (m_closed)
        return;
    // A callback may drop the last outside reference to the session; this one keeps the members
    // valid until the event is handled.
    const auto keep = shared_from_this();
    if (&stream == m_input.get() && event == platform::kStreamEventHasBytesAvailable)
        readRequestData();
    else if (&stream == m_output.get() && event == platform::kStreamEventHasSpaceAvailable)
        writeResponseData();
    else if (event == platform::kStreamEventErrorOccurred)
        notifyError(stream.streamError().value_or(platform::Error(platform::kPOSIXErrorDomain, EIO)));
    else if (&stream == m_input.get() && event == platform::kStreamEventEndEncountered && !request()->hasArrived()
        && !m_response)
        // The client went before its request was whole: nothing is kept.
        notifyError(platform::Error(platform::kPOSIXErrorDomain, ECONNRESET));
}

void MPHTTPSession::readRequestData()
{
    const auto& current = request();
    if (current->hasArrived() || current->hasFailed() || !m_input->hasBytesAvailable())
        return;
    if (!m_buffer)
        m_buffer = std::make_unique<std::uint8_t[]>(kReadBufferSize);
    const long count = m_input->read(m_buffer.get(), kReadBufferSize);
    if (count <= 0)
        return;
    // Only bytes that really came in count as movement: a read that yields nothing returns above
    // and leaves the idle limit running.
    restartIdleTimer();
    current->appendData(m_buffer.get(), static_cast<std::size_t>(count));
}

std::optional<platform::URL> MPHTTPSession::URLforSessionRequestBody(MPHTTPSessionRequest& request)
{
    const auto target = delegate();
    return target ? target->fileURLForHTTPSession(*this, request) : std::nullopt;
}

void MPHTTPSession::HTTPSessionRequestDidReceiveHead(MPHTTPSessionRequest& request)
{
    if (const auto target = delegate())
        target->HTTPSessionDidReceiveRequestHead(*this, request);
}

void MPHTTPSession::sessionRequestWantsContinue(MPHTTPSessionRequest& request)
{
    const auto target = delegate();
    if (target && !target->HTTPSessionShouldContinue(*this, request)) {
        // The client waits for a word before it sends its body: the final
        // answer (a refusal) goes out now, and the body is not waited for.
        if (m_headTimer)
            m_headTimer->invalidate();
        auto response = std::make_shared<MPHTTPSessionResponse>();
        // The refusal is filled in through the same call that answers a whole request, so here the
        // delegate gets a request whose body is not complete.
        target->HTTPSessionDidDownloadRequest(*this, request, *response);
        startResponse(std::move(response));
        return;
    }
    m_interim = "HTTP/1.1 100 Continue\r\n\r\n";
    // Kept apart from the response with its own offset, because the stream may take only a part:
    // if 10 of the 25 bytes go out, the next call sends the other 15.
    m_interimOffset = 0;
    writeResponseData();
}

void MPHTTPSession::HTTPSessionRequestDidCompleteLoad(MPHTTPSessionRequest& request)
{
    if (m_response)
        return; // answered before its body arrived
    if (m_headTimer)
        m_headTimer->invalidate();
    auto response = std::make_shared<MPHTTPSessionResponse>();
    if (const auto target = delegate())
        target->HTTPSessionDidDownloadRequest(*this, request, *response);
    startResponse(std::move(response));
}

void MPHTTPSession::HTTPSessionRequestDidFail(MPHTTPSessionRequest&, int statusCode)
{
    // A body that fails after the answer was chosen, for instance after a refused "100-continue",
    // changes nothing.
    if (m_response)
        return;
    if (m_headTimer)
        m_headTimer->invalidate();
    auto response = std::make_shared<MPHTTPSessionResponse>();
    static_cast<void>(response->setStatusCode(statusCode, MPHTTPSessionReasonPhrase(statusCode)));
    startResponse(std::move(response));
}

void MPHTTPSession::startResponse(std::shared_ptr<MPHTTPSessionResponse> response)
{
    // Must be set before the write, since writeResponseData() returns at once without a response.
    // The write is tried here because the space event may have come earlier, when there was
    // nothing to send.
    m_response = std::move(response);
    m_response->startContentWriting();
    writeResponseData();
}

void MPHTTPSession::writeResponseData()
{
    if (m_closed || !m_output->hasSpaceAvailable())
        return;
    // The interim reply has to leave whole before the first byte of the final response, or the two
    // would mix on the wire. The method returns after the write, and the next space event brings
    // it back.
    if (m_interimOffset < m_interim.size()) {
        const long written = m_output->write(reinterpret_cast<const std::uint8_t*>(m_interim.data()) + m_interimOffset,
            m_interim.size() - m_interimOffset);
        if (written < 0) {
            notifyError(m_output->streamError().value_or(platform::Error(platform::kPOSIXErrorDomain, EIO)));
            return;
        }
        m_interimOffset += static_cast<std::size_t>(written);
        restartIdleTimer();
        return;
    }
    if (!m_response || m_response->isWriteCompleted())
        return;
    if (!m_response->writeNextPortionToStream(*m_output)) {
        finish();
        return;
    }
    restartIdleTimer();
    if (m_response->isWriteCompleted())
        finish();
    else
        // Go on in the next turn rather than wait for another event: the
        // stream reports space again only after a write.
        m_runLoop->perform([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->writeResponseData();
        }, m_mode);
}

void MPHTTPSession::finish()
{
    if (m_finished)
        return;
    // Set before the output closes and the delegate is called, so that an error or timeout on the
    // way cannot report a second end.
    m_finished = true;
    stopTimers();
    // Nothing more goes out: the peer sees the end of the response.
    m_output->close();
    // A temporary body is gone before the delegate is told, so the delegate has to take what it
    // needs while it fills the response.
    request()->discardTemporaryBody();
    if (const auto target = delegate())
        target->HTTPSessionDidFinishProcessingRequest(*this, *request());
}

void MPHTTPSession::notifyError(const platform::Error& error)
{
    if (m_finished)
        return;
    m_finished = true;
    stopTimers();
    // The streams are not closed here; that is left to close(), which the destructor also calls.
    if (m_request) {
        m_request->abandon();
        m_request->discardTemporaryBody();
    }
    if (const auto target = delegate())
        target->HTTPSessionDidReportError(*this, error);
}
