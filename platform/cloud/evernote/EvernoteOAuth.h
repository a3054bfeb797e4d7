#pragma once
// The Evernote client's OAuth 1.0 signing (RFC 5849, HMAC-SHA1, through
// the cloud clients' one signer): the temporary credentials request, the
// token request and every store request carry an "Authorization: OAuth …"
// header with the consumer key, a nonce, the time, the method, the version,
// the token when there is one, the step's own parameters and the
// signature. Tokens and secrets never leave the header.
//
// The access credentials, as the token request answers them
// (form-encoded), are kept in the keychain whole (CloudSecrets, service
// "Evernote", the service host as account).
//
// Thread-safe: values and pure functions; an authorizer lives on the
// thread of its requests.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cloud/CloudAuthorizer.h"

namespace platform {
class URLRequest;
}

namespace platform::cloud::evernote {

struct OAuthCredentials {
    std::string consumerKey;
    std::string consumerSecret;
    std::string token; // empty: none
    std::string tokenSecret;
};

using OAuthParameters = std::vector<std::pair<std::string, std::string>>;

// Signs `request` as it stands (method, address, body); `extra` are the
// step's own "oauth_" parameters (oauth_callback, oauth_verifier).
void signRequest(URLRequest& request, const OAuthCredentials& credentials, const OAuthParameters& extra = {});

// The access the token request grants.
struct AccessCredentials {
    std::string token;
    std::string secret;
    std::string noteStoreURL; // "edam_noteStoreUrl"
    std::string userId; // "edam_userId"

    // From the form-encoded answer; none unless token, secret and note
    // store address are all there.
    [[nodiscard]] static std::optional<AccessCredentials> fromForm(std::string_view text);
    [[nodiscard]] std::string formText() const;
    bool operator==(const AccessCredentials&) const = default;
};

// The pairs of a form-encoded text, decoded ("+" a space); malformed
// pieces left out.
[[nodiscard]] OAuthParameters formPairs(std::string_view text);
// The last value of `name` among `pairs`.
[[nodiscard]] std::optional<std::string> formValue(const OAuthParameters& pairs, std::string_view name);

class OAuth1Authorizer : public CloudAuthorizer {
public:
    explicit OAuth1Authorizer(OAuthCredentials credentials) : m_credentials(std::move(credentials)) { }
    void authorize(URLRequest& request) override { signRequest(request, m_credentials); }

private:
    OAuthCredentials m_credentials;
};

} // namespace platform::cloud::evernote
