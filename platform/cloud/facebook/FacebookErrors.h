#pragma once
// The Facebook client's errors: its core error domain, the codes it makes
// itself, and the Graph API's error answers read into errors of that
// domain. A Graph error keeps the service's code, subcode, type and message
// in the user information under the keys below, so a caller can tell an
// expired sign-in (190) from a refused picture (100 with its subcode).
// Pure functions; thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::facebook {

inline constexpr const char* kCoreErrorDomain = "FacebookCoreErrorDomain";

// Codes of the core domain made by the library.
enum CoreErrorCode : std::int64_t {
    // The Graph API answered with an error (the keys below say which).
    kGraphRequestGraphAPIErrorCode = 8,
    // The answer was no Graph answer: not JSON, not an object, too large.
    kGraphRequestBadResponseErrorCode = 9,
    // A request that needs a sign-in was started without one.
    kAccessTokenRequiredErrorCode = 10,
    // A sign-in that could not finish (the service refused it, or its
    // answer was unusable).
    kLoginFailedErrorCode = 11,
};

// User-information keys of a Graph error.
inline constexpr const char* kGraphErrorCodeKey = "FacebookGraphErrorCode";
inline constexpr const char* kGraphErrorSubcodeKey = "FacebookGraphErrorSubcode";
inline constexpr const char* kGraphErrorTypeKey = "FacebookGraphErrorType";
inline constexpr const char* kGraphErrorMessageKey = "FacebookGraphErrorMessage";
inline constexpr const char* kHTTPStatusCodeKey = "FacebookHTTPStatusCode";

// Answers larger than this are refused unread.
inline constexpr std::size_t kMaximumAnswerBytes = 1024 * 1024;

// The Graph error of an answer: the "error" object of a JSON body, read
// whatever the status (a number out of the integer range, or of another
// type, counts as absent); a status of 400 or more without one is a bad
// response; none for a success.
[[nodiscard]] std::optional<Error> graphErrorFromAnswer(int httpStatus, const Value& body);

// A JSON object answer of at most kMaximumAnswerBytes; else the bad
// response error (with the HTTP status).
[[nodiscard]] Result<Value> decodeGraphAnswer(int httpStatus, std::string_view body);

// The Graph code and subcode of an error of the core domain; 0 when absent
// or for any other error.
[[nodiscard]] std::int64_t graphErrorCode(const Error& error);
[[nodiscard]] std::int64_t graphErrorSubcode(const Error& error);

} // namespace platform::facebook
