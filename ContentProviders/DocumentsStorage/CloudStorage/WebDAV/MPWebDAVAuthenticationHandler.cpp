/*
 * Answers a server's authentication challenge with the credential that the provider holds for the
 * repository. make() first turns away challenges from any other server, so the provider is asked
 * only about the repository's own. handleWithCompletion then calls the completion exactly once:
 * default handling without a credential, cancellation for one already refused, otherwise the
 * credential itself.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVAuthenticationHandler.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercasedText(std::string text)
{
    // The unsigned parameter matters: tolower is undefined for a negative char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int portOf(const platform::URL& url)
{
    // Without an explicit port, https means 443 and every other scheme 80.
    return url.port().value_or(lowercasedText(url.scheme()) == "https" ? 443 : 80);
}

// The challenge's server is the repository's: same scheme, host and port.
bool fromRepository(const platform::URLProtectionSpace& space, const platform::URL& repositoryURL)
{
    // A port of 0 counts as not given, so an https space with port 0 matches a repository URL that
    // names 443 or no port.
    const int spacePort = space.port ? space.port : (lowercasedText(space.protocol) == "https" ? 443 : 80);
    return lowercasedText(space.protocol) == lowercasedText(repositoryURL.scheme())
        && lowercasedText(space.host) == lowercasedText(repositoryURL.host().value_or("")) && spacePort == portOf(repositoryURL);
}

// Adds no behaviour; its public constructor is what make_shared calls.
class AuthenticationHandlerInstance final : public MPWebDAVAuthenticationHandler {
public:
    AuthenticationHandlerInstance(const platform::URLAuthenticationChallenge& challenge, const platform::URL& repositoryURL,
        std::shared_ptr<MPWebDAVCredentialProvider> provider)
        : MPWebDAVAuthenticationHandler(challenge, repositoryURL, std::move(provider))
    {
    }
};

} // namespace

MPWebDAVChallengeHandler::HandlerClass MPWebDAVAuthenticationHandler::handlerClass()
{
    return { "MPWebDAVAuthenticationHandler", &MPWebDAVAuthenticationHandler::make, {} };
}

std::shared_ptr<MPWebDAVChallengeHandler> MPWebDAVAuthenticationHandler::make(const platform::URLAuthenticationChallenge& challenge,
    const platform::URL& repositoryURL, std::shared_ptr<MPWebDAVCredentialProvider> credentialProvider)
{
    if (!fromRepository(challenge.protectionSpace, repositoryURL))
        return nullptr;
    return std::make_shared<AuthenticationHandlerInstance>(challenge, repositoryURL, std::move(credentialProvider));
}

void MPWebDAVAuthenticationHandler::handleWithCompletion(Completion completion)
{
    // Having no provider is treated like a provider without a credential.
    auto credential = credentialProvider() ? credentialProvider()->credentialForProtectionSpace(*this, *protectionSpace()) : nullptr;
    if (!credential) {
        completion(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
        return;
    }
    const std::string user = credential->username().value_or("");
    const std::string password = credential->password().value_or("");
    // With no proposal the credential is sent. If the same pair comes back as the proposal, the
    // challenge is cancelled, which ends the loop; a changed password is tried.
    const auto& proposed = challenge().proposedCredential;
    if (proposed && proposed->user() == user && proposed->password() == password) {
        // This very credential was refused: not sent again.
        completion(platform::URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
        return;
    }
    // Not stored by the session, so the provider remains the source for later challenges.
    completion(platform::URLSessionAuthChallengeDisposition::UseCredential,
        platform::URLCredential::withUser(user, password, platform::URLCredentialPersistence::None));
}
