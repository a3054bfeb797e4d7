#pragma once
// The Evernote client library's error domain and the codes its callers
// read. Codes the service sends ("errorCode" of an error answer) keep their
// number in this domain; the library's own failures use the codes below.
// Thread-safe (constants and a pure function).

#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace platform::cloud::evernote {

inline constexpr const char* kClientErrorDomain = "EvernoteClientErrorDomain";

// The service's codes the storage acts on.
inline constexpr int kPermissionDeniedError = 3; // the service refused the operation
inline constexpr int kAuthenticationExpiredError = 9; // the access was revoked or ran out
// The library's own.
inline constexpr int kUnknownError = 1; // an answer that is neither success nor a service error
inline constexpr int kCancelledError = 11; // the user or a caller cancelled
inline constexpr int kInvalidAnswerError = 12; // an answer that does not decode
inline constexpr int kSignInInProgressError = 13; // a second sign-in while one runs

// The largest note the service keeps (its premium accounts' limit), in bytes.
inline constexpr long long kPremiumNoteSizeLimit = 104'857'600;

[[nodiscard]] Error clientError(int code, std::string description = {});
[[nodiscard]] bool isClientError(const std::optional<Error>& error, int code);

} // namespace platform::cloud::evernote
