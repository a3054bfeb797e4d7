/*
 * Builds errors of the one Box domain, from the client's own codes or from a refused request's
 * status and body.
 */
#include "platform/cloud/box/BoxErrors.h"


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
    // Other statuses pass through as they are: 409 stays 409 and so equals kErrorNameConflict.
    const std::int64_t code = status == 401 ? kErrorAccessTokenExpired : status;
    Value info;
    if (body.isDictionary()) {
        // Details are taken only from a body that calls itself an error; otherwise the status
        // stands alone.
        if (const auto* type = body["type"].asString(); type && *type == "error") {
            if (const auto* boxCode = body["code"].asString())
                info.set(kBoxCodeKey, Value(*boxCode));
            if (const auto* message = body["message"].asString(); message && !message->empty())
                info.set(Error::kLocalizedDescriptionKey, Value(*message));
        }
    }
    return Error(kErrorDomain, code, std::move(info));
}

} // namespace platform::box
