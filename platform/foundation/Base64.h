#pragma once
// Base64 (RFC 4648, standard alphabet, padded) through GLib. Decoding is
// strict: characters outside the alphabet, misplaced padding or a length
// that is not a multiple of four give none, unless asked to skip unknown
// characters (line breaks and the like).
// Thread-safe: functions without shared state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace platform {

class Base64 {
public:
    static std::string encode(const Data& data);
    static std::string encode(std::string_view text);
    static std::string encode(const std::uint8_t* bytes, std::size_t size);
    static std::optional<Data> decode(std::string_view text, bool ignoreUnknownCharacters = false);
};

} // namespace platform
