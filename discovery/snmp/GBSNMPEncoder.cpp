/*
 * Writes BER elements by first building the content bytes and then putting a tag and length in
 * front of them. The integer, identifier and string methods all pass through appendDataOfType,
 * which keeps the length field and the bytes written in step. Elements land in the buffer in call
 * order, so the caller decides the field order of a message.
 */
#include "discovery/snmp/GBSNMPEncoder.h"

#include <charconv>
#include <vector>

void GBSNMPEncoder::encodeHeaderOfType(std::uint8_t tag, std::int16_t length)
{
    const std::uint16_t len = length < 0 ? 0 : static_cast<std::uint16_t>(length);
    m_data.push_back(tag);
    if (len <= 127) {
        m_data.push_back(static_cast<std::uint8_t>(len));
    } else if (len <= 255) {
        m_data.push_back(0x81);
        m_data.push_back(static_cast<std::uint8_t>(len));
    } else {
        m_data.push_back(0x82);
        m_data.push_back(static_cast<std::uint8_t>(len >> 8));
        m_data.push_back(static_cast<std::uint8_t>(len & 0xFF));
    }
}

void GBSNMPEncoder::appendDataOfType(const platform::Data& bytes, std::uint8_t tag)
{
    // The header takes a signed 16-bit length, so content is cut at 32767 bytes and the header
    // states the length after the cut.
    const std::size_t length = bytes.size() > 32767 ? 32767 : bytes.size();
    encodeHeaderOfType(tag, static_cast<std::int16_t>(length));
    m_data.insert(m_data.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

platform::Data GBSNMPEncoder::integerContent(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    platform::Data bytes { static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
        static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u) };
    // Drop a leading byte while the top nine bits are all 0 or all 1.
    std::size_t skip = 0;
    // Yields the shortest two's complement form. For 128 the bytes 00 00 00 80 shrink to 00 80:
    // the last zero stays because without it the sign bit would make the number negative. -1
    // shrinks to a single FF. Stopping at 3 keeps at least one byte, so 0 is written as 00.
    while (skip < 3) {
        const std::uint16_t top9 = static_cast<std::uint16_t>((bytes[skip] << 1) | (bytes[skip + 1] >> 7));
        if (top9 != 0 && top9 != 0x1FF)
            break;
        ++skip;
    }
    return platform::Data(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

platform::Data GBSNMPEncoder::oidContent(std::string_view oid)
{
    std::vector<std::uint32_t> arcs;
    std::size_t start = 0;
    // The <= lets the loop see an empty last part, so "1." gives the arcs 1 and 0, and an empty
    // string gives a single 0.
    while (start <= oid.size()) {
        auto dot = oid.find('.', start);
        if (dot == std::string_view::npos)
            dot = oid.size();
        std::uint32_t arc = 0;
        const auto part = oid.substr(start, dot - start);
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), arc);
        if (ec != std::errc() || ptr != part.data() + part.size())
            arc = 0; // a part that is not a number counts as 0
        arcs.push_back(arc);
        start = dot + 1;
    }
    platform::Data content;
    // The first content byte needs two arcs; with fewer, a single zero byte stands for the whole
    // identifier.
    if (arcs.size() < 2) {
        content.push_back(0);
        return content;
    }
    // The first two arcs share one byte: 1.3 becomes 43, which decodeOIDOfLength splits again.
    content.push_back(static_cast<std::uint8_t>(arcs[0] * 40 + arcs[1]));
    for (std::size_t i = 2; i < arcs.size(); ++i) {
        // Five groups of seven bits are enough for any 32-bit arc.
        std::uint8_t groups[5];
        int count = 0;
        std::uint32_t arc = arcs[i];
        // Groups come out lowest first and are written in reverse, with the top bit set on all but
        // the last: 311 is collected as 0x37, 0x02 and written as 0x82 0x37. Testing at the end of
        // the loop gives arc 0 its one byte.
        do {
            groups[count++] = static_cast<std::uint8_t>(arc & 0x7F);
            arc >>= 7;
        } while (arc != 0);
        while (count > 0) {
            --count;
            content.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
        }
    }
    return content;
}

void GBSNMPEncoder::encodeOIDValue(std::optional<std::string_view> oid, std::uint8_t tag)
{
    // Absent differs from empty: an empty string still produces an element, with one zero byte as
    // content.
    if (!oid)
        return;
    appendDataOfType(oidContent(*oid), tag);
}

void GBSNMPEncoder::encodeIntValue(std::int32_t value, std::uint8_t tag) { appendDataOfType(integerContent(value), tag); }

void GBSNMPEncoder::encodeStringValue(std::string_view text, std::uint8_t tag)
{
    platform::Data content;
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii)
        content.assign(text.begin(), text.end());
    // The element is written even when its content is empty, so the fields after it keep their
    // place in the message.
    appendDataOfType(content, tag);
}

void GBSNMPEncoder::encodeNulValueOfType(std::uint8_t tag) { encodeHeaderOfType(tag, 0); }
