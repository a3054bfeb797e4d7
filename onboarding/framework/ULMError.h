#pragma once
// The onboarding client's errors (domain "com.vq.ULMPlugin.error"). An
// error made here carries the underlying error, when there is one, and
// nothing else. Thread-safe (pure functions).

#include <optional>

#include "platform/foundation/Error.h"

enum ULMErrorCode {
    ULMErrorWebFrameLoadFailed = 1, // the set-up page failed to load and the user did not retry
    ULMErrorTransferFailed = 2,
    ULMErrorBadResponse = 3, // not HTTP, status 400 or above, no JSON where required, bad configuration
    ULMErrorMissingValue = 4, // a required value missing or invalid
    ULMErrorNoTaskForCommand = 5,
    ULMErrorDeviceCommand = 6, // no such printer command, or the printer's answer was unusable
    ULMErrorDeviceNeedsAuthorization = 8,
    ULMErrorDeviceUnreachable = 9,
};

class ULMError {
public:
    static constexpr const char* kDomain = "com.vq.ULMPlugin.error";
    static const char* domain() { return kDomain; }
    static platform::Error errorWithCode(int code, const std::optional<platform::Error>& underlyingError = std::nullopt);
    // Codes 2, 3 and 4 of this domain: the exchange with the service failed.
    static bool isServerCommunicationError(const std::optional<platform::Error>& error);
};
