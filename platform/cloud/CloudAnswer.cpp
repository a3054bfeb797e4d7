/*
 * Turns a status and raw body into a Value or an error, testing size, then status, then emptiness,
 * then syntax.
 */
#include "platform/cloud/CloudAnswer.h"

#include <string_view>

#include "platform/cloud/CloudError.h"
#include "platform/foundation/JSON.h"

namespace platform::cloud {

Result<Value> readJSONAnswer(const std::string& serviceName, int status, const Data& body, std::size_t maximumBytes,
    bool allowFragments)
{
    // Comes before the status test, so an oversized error answer is reported as too large, without
    // its status.
    if (body.size() > maximumBytes)
        return cloudError(kCloudServiceErrorAnswerTooLarge, "The service's answer is too large.");
    if (status < 200 || status >= 300)
        return httpStatusError(serviceName, status, std::string(body.begin(), body.end()));
    if (body.empty())
        return Value();
    // Borrows the body's bytes without copying them.
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    auto parsed = JSON::parse(text, { .allowFragments = allowFragments });
    if (!parsed.ok())
        return cloudError(kCloudServiceErrorBadAnswer, "The service's answer could not be read.", parsed.error());
    return parsed;
}

} // namespace platform::cloud
