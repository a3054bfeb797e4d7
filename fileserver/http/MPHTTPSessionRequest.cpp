/*
 * Turns the bytes of a connection into one parsed request with a stored body. appendData() feeds
 * the parser and, when the head is complete, lets setupBodyStorage() choose a place before the
 * body is passed on through the sink. completeRequest() then has the storage finish, possibly
 * later, and reports to the delegate. From arrival or failure on, further bytes are ignored.
 * Refusals by the parser and by the storage meet in appendData(), which picks the status.
 */
#include "fileserver/http/MPHTTPSessionRequest.h"

#include <unistd.h>


MPHTTPSessionRequest::MPHTTPSessionRequest(std::weak_ptr<MPHTTPSessionRequestDelegate> delegate)
    : m_delegate(std::move(delegate))
{
    // Returning false makes the parser fail, and appendData() turns that into a status. Only a
    // temporary body is counted: 1048576 bytes pass, one more is refused. Without a storage the
    // bytes are accepted and dropped.
    m_parser.setBodySink([this](const std::uint8_t* bytes, std::size_t length) {
        if (m_temporaryBodyPath) {
            m_temporaryBodyLength += length;
            if (m_temporaryBodyLength > kMaximumMemoryBodyLength) {
                m_temporaryBodyTooLong = true;
                return false;
            }
        }
        return !m_bodyStorage || m_bodyStorage->appendBodyData(bytes, length);
    });
}

MPHTTPSessionRequest::~MPHTTPSessionRequest()
{
    abandon();
    discardTemporaryBody();
}

void MPHTTPSessionRequest::appendData(const std::uint8_t* bytes, std::size_t length)
{
    if (hasArrived() || hasFailed())
        return;
    std::size_t used = m_parser.feed(bytes, length);
    const bool headArrived = !m_headCompleted && m_parser.isHeadComplete();
    // Updated before the delegate is called, because URL() and method() return nothing until it is
    // set.
    m_headCompleted = m_headCompleted || m_parser.isHeadComplete();
    if (headArrived)
        if (const auto delegate = m_delegate.lock())
            delegate->HTTPSessionRequestDidReceiveHead(*this);
    if (m_parser.state() == platform::HTTPRequestParser::State::HeadComplete) {
        setupBodyStorage();
        if (hasFailed())
            return;
        // The rest of the same block belongs to the body: of 700 bytes with a head of 300, this
        // call gets the 400 from offset 300 on.
        used += m_parser.feed(bytes + used, length - used);
    }
    if (m_parser.state() == platform::HTTPRequestParser::State::Failed) {
        // A body the storage refused is a storage failure, not the client's,
        // unless it outgrew the bound of a temporary body.
        const int status = m_parser.failureStatusCode();
        fail(m_temporaryBodyTooLong ? 413 : status == 500 ? 507 : status);
        return;
    }
    if (m_parser.isComplete())
        completeRequest();
}

void MPHTTPSessionRequest::setupBodyStorage()
{
    if (!m_parser.hasBody())
        return;
    const auto delegate = m_delegate.lock();
    // The delegate's file comes first and has no length limit here. Otherwise a chunked body,
    // whose length is not known ahead, goes to a temporary file, and a declared length decides
    // between memory (up to 1 MiB) and 413.
    const std::optional<platform::URL> url = delegate ? delegate->URLforSessionRequestBody(*this) : std::nullopt;
    if (url) {
        m_bodyStorage = MPHTTPSessionRequestBodyStorage::fileStorage(*url);
    } else if (m_parser.isChunked()) {
        // A chunked body is never held in memory; its temporary file is
        // bounded like a memory body and goes with the request.
        if (const auto temporary = MPHTTPSessionRequestBodyStorage::validURLForFile(std::nullopt)) {
            m_bodyStorage = MPHTTPSessionRequestBodyStorage::fileStorage(*temporary);
            // Remembered only when the file was opened, so discardTemporaryBody() does not unlink
            // a path this request never wrote to.
            if (m_bodyStorage)
                m_temporaryBodyPath = temporary->path();
        }
    } else if (*m_parser.contentLength() > kMaximumMemoryBodyLength) {
        fail(413);
        return;
    } else {
        m_bodyStorage = MPHTTPSessionRequestBodyStorage::memoryStorage(*m_parser.contentLength());
    }
    if (!m_bodyStorage) {
        fail(500);
        return;
    }
    // Comes last, so that the client is not invited to send a body before there is a place for it.
    if (delegate && platform::equalIgnoringASCIICase(m_parser.headerField("Expect").value_or(""), "100-continue"))
        delegate->sessionRequestWantsContinue(*this);
}

