// Any bytes as an answer of the onboarding service: read as JSON (as a
// document and as a fragment), checked against the configuration and
// actions schemas, queried by path as the client does, and, when it can
// be written back, read again to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "onboarding/framework/ULMJSON.h"
#include "onboarding/protocol/ULMServiceSchemas.h"
#include "platform/foundation/JSON.h"

namespace fuzz_onboarding_answer {

void query(const platform::Value& answer)
{
    (void)JSONQuery::stringForPath(answer, { "id" });
    (void)JSONQuery::numberForPath(answer, { "actionsGetTimeoutMin" });
    for (const char* list : { "actions", "exitActions" }) {
        auto actions = JSONQuery::arrayForPath(answer, { list });
        std::size_t count = actions ? actions->count() : 0;
        for (std::size_t i = 0; i < count && i < 64; ++i) {
            auto url = JSONQuery::stringForPath(answer, { list, static_cast<long long>(i), "resultUrl" });
            if (url)
                (void)ULMURLFixer::URLFromString(*url, "https");
            (void)JSONQuery::objectForPath(answer, { list, static_cast<long long>(i), "params" });
        }
    }
}

} // namespace fuzz_onboarding_answer

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)platform::JSON::parse(text, { .allowFragments = true });
    auto parsed = platform::JSON::parse(text);
    if (!parsed)
        return 0;
    bool answer = ULMJSONValidation::validateObject(*parsed, ULMServiceSchemas::actionsAnswer());
    bool configuration = ULMJSONValidation::validateObject(*parsed, ULMServiceSchemas::configuration());
    if (answer && !(*parsed)["actions"].isArray())
        std::abort();
    if (configuration && !(*parsed)["actionsGetTimeoutMin"].isNumber())
        std::abort();
    fuzz_onboarding_answer::query(*parsed);
    if (auto written = platform::JSON::serialize(*parsed, { .prettyPrinted = (size & 1) != 0 })) {
        auto again = platform::JSON::parse(*written);
        if (!again || *again != *parsed)
            std::abort();
    }
    return 0;
}
