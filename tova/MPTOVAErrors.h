#pragma once
// Failures of the data-model client. A transport failure (no connection,
// time-out) is not one of these: it reaches callers as the HTTP client's
// own error, unchanged.

#include "platform/foundation/Error.h"

inline constexpr const char* kMPTOVAProviderDomain = "kMPTOVAProviderDomain";

enum MPTOVAErrorCode : int {
    // The answer could not be decoded into the wanted class, a manifest
    // could not be decoded, or a result reached its sender without payload.
    kMPTOVAErrorDecoding = 0,
    // The resource could not be located, the tree could not be decoded, or
    // the printer answered with an unexpected status.
    kMPTOVAErrorResolving = 1,
    // None of the printer's addresses answered.
    kMPTOVAErrorNoHost = 2,
    // The printer answered 401.
    kMPTOVAErrorUnauthorized = 3,
};

platform::Error MPTOVAError(MPTOVAErrorCode code);
// Code 0 with the description "Operation could not be completed.".
platform::Error MPTOVAIncompleteOperationError();
