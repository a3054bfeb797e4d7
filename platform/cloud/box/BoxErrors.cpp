#include "platform/cloud/box/BoxErrors.h"

#include "platform/foundation/JSON.h"

namespace platform::box {

Error makeError(std::int64_t code, std::string_view description)
{
    Value info;
    if (!description.empty())
        info.set(Error::kLocalizedDescriptionKey, Value(std::string(description)));
    return Error(kErrorDomain, code, std::move(info));
}

Error errorForHTTPStatus(int status, std::string_view body)
{
    const std::int64_t code = status == 401 ? kErrorAccessTokenExpired : status;
    Value info;
    // Box's error bodies are small; anything large is not one.
    constexpr std::size_t kLargestErrorBody = 64 * 1024;
    if (!body.empty() && body.size() <= kLargestErrorBody) {
        if (auto parsed = JSON::parse(body); parsed && parsed->isDictionary()) {
            const Value& answer = *parsed;
            if (const auto* type = answer["type"].asString(); type && *type == "error") {
                if (const auto* boxCode = answer["code"].asString())
                    info.set(kBoxCodeKey, Value(*boxCode));
                if (const auto* message = answer["message"].asString(); message && !message->empty())
                    info.set(Error::kLocalizedDescriptionKey, Value(*message));
            }
        }
    }
    return Error(kErrorDomain, code, std::move(info));
}

} // namespace platform::box
