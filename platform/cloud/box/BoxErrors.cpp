#include "platform/cloud/box/BoxErrors.h"

#include "platform/cloud/CloudError.h"

namespace platform::box {

Error makeError(std::int64_t code, std::string_view description)
{
    Value info;
    if (!description.empty())
        info.set(Error::kLocalizedDescriptionKey, Value(std::string(description)));
    return Error(kErrorDomain, code, std::move(info));
}

Error errorForHTTPStatus(int status, const Value& body)
{
    const std::int64_t code = status == 401 ? kErrorAccessTokenExpired : status;
    Value info;
    if (body.isDictionary()) {
        if (const auto* type = body["type"].asString(); type && *type == "error") {
            if (const auto* boxCode = body["code"].asString())
                info.set(kBoxCodeKey, Value(*boxCode));
            if (const auto* message = body["message"].asString(); message && !message->empty())
                info.set(Error::kLocalizedDescriptionKey, Value(*message));
        }
    }
    return Error(kErrorDomain, code, std::move(info));
}

Error errorFromCloudError(const Error& error)
{
    if (error.domain() != cloud::kCloudServiceErrorDomain)
        return error;
    if (auto status = cloud::httpStatusOfError(error))
        return errorForHTTPStatus(*status, cloud::serviceBodyOfError(error));
    switch (error.code()) {
    case cloud::kCloudServiceErrorBadAnswer:
    case cloud::kCloudServiceErrorAnswerTooLarge:
        return makeError(kErrorBadAnswer, error.localizedDescription());
    case cloud::kCloudServiceErrorNotSignedIn:
        return makeError(kErrorNotSignedIn);
    default:
        return error;
    }
}

} // namespace platform::box
