/*
 * Routes each authentication challenge to one handler and prepares the state that handler works
 * from. Registration, dispatch and forgetting share one registry, which is filled when first used
 * and from which nothing is removed, so a class added stays for the life of the process. Dispatch
 * looks up the challenge's method, lets the classes try in turn, and hands the completion to the
 * first handler made. The base constructor then settles which path the handler's protection space
 * covers.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVChallengeHandler.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVAuthenticationHandler.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVServerTrustHandler.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLResponse.h"

namespace {

using Registry = std::map<std::string, std::vector<MPWebDAVChallengeHandler::HandlerClass>>;

Registry& registry()
{
    // The built-in classes go straight into the map being made: registerAuthenticationHandlerClass
    // would enter registry() again while this static is still being initialised, which C++ does
    // not allow.
    static Registry classes = [] {
        Registry made;
        for (const char* method : { platform::kURLAuthenticationMethodHTTPBasic, platform::kURLAuthenticationMethodHTTPDigest,
                 platform::kURLAuthenticationMethodDefault })
            made[method].push_back(MPWebDAVAuthenticationHandler::handlerClass());
        made[platform::kURLAuthenticationMethodServerTrust].push_back(MPWebDAVServerTrustHandler::handlerClass());
        return made;
    }();
    return classes;
}

// The same server: scheme, host and port (absent counts as the scheme's
// default).
bool sameHostAndPort(const std::optional<platform::URL>& a, const platform::URL& b)
{
    return a && a->host() == b.host() && a->port() == b.port();
}

} // namespace

void MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(const HandlerClass& handlerClass, const std::string& authenticationMethod)
{
    assert(platform::RunLoop::isMainThread());
    // Indexing makes an empty list for a method not seen before, so a class can be registered for
    // a new method name.
    auto& classes = registry()[authenticationMethod];
    if (std::none_of(classes.begin(), classes.end(), [&](const HandlerClass& c) { return c.name == handlerClass.name; }))
        classes.push_back(handlerClass);
}

void MPWebDAVChallengeHandler::handleAuthenticationChallenge(const platform::URLAuthenticationChallenge& challenge,
    const platform::URL& repositoryURL, std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider, Completion completion)
{
    assert(platform::RunLoop::isMainThread());
    auto found = registry().find(challenge.protectionSpace.authenticationMethod);
    if (found != registry().end()) {
        // A copy: a handler may register classes while it answers.
        const auto classes = found->second;
        for (const HandlerClass& handlerClass : classes) {
            // The provider is copied for each class, so one that refuses leaves it intact for the
            // next. The completion is moved only once a handler exists, and the return keeps the
            // emptied function from being called below.
            if (auto handler = handlerClass.make(challenge, repositoryURL, credentialProvider)) {
                handler->handleWithCompletion(std::move(completion));
                return;
            }
        }
    }
    completion(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
}

void MPWebDAVChallengeHandler::forgetTrustedCertificateForHost(const std::string& host)
{
    auto found = registry().find(platform::kURLAuthenticationMethodServerTrust);
    if (found == registry().end() || found->second.empty())
        return;
    // A last class without this function makes the call do nothing; earlier classes are not tried
    // instead.
    if (const auto& forget = found->second.back().forgetTrustedCertificateForHost)
        forget(host);
}

// Members are initialised in the order the class declares them, so the protection space can be
// built from m_challenge; the parameter has been moved from by then.
MPWebDAVChallengeHandler::MPWebDAVChallengeHandler(platform::URLAuthenticationChallenge challenge, platform::URL repositoryURL,
    std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider)
    : m_challenge(std::move(challenge))
    , m_repositoryURL(std::move(repositoryURL))
    , m_protectionSpace(MPWebDAVProtectionSpace::protectionSpaceWithURLProtectionSpace(m_challenge.protectionSpace))
    , m_credentialProvider(std::move(credentialProvider))
{
    // A failure answer from the repository itself scopes the space to the
    // repository's path; one from anywhere else to no path.
    if (m_challenge.failureResponse) {
        const auto& failed = m_challenge.failureResponse->url();
        const bool fromRepository = sameHostAndPort(failed, m_repositoryURL) && failed->path() == m_repositoryURL.path();
        m_protectionSpace->setPath(fromRepository ? m_repositoryURL.path() : std::string());
    }
}
