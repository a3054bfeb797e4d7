/*
 * Builds the client's errors with an empty user dictionary and tells, by domain and code, which of
 * them mean a failed exchange.
 */
#include "onboarding/framework/ULMError.h"

platform::Error ULMError::errorWithCode(int code, const std::optional<platform::Error>& underlyingError)
{
    platform::Error error(kDomain, code, platform::Value::dictionary());
    return underlyingError ? error.withUnderlyingError(*underlyingError) : error;
}

bool ULMError::isServerCommunicationError(const std::optional<platform::Error>& error)
{
    // No error at all gives false, and so does code 2 from another domain.
    return error && error->domain() == kDomain
        && (error->code() == ULMErrorTransferFailed || error->code() == ULMErrorBadResponse || error->code() == ULMErrorMissingValue);
}
