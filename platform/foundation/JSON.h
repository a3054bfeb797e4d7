#pragma once
// JSON text to and from Value (the platform's JSON serialisation): an object
// becomes a dictionary, an array an array, a string a string, a number an
// integer or a real, true and false booleans, and null the null Value.
// Thread-safe (pure functions).
//
// Reading refuses a top-level value that is not an object or an array unless
// fragments are allowed, nesting deeper than kMaximumDepth, and text that is
// not UTF-8; a repeated key keeps its last value. Writing refuses what JSON
// cannot hold (data, dates, objects) and reals that are not finite.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::JSON {

inline constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
// The platform's code for text that is not valid JSON, and for a value
// that cannot be written.
inline constexpr int kPropertyListReadCorruptError = 3840;
inline constexpr int kPropertyListWriteInvalidError = 3852;
inline constexpr std::size_t kMaximumDepth = 512;

struct ReadOptions {
    bool allowFragments { false };
};

struct WriteOptions {
    // Two-space indentation, one member per line.
    bool prettyPrinted { false };
};

[[nodiscard]] Result<Value> parse(std::string_view text, ReadOptions options = {});
[[nodiscard]] Result<std::string> serialize(const Value& value, WriteOptions options = {});

} // namespace platform::JSON
