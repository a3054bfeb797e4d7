/*
 * Makes one HTTPS request to a printer's web server and reports the status it answers with, using
 * stored administrator credentials if asked for them. checkAuthenticationAccessForHost() keeps
 * host, completion and session in members; the session then calls back with challenges, and a
 * response or an error leads to report(), which calls the completion once. Certificates are pinned
 * by printer identity in the user defaults: the first one shown is recorded, a different one is
 * refused later. A new check or cancel() drops the earlier completion uncalled.
 */
#include "tools/ews/MPEwsAuthChecker.h"

#include "core/http/MPURLSession.h"
#include "core/http/MPURLTask.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

PLATFORM_DEFINE_CLASS(MPEwsAuthChecker);

namespace ews_auth_checker {

unsigned httpsPort = 443;
double timeout = 20;
// Passed as the status when there is no HTTP status to pass.
constexpr long kTransportFailureStatus = 400;

} // namespace ews_auth_checker

std::shared_ptr<MPEwsAuthChecker> MPEwsAuthChecker::authChecker()
{
    return std::make_shared<MPEwsAuthChecker>();
}

MPEwsAuthChecker::MPEwsAuthChecker() = default;

MPEwsAuthChecker::~MPEwsAuthChecker()
{
    // Cleared first: should the cancellation call back, didCompleteWithError() returns early and
    // does not reach shared_from_this() in report(), which fails during destruction.
    m_completion = nullptr;
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

void MPEwsAuthChecker::setHTTPSPortForTesting(unsigned port)
{
    ews_auth_checker::httpsPort = port;
}

unsigned MPEwsAuthChecker::httpsPort()
{
    return ews_auth_checker::httpsPort;
}

void MPEwsAuthChecker::setTimeoutForTesting(double seconds)
{
    ews_auth_checker::timeout = seconds;
}

// Describes where the administrator's credentials are looked up. The port is the one in use, so a
// changed test port also changes the lookup. pinIdentity() and acceptCertificate() use the result
// for its host without brackets.
platform::URLProtectionSpace MPEwsAuthChecker::administratorProtectionSpace(const std::string& host)
{
    platform::URLProtectionSpace space;
    // The host as the URL carries it; the store compares without brackets.
    space.host = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    space.port = static_cast<int>(ews_auth_checker::httpsPort);
    space.protocol = "https";
    space.realm = kRealm;
    space.authenticationMethod = platform::kURLAuthenticationMethodHTTPBasic;
    return space;
}

void MPEwsAuthChecker::checkAuthenticationAccessForHost(const std::string& host, Completion completion)
{
    m_threadAffinity.check();
    // Ends a running check and empties m_completion, so it has to come before the new completion
    // is stored.
    cancel();
    // Set before pinnedCertificate() is called below, which may derive the pin's key from it.
    m_host = host;
    m_completion = std::move(completion);
    m_cancelledBasicChallenge = false;
    // An IPv6 address goes in brackets.
    const bool bare = host.find(':') != std::string::npos && host.front() != '[';
    std::string url = "https://" + (bare ? "[" + host + "]" : host);
    if (ews_auth_checker::httpsPort != 443)
        url += ":" + std::to_string(ews_auth_checker::httpsPort);
    url += kAuthCheckPath;
    auto request = std::make_shared<platform::URLRequest>(platform::URL::parse(url),
        platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, ews_auth_checker::timeout);
    // A printer whose certificate was pinned before is trusted in the one
    // handshake when it shows that certificate; another goes to the
    // server-trust challenge below.
    if (auto pin = pinnedCertificate())
        request->setPinnedServerCertificateSHA256(*pin);
    m_session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::current());
    // Statuses such as 401 are results here, handed to the completion as numbers, and must not
    // become errors.
    m_session->setTreatInvalidResponseAsError(false);
    m_session->addDataTaskWithRequest(request, std::dynamic_pointer_cast<IMPURLSessionDataTaskDelegate>(shared_from_this()));
}

void MPEwsAuthChecker::cancel()
{
    m_threadAffinity.check();
    // Cleared before the session is cancelled, so a late callback finds nothing to call.
    m_completion = nullptr;
    if (auto session = std::move(m_session))
        session->cancelAllTasksAndInvalidate();
}

void MPEwsAuthChecker::willPerformHTTPRedirection(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::HTTPURLResponse>&,
    const std::shared_ptr<platform::URLRequest>&, std::function<void(std::shared_ptr<platform::URLRequest>)> completion)
{
    // A null request refuses the redirection: the check is about the path it asked for, not the
    // place that path points to.
    completion(nullptr);
}

std::string MPEwsAuthChecker::pinIdentity() const
{
    // Without a printer identity the pin is filed under the host. "[::1]" and "::1" lose or lack
    // their brackets and share the key "host:::1".
    return m_printerIdentity.empty() ? "host:" + administratorProtectionSpace(m_host).host : m_printerIdentity;
}

std::optional<std::string> MPEwsAuthChecker::pinnedCertificate() const
{
    const platform::Value stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kCertificatePinsKey);
    const auto* pins = stored.asDictionary();
    if (!pins)
        return std::nullopt;
    auto pinned = pins->find(pinIdentity());
    // An empty entry counts as no pin, so the request goes out without one.
    if (pinned == pins->end() || pinned->second.stringValue().empty())
        return std::nullopt;
    return pinned->second.stringValue();
}

