// Any bytes as a cloud service's answer: read as a token endpoint's answer
// and as a JSON answer of every status class, with and without fragments
// and with a small bound. Nothing crashes; what is read keeps its promises
// (tokens have an access token and a sane lifetime; an accepted answer is
// JSON that writes out and reads back the same; an error is in one shape).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cloud/CloudAnswer.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/OAuth2Tokens.h"
#include "platform/foundation/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace platform;
    using namespace platform::cloud;
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const Date now(1000000000.0);

    auto tokens = OAuth2Tokens::fromTokenAnswer(text, now, "account_id");
    if (tokens.ok()) {
        if (tokens->accessToken.empty() || tokens->account.empty())
            std::abort();
        if (tokens->expiresAt && (*tokens->expiresAt < now || tokens->expiresAt->timeIntervalSince(now) > 11.0 * 366 * 24 * 3600))
            std::abort();
        auto kept = OAuth2Tokens::decoded(tokens->encoded());
        if (!kept || kept->accessToken != tokens->accessToken || kept->refreshToken != tokens->refreshToken)
            std::abort();
    } else if (!isCloudError(tokens.error(), kCloudServiceErrorBadAnswer)) {
        std::abort();
    }

    const Data body(bytes, bytes + size);
    for (int status : { 200, 404 }) {
        for (bool fragments : { false, true }) {
            auto answer = readJSONAnswer("Fuzz", status, body, 4096, fragments);
            if (!answer.ok()) {
                const Error& error = answer.error();
                if (error.domain() != kCloudServiceErrorDomain)
                    std::abort();
                if (status >= 300 && size <= 4096 && httpStatusOfError(error) != status)
                    std::abort();
                continue;
            }
            if (status >= 300 || size > 4096)
                std::abort();
            if (!fragments && !answer->isNull() && !answer->isDictionary() && answer->type() != Value::Type::Array)
                std::abort();
            auto written = JSON::serialize(*answer);
            if (!written.ok())
                continue; // a real JSON cannot hold
            auto again = JSON::parse(*written, { .allowFragments = true });
            if (!again.ok() || *again != *answer)
                std::abort();
        }
    }
    return 0;
}
