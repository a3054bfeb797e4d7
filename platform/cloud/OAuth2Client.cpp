#include "platform/cloud/OAuth2Client.h"

#include "platform/cloud/CloudError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"

namespace platform::cloud {

// First commit: the interface only; the flow follows.

OAuth2Configuration OAuth2Configuration::fromSettings(CloudService service)
{
    const CloudServiceSettings settings = CloudServiceSettings::forService(service);
    OAuth2Configuration configuration;
    configuration.serviceName = std::string(platform::cloud::serviceName(service));
    configuration.authorizeURL = settings.authorizeURL;
    configuration.tokenURL = settings.tokenURL;
    configuration.revokeURL = settings.revokeURL;
    configuration.redirectURL = settings.redirectURL;
    configuration.clientId = settings.clientId;
    configuration.clientSecret = settings.clientSecret;
    configuration.scope = settings.scope;
    return configuration;
}

bool OAuth2Tokens::isExpired(Date now, double margin) const
{
    return expiresAt && now.timeIntervalSince1970() + margin >= expiresAt->timeIntervalSince1970();
}

std::string OAuth2Tokens::encoded() const
{
    return {};
}

std::optional<OAuth2Tokens> OAuth2Tokens::decoded(const std::string&)
{
    return std::nullopt;
}

Result<OAuth2Tokens> OAuth2Tokens::fromTokenAnswer(std::string_view, Date, const std::string&)
{
    return cloudError(kCloudServiceErrorBadAnswer, "Not built yet.");
}

std::shared_ptr<OAuth2Client> OAuth2Client::create(OAuth2Configuration configuration)
{
    return std::shared_ptr<OAuth2Client>(new OAuth2Client(std::move(configuration)));
}

OAuth2Client::OAuth2Client(OAuth2Configuration configuration) : m_configuration(std::move(configuration)) { }

OAuth2Client::~OAuth2Client() = default;

std::string OAuth2Client::beginAuthorization()
{
    m_thread.check();
    m_pendingState = std::string();
    return m_configuration.authorizeURL;
}

bool OAuth2Client::isRedirect(const std::string&) const
{
    return false;
}

void OAuth2Client::finishAuthorization(const std::string&, TokensCompletion completion)
{
    m_thread.check();
    completion(cloudError(kCloudServiceErrorForgedCallback, "Not built yet."));
}

void OAuth2Client::cancelAuthorization()
{
    m_thread.check();
    m_pendingState.reset();
}

std::vector<std::string> OAuth2Client::accounts() const
{
    return {};
}

std::optional<OAuth2Tokens> OAuth2Client::tokens(const std::string&) const
{
    return std::nullopt;
}

void OAuth2Client::refresh(const std::string&, TokensCompletion completion)
{
    completion(cloudError(kCloudServiceErrorNotSignedIn, "Not built yet."));
}

void OAuth2Client::validTokens(const std::string&, TokensCompletion completion)
{
    completion(cloudError(kCloudServiceErrorNotSignedIn, "Not built yet."));
}

void OAuth2Client::revoke(const std::string&, StatusCompletion completion)
{
    completion({});
}

void OAuth2Client::forget(const std::string&) { }

void OAuth2Client::authorize(URLRequest&) { }

bool OAuth2Client::canRefresh() const
{
    return false;
}

void OAuth2Client::refreshAfterUnauthorized(std::function<void(const Status&)> completion)
{
    completion(Status(cloudError(kCloudServiceErrorNotSignedIn, "Not built yet.")));
}

void OAuth2Client::exchange(std::vector<std::pair<std::string, std::string>>, const std::string&, TokensCompletion) { }

std::string pkceChallenge(const std::string&)
{
    return {};
}

std::string formEncoded(std::string_view text)
{
    return std::string(text);
}

std::string formBody(const std::vector<std::pair<std::string, std::string>>&)
{
    return {};
}

} // namespace platform::cloud