void MPHTTPSessionRequest::completeRequest()
{
    const auto finish = [this](bool stored) {
        m_completing = false;
        if (!stored) {
            fail(507);
            return;
        }
        // Set before the delegate is called, so that an abandon() from within that call leaves the
        // stored body alone.
        m_requestCompleted = true;
        if (const auto delegate = m_delegate.lock())
            delegate->HTTPSessionRequestDidCompleteLoad(*this);
    };
    if (!m_bodyStorage) {
        finish(true);
        return;
    }
    // From here hasArrived() is true, so bytes that come in while the storage finishes are
    // ignored.
    m_completing = true;
    // The answer may come after the request is gone. `finish` uses `this`, so the token is checked
    // before it runs.
    std::weak_ptr<bool> alive = m_alive;
    m_bodyStorage->completeInBackground([alive, finish](bool stored) {
        if (!alive.expired())
            finish(stored);
    });
}

void MPHTTPSessionRequest::fail(int statusCode)
{
    // The first failure decides the status, and the delegate hears of it once.
    if (hasFailed())
        return;
    m_failureStatus = statusCode;
    if (m_bodyStorage)
        m_bodyStorage->abandon();
    if (const auto delegate = m_delegate.lock())
        delegate->HTTPSessionRequestDidFail(*this, statusCode);
}

void MPHTTPSessionRequest::abandon()
{
    // A completed body is left in place: closing the session does not delete a file that was fully
    // received.
    if (m_bodyStorage && !m_requestCompleted)
        m_bodyStorage->abandon();
}

void MPHTTPSessionRequest::discardTemporaryBody()
{
    if (!m_temporaryBodyPath)
        return;
    // A sync still running would rename its copy to this path after the unlink and bring the file
    // back; abandoning the storage first prevents that.
    if (m_bodyStorage)
        m_bodyStorage->abandon();
    ::unlink(m_temporaryBodyPath->c_str());
    m_temporaryBodyPath.reset();
}

std::optional<platform::URL> MPHTTPSessionRequest::URL() const
{
    if (!m_headCompleted)
        return std::nullopt;
    const std::string& target = m_parser.target();
    // An origin-form target is a path, even one that starts with "//"
    // (read as a reference, "//photos/a.jpg" would name the host "photos").
    if (target.starts_with('/'))
        return platform::URL::parse("http://localhost" + target);
    static const platform::URL base = *platform::URL::parse("http://localhost/");
    return platform::URL::parse(target, base);
}

std::optional<std::string> MPHTTPSessionRequest::method() const
{
    return m_headCompleted ? std::optional<std::string>(m_parser.method()) : std::nullopt;
}

std::optional<platform::URL> MPHTTPSessionRequest::bodyFileURL() const
{
    return m_bodyStorage ? m_bodyStorage->bodyFileURL() : std::nullopt;
}

std::optional<platform::Data> MPHTTPSessionRequest::bodyData() const
{
    // Gives nothing for a body in a file, nor for a memory body that is not complete yet.
    return m_bodyStorage ? m_bodyStorage->bodyData() : std::nullopt;
}

std::string MPHTTPSessionRequest::description() const
{
    std::string text = "MPHTTPSessionRequest\n";
    if (!m_headCompleted) {
        text += "Incomplete header";
    } else {
        if (const auto url = URL())
            text += "Request URL: " + url->absoluteString() + "\n";
        text += "Request Method: " + m_parser.method() + "\n";
    }
    return text + "\nBody storage: " + (m_bodyStorage ? m_bodyStorage->description() : std::string("(null)"));
}
