/*
 * Accepts connections on one listening socket, keeps a session for each, and lets a request
 * through to the delegate only if its credentials and the delegate itself allow it. The sessions
 * call back for the request head, the file for the body, whether to go on and the answer, and the
 * credentials are checked afresh in each of these calls. That check leaves behind whether the
 * refusal was due to an old nonce, which the next challenge reads. A finished, failed or
 * pushed-out session leaves through removeSession; stop drops the rest directly.
 */
#include "fileserver/http/MPHTTPServer.h"

#include <algorithm>
#include <cerrno>

#include "core/security/MPBase64Encoder.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/FoundationErrors.h"

namespace http_server_detail {

// Strips spaces and tabs at both ends and keeps those inside. Text made of nothing else gives an
// empty string.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Keeps an absent parameter apart from an empty one, which matters for qop: only its absence
// selects the shorter digest formula.
std::optional<std::string> value(const std::map<std::string, std::string>& parameters, const std::string& key)
{
    const auto found = parameters.find(key);
    return found == parameters.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::string md5(const std::string& text) { return NSString_MPExtension::MD5Hash(text).value_or(""); }

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // The search goes on behind the inserted text, so a replacement is not scanned again. When
    // doubled backslashes are reduced, four in a row become two, not one.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace http_server_detail

MPHTTPServer::~MPHTTPServer() { stop(); }

bool MPHTTPServer::startWithPort(std::uint16_t port, std::shared_ptr<platform::RunLoop> runLoop, std::string mode)
{
    // A running server keeps its socket: a second call returns true even if it names another port,
    // so stop has to come first to change it.
    if (isRunning())
        return true;
    // weak_from_this works only if a shared_ptr owns the server; otherwise the socket gets an
    // empty delegate and nothing is reported back.
    m_listenSocket = MPSocket::create(port, std::move(runLoop), std::move(mode), weak_from_this());
    return isRunning();
}

void MPHTTPServer::stop()
{
    for (const auto& session : m_sessions) {
        // The delegate is removed before closing, so that a session cannot call back and change
        // m_sessions while this loop walks it.
        session->setDelegate({});
        session->close();
    }
    m_sessions.clear();
    m_listenSocket.reset();
}

void MPHTTPServer::setAuthorizationUserName(std::optional<std::string> userName, std::optional<std::string> password)
{
    m_userName = std::move(userName);
    m_password = std::move(password);
    m_credentialsUnavailable = false;
    // The cached value was encoded from the old name and password and is built again at the next
    // Basic request.
    m_basicAuthorizationData.reset();
}

// From here on each request is refused, and answered with 503, until setAuthorizationUserName is
// called again.
void MPHTTPServer::setCredentialsUnavailable()
{
    m_userName.reset();
    m_password.reset();
    m_credentialsUnavailable = true;
    m_basicAuthorizationData.reset();
}

// Counts only sessions still held; one that was pushed out or has finished no longer shows up.
std::uint32_t MPHTTPServer::numberOfRefusedConnections() const
{
    return static_cast<std::uint32_t>(
        std::count_if(m_sessions.begin(), m_sessions.end(), [](const auto& session) { return session->isRefused(); }));
}

void MPHTTPServer::socketDidFailWithError(MPSocket&, const platform::Error& error) { notifyError(error); }

void MPHTTPServer::socketDidAcceptConnection(MPSocket& socket, std::shared_ptr<platform::InputStream> input,
    std::shared_ptr<platform::OutputStream> output)
{
    // At the bound, a session already marked as refused gives up its place first. The new
    // connection is turned away only if there is none.
    if (m_sessions.size() >= kMaximumSessions && !pushOutRefusedSession()) {
        // Past the bound a connection is closed at once.
        input->close();
        output->close();
        return;
    }
    // The session runs on the listening socket's run loop and in its mode, so its callbacks arrive
    // on the same loop.
    auto session = MPHTTPSession::create(std::move(input), std::move(output), socket.runLoop(), socket.runLoopMode(),
        m_timeouts);
    if (!session) {
        // Only this connection is lost: the error is reported and the listening socket stays open.
        notifyError(platform::Error(platform::kPOSIXErrorDomain, -1));
        return;
    }
    session->setDelegate(weak_from_this());
    m_sessions.push_back(std::move(session));
}

void MPHTTPServer::removeSession(MPHTTPSession& session)
{
    // Detached first, so the close that follows later reports nothing back to the server.
    session.setDelegate({});
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const auto& s) { return s.get() == &session; });
    if (found == m_sessions.end())
        return;
    // Dropped in the next turn: the session is still on the stack.
    auto keep = *found;
    m_sessions.erase(found);
    // The task holds its own reference, which keeps the session alive after it was erased from the
    // list.
    platform::RunLoop::current()->perform([keep] { keep->close(); });
}

