/*
 * Appends integers, counted byte blocks and converted text to the caller's buffer; strings pass
 * through encodeBytes, which writes the length first.
 */
#include "discovery/ipp/IPPArchiver.h"

#include "discovery/ipp/IPPMessage.h"

void IPPArchiver::encodeInt16(std::int16_t value)
{
    // Shifting an unsigned copy keeps the bit pattern: -2 becomes 0xFFFE, written as FF FE.
    const auto u = static_cast<std::uint16_t>(value);
    m_data.push_back(static_cast<std::uint8_t>(u >> 8));
    m_data.push_back(static_cast<std::uint8_t>(u & 0xFF));
}

void IPPArchiver::encodeInt32(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    m_data.push_back(static_cast<std::uint8_t>(u >> 24));
    m_data.push_back(static_cast<std::uint8_t>(u >> 16));
    m_data.push_back(static_cast<std::uint8_t>(u >> 8));
    m_data.push_back(static_cast<std::uint8_t>(u));
}

void IPPArchiver::encodeBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes)
        length = 0;
    // 32767 is the largest length that stays positive in the signed 16-bit field.
    if (length > 32767)
        length = 32767;
    encodeInt16(static_cast<std::int16_t>(length));
    if (length)
        m_data.insert(m_data.end(), bytes, bytes + length);
}

void IPPArchiver::encodeString(std::string_view utf8, const IPPTextEncoding& encoding)
{
    auto bytes = encoding.encode(utf8);
    if (!bytes) {
        // The length field is still written, so the fields after it stay aligned.
        encodeInt16(0);
        return;
    }
    encodeBytes(bytes->data(), bytes->size());
}

void IPPArchiver::encodeRootObject(const IPPMessage& message) { message.encodeWithCoder(*this); }
