// Any bytes as the portal's token answer: fragments and broken text are
// refused, what is accepted writes out and reads back the same.

#include <cstdlib>
#include <string_view>

#include "platform/foundation/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    auto value = platform::JSON::parse(text);
    if (!value.ok())
        return 0;
    if (!value->isDictionary() && value->type() != platform::Value::Type::Array)
        std::abort();
    (void)(*value)["accessToken"].isString();
    auto written = platform::JSON::serialize(*value);
    if (!written.ok())
        return 0; // a real that JSON cannot hold
    auto again = platform::JSON::parse(*written);
    if (!again.ok() || *again != *value)
        std::abort();
    return 0;
}