bool MPHTTPServer::pushOutRefusedSession()
{
    // New sessions are appended, so the first match is the refused session that has been held
    // longest.
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [](const auto& session) { return session->isRefused(); });
    if (found == m_sessions.end())
        return false;
    // A copy of the pointer, not a reference into the list: the call below erases the element
    // found points to.
    const auto session = *found;
    // Takes the same path as a real connection error, so the delegate is told and the request's
    // resources are released before the place is free.
    HTTPSessionDidReportError(*session, platform::Error(platform::kPOSIXErrorDomain, ECONNABORTED));
    return true;
}

void MPHTTPServer::notifyError(const platform::Error& error)
{
    if (const auto target = delegate())
        target->HTTPServerDidReportError(*this, error);
}

void MPHTTPServer::HTTPSessionDidReportError(MPHTTPSession& session, const platform::Error& error)
{
    notifyError(error);
    // A request whose head was handed out ends here too: what its processor
    // set aside for it (an upload's mark) is released.
    if (const auto& request = session.request(); request->isHeaderCompleted())
        if (const auto target = delegate())
            target->HTTPServerDidFinishProcessingRequest(*this, *request);
    removeSession(session);
}

void MPHTTPServer::HTTPSessionDidReceiveRequestHead(MPHTTPSession& session, MPHTTPSessionRequest& request)
{
    // The mark makes the session count as refused and lets it be pushed out when the server is
    // full.
    if (willRefuseRequest(request))
        session.markRefused();
}

// The credentials come first, so the delegate is not asked about a request that fails them.
// Without a delegate they alone decide.
bool MPHTTPServer::willRefuseRequest(MPHTTPSessionRequest& request)
{
    if (isAuthorizationFailedForRequest(request))
        return true;
    const auto target = delegate();
    return target && !target->HTTPServerCanServeRequest(*this, request);
}

std::optional<platform::URL> MPHTTPServer::fileURLForHTTPSession(MPHTTPSession&, MPHTTPSessionRequest& request)
{
    // The body of a request that will be refused is read and thrown away.
    if (willRefuseRequest(request))
        return platform::URL::fileURLWithPath("/dev/null");
    const auto target = delegate();
    return target ? target->fileURLForHTTPServer(*this, request) : std::nullopt;
}

bool MPHTTPServer::HTTPSessionShouldContinue(MPHTTPSession&, MPHTTPSessionRequest& request)
{
    return !willRefuseRequest(request);
}

void MPHTTPServer::HTTPSessionDidDownloadRequest(MPHTTPSession&, MPHTTPSessionRequest& request,
    MPHTTPSessionResponse& response)
{
    // Has to come before the authorization check, which fails in this state as well: the client
    // would get a 401 and be asked for a password that could not be accepted.
    if (m_credentialsUnavailable) {
        static_cast<void>(response.setStatusCode(503, std::string("Service Unavailable")));
        return;
    }
    if (isAuthorizationFailedForRequest(request)) {
        static_cast<void>(response.setStatusCode(401, std::string("Authorization Required")));
        // The flag was set by the check just above, so no other authorization check may come
        // between the two.
        static_cast<void>(response.setHeaderFieldValue(challenge(m_lastRefusalStale), "WWW-Authenticate"));
        return;
    }
    if (const auto target = delegate())
        target->HTTPServerDidDownloadRequest(*this, request, response);
}

void MPHTTPServer::HTTPSessionDidFinishProcessingRequest(MPHTTPSession& session, MPHTTPSessionRequest& request)
{
    if (const auto target = delegate())
        target->HTTPServerDidFinishProcessingRequest(*this, request);
    // Comes after the delegate's call, so the session is still in the list while the delegate
    // handles the end of the request.
    removeSession(session);
}

std::string MPHTTPServer::challenge(bool stale)
{
    const std::string nonce = NSString_MPExtension::generateNonce();
    // The steady clock measures age, so a change of the system time neither prolongs nor shortens
    // a nonce's life.
    m_nonces.emplace_back(nonce, std::chrono::steady_clock::now());
    // Old nonces go first; an expired one is still recognised as stale
    // while it is kept.
    while (m_nonces.size() > 4096)
        m_nonces.pop_front();
    return std::string("Digest realm=\"") + kRealm + "\", nonce=\"" + nonce + "\", qop=\"auth\""
        + (stale ? ", stale=true" : "");
}

