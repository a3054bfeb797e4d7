#pragma once
// The records of the OAuth 1.0 sign-in: the program's consumer credentials,
// a token with its secret as the account service answers them, and where
// the service's token endpoints are.
//
// Tokens are secrets: they are kept in the platform keychain (see
// MPOAuthTokenStore), never in user defaults, and never logged.
// Thread-safe: plain values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

struct MPOAuthConsumer {
    std::string key;
    std::string secret;
};

// The pairs of an "application/x-www-form-urlencoded" text, decoded ("+" is
// a space). A piece that is not exactly one name and one value, or whose
// escapes are malformed, is left out.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> MPOAuthFormPairs(std::string_view text);

class MPOAuthToken {
public:
    MPOAuthToken() = default;
    MPOAuthToken(std::string token, std::string secret) : m_token(std::move(token)), m_secret(std::move(secret)) { }

    // "oauth_token" and "oauth_token_secret" of a form-encoded answer (the
    // last of each counts); nothing unless both are non-empty.
    [[nodiscard]] static std::optional<MPOAuthToken> tokenWithData(const platform::Data& data);
    [[nodiscard]] static std::optional<MPOAuthToken> tokenWithFormText(std::string_view text);
    // The form the answer had, for keeping the token whole in one secret.
    [[nodiscard]] std::string formText() const;

    [[nodiscard]] const std::string& token() const { return m_token; }
    [[nodiscard]] const std::string& secret() const { return m_secret; }
    [[nodiscard]] bool isCallbackConfirmed() const { return m_callbackConfirmed; }
    void setCallbackConfirmed(bool confirmed) { m_callbackConfirmed = confirmed; }

    bool operator==(const MPOAuthToken&) const = default;

private:
    std::string m_token;
    std::string m_secret;
    bool m_callbackConfirmed { false };
};

// The account service's token endpoints, read once from the "OAuth"
// configuration entries and resolved against the service's base address.
struct MPOAuthServiceProvider {
    std::optional<platform::URL> realm;
    std::optional<platform::URL> requestTokenURL;
    std::optional<platform::URL> accessTokenURL;
    std::string signatureMethod;

    // From the configuration dictionary ("requestTokenURL", "accessTokenURL",
    // "realm", "signatureMethod"); the two endpoints are resolved against
    // `base` when there is one, the realm is taken as it is.
    [[nodiscard]] static MPOAuthServiceProvider fromConfiguration(const platform::Value& configuration,
        const std::optional<platform::URL>& base);
};
