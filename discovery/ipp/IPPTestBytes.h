#pragma once
// Builders of IPP wire bytes for the tests.
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

namespace discovery_testing {

class IPPBytes {
public:
    IPPBytes& byte(std::uint8_t b) { m_data.push_back(b); return *this; }
    IPPBytes& int16(int v) { byte(static_cast<std::uint8_t>((v >> 8) & 0xFF)); return byte(static_cast<std::uint8_t>(v & 0xFF)); }
    IPPBytes& int32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        return byte(u >> 24).byte((u >> 16) & 0xFF).byte((u >> 8) & 0xFF).byte(u & 0xFF);
    }
    IPPBytes& text(std::string_view s) { m_data.insert(m_data.end(), s.begin(), s.end()); return *this; }
    IPPBytes& block(std::string_view s) { int16(static_cast<int>(s.size())); return text(s); }
    IPPBytes& bytes(std::initializer_list<std::uint8_t> b) { m_data.insert(m_data.end(), b); return *this; }
    // Header of a response: version 1.1, status, request id.
    IPPBytes& header(int status = 0, std::int32_t requestId = 1, std::uint8_t major = 1, std::uint8_t minor = 1)
    {
        return byte(major).byte(minor).int16(status).int32(requestId);
    }
    // A value tag, a name and a string value.
    IPPBytes& attribute(std::uint8_t tag, std::string_view name, std::string_view value)
    {
        return byte(tag).block(name).block(value);
    }
    IPPBytes& integerAttribute(std::uint8_t tag, std::string_view name, std::int32_t value)
    {
        return byte(tag).block(name).int16(4).int32(value);
    }
    const platform::Data& data() const { return m_data; }

private:
    platform::Data m_data;
};

} // namespace discovery_testing
