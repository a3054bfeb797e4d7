#pragma once
// The account portal's parameters as the out-of-box set-up stack gives
// them: the OAuth 2 host, the account-data host and the program's client
// id and secret at the portal. They are settings (keys of the application's
// defaults), none of them in code; an empty text when one is missing.
// Thread-safe (user defaults are).

#include <optional>
#include <string>

namespace MPMOOBEStackProvider {
inline constexpr const char* kOAuth2HostKey = "AccountPortalOAuth2Host";
inline constexpr const char* kPAMHostKey = "AccountPortalDataHost";
inline constexpr const char* kOAuth2ClientIDKey = "AccountPortalClientID";
inline constexpr const char* kOAuth2ClientSecretKey = "AccountPortalClientSecret";

// A host name, with ":port" when the setting names one.
[[nodiscard]] std::string OAuth2Host();
[[nodiscard]] std::string PAMHost();
[[nodiscard]] std::string OAuth2ClientID();
[[nodiscard]] std::string OAuth2ClientSecret();
// The user-information host again (the same service).
[[nodiscard]] std::string PEZHost();
// No ink-subscription host is configured.
[[nodiscard]] std::optional<std::string> tindleHost();
} // namespace MPMOOBEStackProvider
