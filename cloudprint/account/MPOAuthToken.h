#pragma once
// The records of the OAuth 1.0 sign-in: the program's consumer credentials,
// a token with its secret as the account service answers them (both the
// cloud clients' records), and where the service's token endpoints are.
//
// Tokens are secrets: they are kept in the platform keychain (see
// MPOAuthTokenStore), never in user defaults, and never logged.
// Thread-safe: plain values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cloud/OAuth1Signature.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

// The consumer credentials and tokens are the cloud clients' OAuth 1.0
// records (platform/cloud/OAuth1Signature.h), under the sign-in's names.
using MPOAuthConsumer = platform::cloud::OAuth1Consumer;
using MPOAuthToken = platform::cloud::OAuth1Token;
[[nodiscard]] inline std::vector<std::pair<std::string, std::string>> MPOAuthFormPairs(std::string_view text)
{
    return platform::cloud::oauth1FormPairs(text);
}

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
