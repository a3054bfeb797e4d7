#pragma once
// One account's OAuth 2 tokens: read from a token endpoint's answer
// (RFC 6749 section 5.1), kept in the keychain as JSON (CloudSecrets, by
// OAuth2Client), never logged.
// Thread-safe: a plain value and pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::cloud {

inline constexpr const char* kDefaultAccount = "default";

// One account's tokens.
struct OAuth2Tokens {
    std::string account;
    std::string accessToken;
    std::string tokenType { "bearer" };
    std::optional<std::string> refreshToken;
    std::optional<Date> expiresAt; // none: does not expire
    std::string scope;
    // The token answer as it came (without the tokens), for service entries
    // such as the account's id or name.
    Value extra { Value::dictionary() };

    [[nodiscard]] bool isExpired(Date now, double margin = 0) const;
    // The form kept in the keychain (JSON) and back.
    [[nodiscard]] std::string encoded() const;
    [[nodiscard]] static std::optional<OAuth2Tokens> decoded(const std::string& text);
    // A token endpoint's JSON answer (RFC 6749 section 5.1) received at
    // `now`: needs "access_token"; "token_type" must be "bearer" in any case
    // when given. Refuses fragments, wrong types, huge or negative
    // "expires_in" (kCloudServiceErrorBadAnswer).
    [[nodiscard]] static Result<OAuth2Tokens> fromTokenAnswer(std::string_view json, Date now, const std::string& accountIdKey);
};

} // namespace platform::cloud
