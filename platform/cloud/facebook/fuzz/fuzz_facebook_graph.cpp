// Any bytes as a Graph answer (the first two bytes choose the HTTP status):
// no crash, no hang; an answer that decodes is a JSON object, and an error
// read from it is of the client's core domain with a code and subcode of
// the 32-bit range.

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/cloud/facebook/FacebookErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int status = 100 + (data[0] << 8 | data[1]) % 500;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    namespace facebook = platform::facebook;
    auto answer = facebook::decodeGraphAnswer(status, body);
    if (!answer) {
        if (answer.error().domain() != facebook::kCoreErrorDomain)
            std::abort();
        return 0;
    }
    if (!answer->isDictionary())
        std::abort();
    if (auto error = facebook::graphErrorFromAnswer(status, *answer)) {
        if (error->domain() != facebook::kCoreErrorDomain)
            std::abort();
        for (auto number : { facebook::graphErrorCode(*error), facebook::graphErrorSubcode(*error) })
            if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
                std::abort();
    } else if (status >= 400) {
        std::abort(); // an error status is never a success
    }
    return 0;
}
