#pragma once
// The one error shape of the cloud service clients. A request that reached
// the service and was answered with a failure status carries the status
// and what the service said; an answer that cannot be read, or is larger
// than the caller allows, has a code of its own. Transport failures (no
// network, time-outs, cancellation) stay the URL loading system's errors
// (kURLErrorDomain, -1009, -1001, -999 ...), as the screens test them.
//
// Thread-safe: functions and constants only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::cloud {

inline constexpr const char* kCloudServiceErrorDomain = "StewardCloudServiceErrorDomain";

enum CloudServiceErrorCode : std::int64_t {
    // The service answered with a status of 300 or more (or 401 after the
    // one refresh): kCloudErrorHTTPStatusKey and kCloudErrorBodyKey say more.
    kCloudServiceErrorHTTPStatus = 1,
    // The answer is not the JSON asked for (broken text, a top-level
    // fragment where an object or array was asked, a wrong type).
    kCloudServiceErrorBadAnswer = 2,
    // The answer is longer than the caller's bound.
    kCloudServiceErrorAnswerTooLarge = 3,
    // No account is signed in, or its tokens are gone.
    kCloudServiceErrorNotSignedIn = 4,
    // A sign-in callback that belongs to no running sign-in: another or no
    // "state", or a code while none was asked for.
    kCloudServiceErrorForgedCallback = 5,
    // The user, or the service on the user's behalf, refused the sign-in
    // (the callback's "error"; kCloudErrorBodyKey holds its parameters).
    kCloudServiceErrorAccessDenied = 6,
    // A downloaded file could not be written where it was asked.
    kCloudServiceErrorCannotWriteFile = 7,
};

// User-information keys.
inline constexpr const char* kCloudErrorHTTPStatusKey = "HTTPStatus"; // integer
// The service's error answer: decoded JSON when it is JSON, else its text
// (at most kCloudErrorBodyLimit bytes of it).
inline constexpr const char* kCloudErrorBodyKey = "ServiceErrorBody";
inline constexpr const char* kCloudErrorServiceKey = "CloudService"; // "Dropbox", ...
inline constexpr std::size_t kCloudErrorBodyLimit = 64 * 1024;

// An HTTP failure of `service` with the answer's body as it came.
[[nodiscard]] Error httpStatusError(const std::string& service, int status, const std::string& body);
[[nodiscard]] Error cloudError(CloudServiceErrorCode code, const std::string& description,
    const std::optional<Error>& underlying = std::nullopt);

// The status of an HTTP failure in the shape above; none for other errors.
[[nodiscard]] std::optional<int> httpStatusOfError(const Error& error);
// The service's error body of such a failure; null Value for other errors.
[[nodiscard]] Value serviceBodyOfError(const Error& error);
// Domain and code match.
[[nodiscard]] bool isCloudError(const Error& error, CloudServiceErrorCode code);

} // namespace platform::cloud
