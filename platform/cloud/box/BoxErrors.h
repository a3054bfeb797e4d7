#pragma once
// The Box client's errors: one domain, the HTTP status of a refused request
// as the code (409: the name is taken in the folder), and the client's own
// codes for a sign-in the user abandoned and for access that has run out.
// Failures of the connection itself keep the URL-loading domain and code
// (-999 for a cancelled request). Thread-safe (pure functions).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace platform::box {

inline constexpr const char* kErrorDomain = "BoxErrorDomain";

enum ErrorCode : std::int64_t {
    // A Box answer that is not what the request expects (no JSON, wrong types).
    kErrorBadAnswer = -2,
    // The user abandoned the sign-in screen.
    kErrorUserCancelledSignIn = 998,
    // The access token ran out and could not be renewed.
    kErrorAccessTokenExpired = 20000,
    // The refresh token was refused (revoked or expired): signed out.
    kErrorRefreshTokenRefused = 20001,
    // No tokens at all: nobody is signed in.
    kErrorNotSignedIn = 20002,
    // The name is taken in the target folder (the HTTP status).
    kErrorNameConflict = 409,
};

// An error of the client's domain; the Box error body's "code" and
// "message", when there are, go under kBoxCodeKey and the description.
inline constexpr const char* kBoxCodeKey = "BoxCode";
[[nodiscard]] Error makeError(std::int64_t code, std::string_view description = {});

// A refused request: the HTTP status as the code, the answer's Box error
// object ({"type":"error","status":..,"code":..,"message":..}) read when
// it is one. A 401 becomes kErrorAccessTokenExpired.
[[nodiscard]] Error errorForHTTPStatus(int status, const Value& body);

// The shared requests' errors in the client's terms: an HTTP failure as
// above, an unreadable or too large answer kErrorBadAnswer, no tokens
// kErrorNotSignedIn; the URL-loading system's errors (cancellation
// included) and anything else as they are.
[[nodiscard]] Error errorFromCloudError(const Error& error);

} // namespace platform::box
