#pragma once
// Authentication challenges of the URL loading system: the protection space
// (host, port, scheme, realm, method), the credential an answer carries, and
// the challenge a task hands its delegate.
//
// Server trust: certificates are verified against the system's authorities.
// When verification fails, the task's delegate gets a challenge whose
// method is kURLAuthenticationMethodServerTrust with the failure reason in
// the trust; answering with a credential for that trust accepts the leaf
// certificate of its chain for the task's connections to that server (the
// connection is made again and accepts exactly that certificate; a server
// that then shows another, or a trust without a chain, fails the task),
// anything else fails the task with
// kURLErrorServerCertificateUntrusted. A request that carries the
// certificate its caller accepted before (URLRequest::
// pinnedServerCertificateSHA256) is trusted in its first handshake when
// the server shows exactly that certificate; another goes the way above.
//
// Challenges and credentials are values handed between the session's
// thread and the delegate's.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class HTTPURLResponse;

inline constexpr const char* kURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* kURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* kURLAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
inline constexpr const char* kURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

// The outcome of certificate evaluation for one host. The chain is the
// one the server presented on the refused connection; answering with a
// credential for this trust accepts that leaf certificate only: a later
// connection of the task that presents another fails.
struct ServerTrust {
    std::string host;
    int port { 0 };
    std::string failureReason;
    std::vector<std::string> certificateChain; // DER, leaf first; empty when none was seen
    std::string leafCertificateSHA256; // lower-case hex of the leaf's DER; empty without a chain
};

struct URLProtectionSpace {
    std::string host;
    int port { 0 };
    std::string protocol; // "http", "https"
    std::string realm;
    std::string authenticationMethod;
    std::shared_ptr<ServerTrust> serverTrust; // server-trust spaces only

    bool receivesCredentialSecurely() const { return protocol == "https" || authenticationMethod == kURLAuthenticationMethodHTTPDigest; }
};

enum class URLCredentialPersistence { None = 0, ForSession = 1, Permanent = 2 };

class URLCredential {
public:
    static std::shared_ptr<URLCredential> withUser(std::string user, std::string password,
        URLCredentialPersistence persistence = URLCredentialPersistence::ForSession);
    static std::shared_ptr<URLCredential> forTrust(std::shared_ptr<ServerTrust> trust);

    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    bool hasPassword() const { return !m_user.empty() || !m_password.empty(); }
    URLCredentialPersistence persistence() const { return m_persistence; }
    const std::shared_ptr<ServerTrust>& serverTrust() const { return m_trust; }

private:
    std::string m_user;
    std::string m_password;
    URLCredentialPersistence m_persistence { URLCredentialPersistence::None };
    std::shared_ptr<ServerTrust> m_trust;
};

struct URLAuthenticationChallenge {
    URLProtectionSpace protectionSpace;
    std::shared_ptr<URLCredential> proposedCredential;
    long previousFailureCount { 0 };
    std::shared_ptr<HTTPURLResponse> failureResponse;
};

enum class URLSessionAuthChallengeDisposition {
    UseCredential = 0,
    PerformDefaultHandling = 1,
    CancelAuthenticationChallenge = 2,
    RejectProtectionSpace = 3,
};

} // namespace platform
