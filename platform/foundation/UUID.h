#pragma once
// Universally unique identifiers (random, version 4) and their text form,
// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" (upper case, as the object model
// writes them).
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UUID {
public:
    static UUID create();
    // From a cryptographic generator, for values that must not be foretold
    // from earlier ones (nonces); create() is several times cheaper.
    static UUID createUnpredictable();
    // Upper or lower case hexadecimal in the 8-4-4-4-12 form; none otherwise.
    static std::optional<UUID> fromString(std::string_view text);

    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const UUID&) const = default;

private:
    std::array<std::uint8_t, 16> m_bytes {};
};

} // namespace platform
