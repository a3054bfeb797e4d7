// Any bytes as a JSON answer: fragments and broken text are refused, what
// is accepted writes out and reads back the same.

#include <cstdlib>

#include "platform/foundation/JSONSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const platform::Data data(bytes, bytes + size);
    auto value = platform::JSONSerialization::JSONObjectWithData(data);
    if (!value.ok())
        return 0;
    if (!value->isDictionary() && value->type() != platform::Value::Type::Array)
        std::abort();
    auto written = platform::JSONSerialization::dataWithJSONObject(*value);
    if (!written)
        return 0; // a string that is not UTF-8 is not written
    auto again = platform::JSONSerialization::JSONObjectWithData(*written);
    if (!again.ok() || *again != *value)
        std::abort();
    return 0;
}
