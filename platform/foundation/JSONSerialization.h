#pragma once
// JSON text and property values: objects become dictionaries, arrays
// arrays, strings strings, integers integers, other numbers reals, true
// and false booleans, null null. Only an object or an array is accepted at
// the top: a lone string, number, boolean or null (a fragment) is refused,
// as is text that is not JSON, invalid UTF-8 or nesting deeper than 256.
// Thread-safe: functions without shared state.

#include <optional>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform {

inline constexpr const char* kJSONErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::int64_t kJSONReadCorruptError = 3840;

class JSONSerialization {
public:
    [[nodiscard]] static Result<Value> JSONObjectWithData(const Data& data);
    // Nothing for a value JSON cannot hold (data, dates, objects) or a
    // top-level fragment.
    [[nodiscard]] static std::optional<Data> dataWithJSONObject(const Value& value);
};

} // namespace platform
