/*
 * Hashes a block of bytes or a text in one step: the overloads all lead to the pointer-and-length
 * `compute`, and `hex` passes its result through `hexString`.
 */
#pragma once
// Message digests through OpenSSL, as raw bytes or lower-case hexadecimal.
// Thread-safe: functions without shared state.

#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace platform {

class Digest {
public:
    enum class Algorithm { MD5, SHA1, SHA256, SHA512 };

    static Data compute(Algorithm algorithm, const std::uint8_t* bytes, std::size_t length);
    static Data compute(Algorithm algorithm, const Data& data) { return compute(algorithm, data.data(), data.size()); }
    // Hashes the characters as they are, without a terminator.
    static Data compute(Algorithm algorithm, std::string_view text)
    {
        return compute(algorithm, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // A failed digest is empty, so its text is empty too.
    static std::string hex(Algorithm algorithm, const Data& data) { return hexString(compute(algorithm, data)); }
    static std::string hex(Algorithm algorithm, std::string_view text) { return hexString(compute(algorithm, text)); }

    static std::string hexString(const Data& bytes);
};

} // namespace platform
