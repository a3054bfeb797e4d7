#include "platform/foundation/UUID.h"

#include <cstddef>
#include <cstring>
#include <random>

#include <glib.h>
#include <openssl/rand.h>

namespace platform {

namespace uuid_making {

void setVersionAndVariant(std::array<std::uint8_t, 16>& bytes)
{
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
}

void fillFromGLib(std::array<std::uint8_t, 16>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        guint32 word = g_random_int();
        std::memcpy(bytes.data() + i, &word, 4);
    }
}

// From a generator of the calling thread's own, seeded once from the
// system: identifiers are made for every data-model request, and GLib's
// generator is shared under a lock.
void fillFromThreadGenerator(std::array<std::uint8_t, 16>& bytes)
{
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device() };
        return std::mt19937_64(seed);
    }();
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
}

} // namespace uuid_making

UUID UUID::create()
{
    UUID uuid;
    uuid_making::fillFromThreadGenerator(uuid.m_bytes);
    uuid_making::setVersionAndVariant(uuid.m_bytes);
    return uuid;
}

UUID UUID::createUnpredictable()
{
    UUID uuid;
    if (RAND_bytes(uuid.m_bytes.data(), static_cast<int>(uuid.m_bytes.size())) != 1)
        uuid_making::fillFromGLib(uuid.m_bytes); // OpenSSL's generator is not seeded: still a fresh identifier
    uuid_making::setVersionAndVariant(uuid.m_bytes);
    return uuid;
}

std::optional<UUID> UUID::fromString(std::string_view text)
{
    std::string input(text);
    if (!g_uuid_string_is_valid(input.c_str()))
        return std::nullopt;
    UUID uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i + 1 < input.size() && byte < 16;) {
        if (input[i] == '-') {
            ++i;
            continue;
        }
        uuid.m_bytes[byte++] = static_cast<std::uint8_t>(g_ascii_xdigit_value(input[i]) * 16 + g_ascii_xdigit_value(input[i + 1]));
        i += 2;
    }
    return uuid;
}

std::string UUID::string() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Written in place: a request's identifier is made for every request.
    std::string text(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            ++at;
        text[at++] = kDigits[m_bytes[i] >> 4];
        text[at++] = kDigits[m_bytes[i] & 0x0F];
    }
    return text;
}

} // namespace platform
