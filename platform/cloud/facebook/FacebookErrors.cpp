/*
 * Turns a Graph answer into a value or an Error in two steps: decodeGraphAnswer bounds and parses
 * the body, then graphErrorFromAnswer looks for an error object or an error status in the result.
 * Both build errors of the core domain that carry the HTTP status. The two readers at the end take
 * the service's own code and subcode back out of such an error.
 */
#include "platform/cloud/facebook/FacebookErrors.h"

#include <limits>

#include "platform/foundation/JSON.h"

namespace platform::facebook {

namespace {

// A Graph number: an integer of the int32 range (the service's codes and
// subcodes are such); anything else counts as absent.
std::optional<std::int64_t> graphNumber(const Value& value)
{
    if (!value.isInteger())
        return std::nullopt;
    const auto number = value.integerValue();
    // A number such as -3000000000 is dropped rather than cut to 32 bits; the error is then
    // reported without it.
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return number;
}

Error badResponse(int httpStatus, const char* reason)
{
    return Error(kCoreErrorDomain, kGraphRequestBadResponseErrorCode,
        Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(reason) }, { kHTTPStatusCodeKey, Value(httpStatus) } }));
}

} // namespace

std::optional<Error> graphErrorFromAnswer(int httpStatus, const Value& body)
{
    const Value& error = body["error"];
    // The error object is looked for before the status, so a 200 that carries one is still an
    // error. Without one, 200 to 399 counts as success.
    if (!error.isDictionary()) {
        if (httpStatus >= 400 || httpStatus < 200)
            return badResponse(httpStatus, "The service answered with an error it did not describe.");
        return std::nullopt;
    }
    Value info = Value::dictionary({ { kHTTPStatusCodeKey, Value(httpStatus) } });
    if (auto code = graphNumber(error["code"]))
        info.set(kGraphErrorCodeKey, Value(static_cast<long long>(*code)));
    if (auto subcode = graphNumber(error["error_subcode"]))
        info.set(kGraphErrorSubcodeKey, Value(static_cast<long long>(*subcode)));
    if (const auto* type = error["type"].asString())
        info.set(kGraphErrorTypeKey, Value(*type));
    if (const auto* message = error["message"].asString()) {
        info.set(kGraphErrorMessageKey, Value(*message));
        info.set(Error::kLocalizedDescriptionKey, Value(*message));
    }
    return Error(kCoreErrorDomain, kGraphRequestGraphAPIErrorCode, std::move(info));
}

Result<Value> decodeGraphAnswer(int httpStatus, std::string_view body)
{
    // Checked before parsing, so an oversized body costs no parse; a body of exactly
    // kMaximumAnswerBytes still goes through.
    if (body.size() > kMaximumAnswerBytes)
        return badResponse(httpStatus, "The service's answer is too large.");
    auto value = JSON::parse(body);
    if (!value || !value->isDictionary())
        return badResponse(httpStatus, "The service's answer is not a JSON object.");
    return std::move(*value);
}

std::int64_t graphErrorCode(const Error& error)
{
    // Codes of other domains mean something else: a URL error numbered 190 gives 0 here, not Graph
    // code 190.
    if (error.domain() != kCoreErrorDomain)
        return 0;
    return error.userInfo()[kGraphErrorCodeKey].integerValue();
}

std::int64_t graphErrorSubcode(const Error& error)
{
    if (error.domain() != kCoreErrorDomain)
        return 0;
    return error.userInfo()[kGraphErrorSubcodeKey].integerValue();
}

} // namespace platform::facebook
