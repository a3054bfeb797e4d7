#pragma once
// Error codes of the URL loading system, in the domain "NSURLErrorDomain".

#include <string>

#include "platform/foundation/Error.h"

namespace platform {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

enum URLErrorCode : long {
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorNotConnectedToInternet = -1009,
    kURLErrorRequestBodyStreamExhausted = -1021,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorUserAuthenticationRequired = -1013,
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotCreateFile = -3000,
    kURLErrorCannotWriteToFile = -3003,
};

// An error of the URL domain with a description and the failing URL.
Error urlError(long code, const std::string& description, const std::string& url = {});

} // namespace platform
