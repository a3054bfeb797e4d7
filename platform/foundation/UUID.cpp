#include "platform/foundation/UUID.h"

#include <cstdio>

#include <glib.h>

namespace platform {

UUID UUID::create()
{
    char* text = g_uuid_string_random();
    auto uuid = fromString(text);
    g_free(text);
    return *uuid;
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
    char buffer[40];
    const auto& b = m_bytes;
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
        b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buffer;
}

} // namespace platform