bool MPEwsAuthChecker::acceptCertificate(const platform::ServerTrust& trust)
{
    // Both parts are needed: the leaf's hash is compared and stored, the chain's first certificate
    // goes to the credential storage.
    if (trust.leafCertificateSHA256.empty() || trust.certificateChain.empty())
        return false;
    const std::string identity = pinIdentity();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The setting holds the pins of other printers too, so the dictionary is copied, extended and
    // written back whole.
    platform::Value::Dictionary pins;
    const platform::Value stored = defaults->objectForKey(kCertificatePinsKey);
    if (const auto* dictionary = stored.asDictionary())
        pins = *dictionary;
    auto pinned = pins.find(identity);
    // A known identity with another hash is refused, and the stored pin stays as it was.
    if (pinned != pins.end() && pinned->second.stringValue() != trust.leafCertificateSHA256)
        return false;
    // First contact: the hash is recorded for later checks. A matching pin needs no write.
    if (pinned == pins.end()) {
        pins[identity] = trust.leafCertificateSHA256;
        (void)defaults->setObject(platform::Value(std::move(pins)), kCertificatePinsKey);
    }
    // Also done for a certificate pinned earlier, because the host may have changed while the
    // printer identity stayed the same.
    platform::URLCredentialStorage::shared().setAcceptedCertificate(administratorProtectionSpace(m_host).host, trust.certificateChain.front());
    return true;
}

void MPEwsAuthChecker::didReceiveChallenge(MPURLSession&, const MPURLTaskRef&, const platform::URLAuthenticationChallenge& challenge,
    std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion)
{
    using Disposition = platform::URLSessionAuthChallengeDisposition;
    const auto& space = challenge.protectionSpace;
    if (space.authenticationMethod == platform::kURLAuthenticationMethodServerTrust) {
        // A refused certificate fails the check as untrusted (default handling).
        if (challenge.previousFailureCount == 0 && space.serverTrust && acceptCertificate(*space.serverTrust))
            completion(Disposition::UseCredential, platform::URLCredential::forTrust(space.serverTrust));
        else
            completion(Disposition::PerformDefaultHandling, nullptr);
        return;
    }
    if (space.authenticationMethod == platform::kURLAuthenticationMethodHTTPBasic) {
        // A second Basic challenge means that the credential just sent was refused. Answering
        // would send the same one again, so the challenge is cancelled, and the flag tells
        // didCompleteWithError() why.
        if (challenge.previousFailureCount > 0) {
            m_cancelledBasicChallenge = true;
            completion(Disposition::CancelAuthenticationChallenge, nullptr);
            return;
        }
        auto administrator = administratorProtectionSpace(m_host);
        auto& storage = platform::URLCredentialStorage::shared();
        // Either the storage's default for this protection space or the entry under the
        // administrator's name.
        auto credential = m_shouldUseDefaultCredentials ? storage.defaultCredential(administrator) : storage.credential(kAdministrator, administrator);
        completion(Disposition::UseCredential, std::move(credential));
        return;
    }
    completion(Disposition::PerformDefaultHandling, nullptr);
}

void MPEwsAuthChecker::didReceiveResponse(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::URLResponse>& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    // The pinned certificate came in the handshake: the web view accepts it.
    if (http && http->pinnedServerTrust())
        (void)acceptCertificate(*http->pinnedServerTrust());
    // The session gets its answer before report() cancels it. The status is known with the
    // headers, so the body is not awaited.
    completion(platform::URLSessionResponseDisposition::Allow);
    report(http ? http->statusCode() : ews_auth_checker::kTransportFailureStatus, std::nullopt);
}

void MPEwsAuthChecker::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error, bool)
{
    m_threadAffinity.check();
    // After a response, report() has already emptied m_completion, so the end of the cancelled
    // task is ignored.
    if (!m_completion)
        return;
    std::optional<platform::Error> reported = error;
    // Lets the caller tell refused credentials from other cancellations, which keep their own
    // error.
    if (m_cancelledBasicChallenge && error && error->is(platform::kURLErrorDomain, platform::kURLErrorCancelled))
        reported = platform::Error(platform::kURLErrorDomain, platform::kURLErrorUserCancelledAuthentication);
    if (!reported) // a redirection that was not followed, answered without a response
        reported = platform::Error(platform::kURLErrorDomain, platform::kURLErrorBadServerResponse);
    report(ews_auth_checker::kTransportFailureStatus, reported);
}

void MPEwsAuthChecker::report(long statusCode, const std::optional<platform::Error>& error)
{
    // Taken out first, so that a second report finds none. The explicit reset is needed because a
    // moved-from std::function is left in an unspecified state.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    auto keep = shared_from_this();
    // Ended before the completion runs: the completion may start a new check, whose session would
    // otherwise be cancelled here.
    if (auto session = std::move(m_session))
        session->cancelAllTasksAndInvalidate();
    if (completion)
        completion(statusCode, error);
}
