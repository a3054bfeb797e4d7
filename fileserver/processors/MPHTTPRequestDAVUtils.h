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
// untagged) and its conditions.
struct IfCondition {
    enum class Kind { LockToken, OtherStateToken, EntityTag };
    Kind kind { Kind::OtherStateToken };
    bool negated { false };
    std::string value; // the UUID of a lock token, else the text as written
};
struct IfList {
    std::optional<std::string> resourcePath; // percent-decoded path of the tag
    std::vector<IfCondition> conditions;
    // The lock tokens the list names positively ("Not" conditions and
    // entity tags are not tokens the client holds).
    std::vector<std::string> lockTokens;
};
// The lists of an "If" field; none when the field is not well formed.
[[nodiscard]] std::optional<std::vector<IfList>> parseIfHeader(std::string_view value);

// The tokens the request submits for the resource at `resourcePath` (a
// decoded path relative to the shared root, without leading "/"): those of
// untagged lists and of lists tagged with that resource or a folder above it.
[[nodiscard]] std::vector<std::string> submittedLockTokens(const MPHTTPServerRequest& request, std::string_view resourcePath);

enum class ConditionResult { Passed, PreconditionFailed, Locked };
// The request's "If" conditions and lock tokens for one resource whose
// lock (own or a folder's above) is `heldToken`. The lists that apply are
// those tagged with the resource or a folder above it, and for the
// request's own target the untagged ones too; when some apply and none
// holds, the precondition fails. A state token holds when it is the held
// lock's; entity tags are not kept here and do not decide. A held lock
// needs its token among those submitted.
[[nodiscard]] ConditionResult evaluateRequestConditions(const MPHTTPServerRequest& request,
    const std::optional<std::string>& heldToken, std::string_view resourcePath, bool isRequestTarget);
// The same for an item, or for the new name `childName` inside a folder item.
[[nodiscard]] ConditionResult evaluateRequestConditions(const MPHTTPServerRequest& request,
    const MPSharedDocumentsStorageItem& item, bool isRequestTarget, const std::string& childName = {});

// Whether a member of the folder item, at any depth, holds a lock of its
// own whose token the request does not submit for it: removing or
// replacing the folder would take the member from its lock's holder.
[[nodiscard]] bool hasMemberLockedAgainstRequest(const MPHTTPServerRequest& request, const MPSharedDocumentsStorageItem& item);

// YES when the request's conditions pass for the item as the request's target.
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