// Returns true when the request is to be refused. Unavailable credentials win over everything;
// next, no need for authorization or a delegate's exemption lets the request pass; only then does
// the Authorization field count, and a missing one is treated as empty and refused.
bool MPHTTPServer::isAuthorizationFailedForRequest(MPHTTPSessionRequest& request)
{
    // Reset before the first return, so that an earlier request's result does not mark this
    // challenge as stale.
    m_lastRefusalStale = false;
    if (m_credentialsUnavailable)
        return true;
    if (!isAuthorizationRequired())
        return false;
    if (const auto target = delegate(); target && target->HTTPServerShouldSkipRequestAuthorization(*this, request))
        return false;
    const std::string field = request.headerField("Authorization").value_or("");
    const std::string trimmedField = http_server_detail::trimmed(field);
    const auto space = trimmedField.find_first_of(" \t");
    // A scheme without anything after it, such as "Basic" alone, is refused here.
    if (trimmedField.empty() || space == std::string::npos)
        return true;
    // Lower case makes the comparison independent of how the client spells the scheme; the
    // credentials themselves are left as they are.
    const std::string scheme = platform::asciiLowercase(std::string_view(trimmedField).substr(0, space));
    const std::string rest = http_server_detail::trimmed(std::string_view(trimmedField).substr(space));
    if (scheme == "basic")
        return !validateBasic(rest);
    if (scheme == "digest") {
        const DigestResult result = validateDigest(rest, request);
        m_lastRefusalStale = result == DigestResult::Stale;
        return result != DigestResult::Passed;
    }
    return true;
}

bool MPHTTPServer::validateBasic(const std::string& credentials)
{
    // Encoded once and kept until the credentials change. Name "me" and password "x" give "me:x",
    // encoded as "bWU6eA==". An encoding that failed is kept as an empty string, which the return
    // below refuses to match.
    if (!m_basicAuthorizationData) {
        const std::string text = m_userName.value_or("") + ":" + m_password.value_or("");
        m_basicAuthorizationData =
            MPBase64Encoder::encodedStringFromData(platform::Data(text.begin(), text.end())).value_or("");
    }
    return !m_basicAuthorizationData->empty() && credentials == *m_basicAuthorizationData;
}

// Checks the form first, then the user name, the target, the hash and last the nonce. Stale is
// therefore returned only when the password was right, and the client can answer the new challenge
// without asking the user again.
MPHTTPServer::DigestResult MPHTTPServer::validateDigest(const std::string& text, MPHTTPSessionRequest& request)
{
    using http_server_detail::md5;
    using http_server_detail::value;
    const auto parameters = NSString_MPExtension::parseKeyValuePairs(text, ",", "=");
    if (!parameters)
        return DigestResult::Failed;
    const auto response = value(*parameters, "response");
    auto userName = value(*parameters, "username");
    const auto qop = value(*parameters, "qop");
    const auto realm = value(*parameters, "realm");
    const auto nonce = value(*parameters, "nonce");
    // A missing qop is allowed and selects the older formula below; if present it has to be
    // "auth", the one the challenge offers.
    if (!response || response->empty() || !userName || (qop && *qop != "auth") || realm != kRealm || !nonce
        || nonce->empty())
        return DigestResult::Failed;
    const std::string configured = m_userName.value_or("");
    if (*userName != configured) {
        // The Windows form: a domain, a backslash and the user name.
        const auto slash = userName->rfind('\\');
        // With "me" configured, "HOME\me" is accepted, as the part after the last backslash
        // matches.
        if (slash == std::string::npos || userName->substr(slash + 1) != configured)
            return DigestResult::Failed;
        // The client may send the backslash doubled, as quoted strings do, but hashes it single.
        // The domain stays in the name because it is part of what was hashed.
        http_server_detail::replaceAll(*userName, "\\\\", "\\");
    }
    // The answer is good only for the target it names.
    const std::string target = request.requestTarget();
    const std::string uri = value(*parameters, "uri").value_or(target);
    if (uri != target)
        return DigestResult::Failed;
    const std::string ha1 = md5(*userName + ":" + kRealm + ":" + m_password.value_or(""));
    const std::string ha2 = md5(request.method().value_or("") + ":" + uri);
    // With qop the request counter and the client's nonce go into the hash too; a missing one
    // counts as empty.
    const std::string expected = qop
        ? md5(ha1 + ":" + *nonce + ":" + value(*parameters, "nc").value_or("") + ":"
            + value(*parameters, "cnonce").value_or("") + ":" + *qop + ":" + ha2)
        : md5(ha1 + ":" + *nonce + ":" + ha2);
    if (expected != *response)
        return DigestResult::Failed;
    // Only nonces this server issued, and only while they are fresh.
    const auto issued = std::find_if(m_nonces.begin(), m_nonces.end(), [&](const auto& entry) { return entry.first == *nonce; });
    // Also the case for a nonce that was issued but has since been dropped from the list: it
    // counts as unknown, not as stale.
    if (issued == m_nonces.end())
        return DigestResult::Failed;
    if (std::chrono::steady_clock::now() - issued->second > m_nonceLifetime)
        return DigestResult::Stale;
    return DigestResult::Passed;
}
