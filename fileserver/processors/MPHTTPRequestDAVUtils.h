#pragma once
// What WebDAV requests say in their header fields, read strictly: lock
// tokens ("Lock-Token", "If"), lock time-outs, destinations, and the
// client's names in request paths. Outside input: every reader answers
// none (or refuses) rather than guess. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileserver/http/MPHTTPServerMessages.h"

class MPSharedDocumentsStorageItem;

namespace MPHTTPRequestDAVUtils {

// Lock timers run this long when the client names no usable time-out
// ("Infinite", none, nothing readable), and never longer than the cap.
inline constexpr std::uint32_t kDefaultLockTimeoutSeconds = 600;
inline constexpr std::uint32_t kMaximumLockTimeoutSeconds = 3600;

// "opaquelocktoken:<uuid>" with white space and `charactersToTrim` taken
// off both ends: the UUID; none otherwise.
[[nodiscard]] std::optional<std::string> lockTokenFromHeaderValue(std::string_view value, std::string_view charactersToTrim);
// The token of the "Lock-Token" field ("<opaquelocktoken:…>").
[[nodiscard]] std::optional<std::string> requestLockToken(const MPHTTPServerRequest& request);

// One list of an "If" field: the resource it is tagged with (none when
// untagged) and the lock tokens it names positively ("Not" conditions and
// entity tags are not tokens the client holds).
struct IfList {
    std::optional<std::string> resourcePath; // percent-decoded path of the tag
    std::vector<std::string> lockTokens;     // UUIDs of "opaquelocktoken:" URIs
};
// The lists of an "If" field; none when the field is not well formed.
[[nodiscard]] std::optional<std::vector<IfList>> parseIfHeader(std::string_view value);

// The tokens the request submits for the resource at `resourcePath` (a
// decoded path relative to the shared root, without leading "/"): those of
// untagged lists and of lists tagged with that resource or a folder above it.
[[nodiscard]] std::vector<std::string> submittedLockTokens(const MPHTTPServerRequest& request, std::string_view resourcePath);

// YES when the item holds no lock (its own or a folder's above it), or the
// request submits the token of that lock for the item.
[[nodiscard]] bool documentMatchesRequestConditionToken(const MPSharedDocumentsStorageItem& item,
    const MPHTTPServerRequest& request);

// The lock time-out the request asks for, bounded: the first "Second-N" of
// the field's list, at most the cap; otherwise the default.
[[nodiscard]] std::uint32_t lockTimeoutSeconds(const std::optional<std::string>& timeoutField);

// A request path split into decoded names. Empty names (doubled or
// trailing "/") are dropped. None when a name is ".", "..", holds "/" or
// NUL (also escaped), or is not UTF-8.
[[nodiscard]] std::optional<std::vector<std::string>> pathNames(std::string_view percentEncodedPath);
[[nodiscard]] std::string joinedPath(const std::vector<std::string>& names);
// The path of a "Destination" field (an absolute URL or an absolute path);
// none when absent, empty or not a URL.
[[nodiscard]] std::optional<std::string> destinationPath(const std::optional<std::string>& field);

} // namespace MPHTTPRequestDAVUtils
