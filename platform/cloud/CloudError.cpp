/*
 * Builds and reads back cloud errors. The status and decoded body go into the user information
 * under fixed keys, and the readers first match domain and code, so other errors yield nothing.
 */
#include "platform/cloud/CloudError.h"

#include <algorithm>
#include <string>

#include "platform/foundation/JSON.h"

namespace platform::cloud {

Error httpStatusError(const std::string& service, int status, const std::string& body)
{
    // Cut before parsing: a JSON object longer than the limit loses its end, fails to parse and is
    // kept as text.
    const std::string_view kept(body.data(), std::min(body.size(), kCloudErrorBodyLimit));
    Value decoded;
    // Fragments are allowed, so a body that is just a quoted string or a number is decoded too.
    if (auto json = JSON::parse(kept, { .allowFragments = true }); json.ok())
        decoded = *json;
    else
        decoded = Value(std::string(kept));
    std::string description = service;
    description += " answered with status ";
    description += std::to_string(status);
    description += '.';
    auto info = Value::dictionary({ { Error::kLocalizedDescriptionKey, description },
        { kCloudErrorHTTPStatusKey, Value(static_cast<long long>(status)) }, { kCloudErrorServiceKey, service } });
    info.set(kCloudErrorBodyKey, decoded);
    return Error(kCloudServiceErrorDomain, kCloudServiceErrorHTTPStatus, info);
}

Error cloudError(CloudServiceErrorCode code, const std::string& description, const std::optional<Error>& underlying)
{
    Error error(kCloudServiceErrorDomain, code, Value::dictionary({ { Error::kLocalizedDescriptionKey, description } }));
    return underlying ? error.withUnderlyingError(*underlying) : error;
}

std::optional<int> httpStatusOfError(const Error& error)
{
    if (!isCloudError(error, kCloudServiceErrorHTTPStatus))
        return std::nullopt;
    const Value& status = error.userInfo()[kCloudErrorHTTPStatusKey];
    // The key may be missing or hold another type in an error built elsewhere with the same code,
    // for instance through cloudError().
    if (!status.isInteger())
        return std::nullopt;
    return static_cast<int>(status.integerValue());
}

Value serviceBodyOfError(const Error& error)
{
    if (!isCloudError(error, kCloudServiceErrorHTTPStatus))
        return Value();
    return error.userInfo()[kCloudErrorBodyKey];
}

bool isCloudError(const Error& error, CloudServiceErrorCode code)
{
    return error.domain() == kCloudServiceErrorDomain && error.code() == code;
}

} // namespace platform::cloud
