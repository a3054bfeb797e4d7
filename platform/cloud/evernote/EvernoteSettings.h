#pragma once
// Where the Evernote service is and who the application is to it: the
// cloud clients' settings for the service (platform/cloud/
// CloudServiceSettings.h: "MPEvernoteClientId" the consumer key,
// "MPEvernoteClientSecret" the consumer secret, "MPEvernoteTokenURL" the
// temporary and token credentials, "MPEvernoteAuthorizeURL" the
// authorisation page, "MPEvernoteAPIBaseURL" the user store,
// "MPEvernoteTrackedHost"), and one key of its own: "MPEvernoteChinaHost",
// the host of the service's China edition, which takes the place of the
// host in each of those addresses for a user in mainland China (the
// edition follows the locale: isChinaEdition).
//
// Addresses that carry tokens must be https (http only on loopback, for
// tests); others count as unset. Thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"

namespace platform::cloud::evernote {

inline constexpr const char* kChinaHostDefault = "MPEvernoteChinaHost";
// The Evernote application's own scheme: a sign-in is handed to it by
// opening "<scheme>://authorize?oauth_token=…&callback=en-<key>".
inline constexpr const char* kApplicationScheme = "en-application";

// China edition: the locale identifier in lower case begins with "zh_hans"
// or is "zh_cn" or "zh", and the country code is "CN".
[[nodiscard]] bool isChinaEdition(std::string_view localeIdentifier, std::string_view countryCode);
// The process's locale (LC_ALL, LC_MESSAGES, LANG) as an identifier
// without encoding or modifier ("zh_Hans_CN", "en_US"), and its country
// code (its last part when that is two letters or three digits).
[[nodiscard]] std::string currentLocaleIdentifier();
[[nodiscard]] std::string currentCountryCode();
[[nodiscard]] bool currentLocaleIsChinaEdition();

struct ServiceEndpoints {
    URL tokenURL;
    URL authorizeURL;
    URL userStoreURL;
    std::string host; // whose reachability the storage follows
};

[[nodiscard]] std::string consumerKey();
[[nodiscard]] std::string consumerSecret();
// "en-" + the consumer key.
[[nodiscard]] std::string callbackScheme(std::string_view key);
// The edition's addresses; none when one is missing or not safe.
[[nodiscard]] std::optional<ServiceEndpoints> serviceEndpoints(bool chinaEdition);
// The host the storage follows: the tracked host, or the China host.
[[nodiscard]] std::string trackedHost(bool chinaEdition);
// Whether `url` may carry tokens: https, or http to loopback.
[[nodiscard]] bool isSafeServiceURL(const URL& url);
[[nodiscard]] bool isApplicationInstalled();

} // namespace platform::cloud::evernote
