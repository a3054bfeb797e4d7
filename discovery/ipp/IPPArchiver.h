#pragma once
// Writes IPP messages in the binary form: big-endian integers, byte blocks
// with a 16-bit length, texts converted to their wire encoding.
// Not thread-safe: used on one thread at a time.

#include <cstdint>
#include <string_view>

#include "discovery/ipp/IPPTextEncoding.h"
#include "platform/foundation/Data.h"

class IPPMessage;

class IPPArchiver {
public:
    explicit IPPArchiver(platform::Data& data) : m_data(data) { }

    platform::Data& archiverData() { return m_data; }
    const IPPTextEncoding& naturalLanguageEncoding() const { return m_naturalLanguage; }
    void setNaturalLanguageEncoding(IPPTextEncoding encoding) { m_naturalLanguage = std::move(encoding); }

    void encodeByte(std::uint8_t value) { m_data.push_back(value); }
    void encodeInt16(std::int16_t value);
    void encodeInt32(std::int32_t value);
    // 16-bit length, then the bytes (only the length when there are none).
    // Blocks longer than 32767 bytes are cut there.
    void encodeBytes(const std::uint8_t* bytes, std::size_t length);
    // Text that cannot be converted is written as length 0.
    void encodeString(std::string_view utf8, const IPPTextEncoding& encoding);
    void encodeASCIIString(std::string_view text) { encodeString(text, IPPTextEncoding::ascii()); }
    void encodeOctetString(std::string_view text) { encodeString(text, IPPTextEncoding::utf8()); }
    void encodeNaturalLanguageString(std::string_view text) { encodeString(text, m_naturalLanguage); }

    void encodeRootObject(const IPPMessage& message);

private:
    platform::Data& m_data;
    IPPTextEncoding m_naturalLanguage { IPPTextEncoding::utf8() };
};
