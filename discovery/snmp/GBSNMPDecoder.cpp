/*
 * Turns BER bytes into tags, lengths, integers, dotted identifiers and UTF-8 text. A caller
 * alternates decodeHeader with the decode method that fits the tag, passing on the length it
 * received; both advance one shared read position. A failed step returns false or an empty
 * optional and may leave the position moved, so decoding is not meant to resume after it.
 */
#include "discovery/snmp/GBSNMPDecoder.h"

#include <cstdio>

std::unique_ptr<GBSNMPDecoder> GBSNMPDecoder::decoderWithData(platform::Data data)
{
    if (data.empty())
        return nullptr;
    return std::make_unique<GBSNMPDecoder>(std::move(data));
}

const std::uint8_t* GBSNMPDecoder::read(std::size_t count)
{
    // Comparing with the bytes left avoids a sum that could overflow. Moving to the end on failure
    // makes later non-empty reads fail too. The returned pointer points into m_data, so it must
    // not outlive the decoder.
    if (count > bytesLeft()) {
        m_pos = m_data.size();
        return nullptr;
    }
    const std::uint8_t* at = m_data.data() + m_pos;
    m_pos += count;
    return at;
}

void GBSNMPDecoder::skipData(std::size_t count) { m_pos += count > bytesLeft() ? bytesLeft() : count; }

bool GBSNMPDecoder::decodeHeader(std::uint8_t& tag, std::size_t& length)
{
    const std::uint8_t* t = read(1);
    if (!t)
        return false;
    tag = *t;
    // Low five bits all set announce a tag number that continues in further bytes, a form not
    // handled here.
    if ((tag & 0x1F) == 0x1F)
        return false;
    const std::uint8_t* first = read(1);
    if (!first)
        return false;
    if (*first < 0x80) {
        length = *first;
    } else {
        const std::size_t count = *first & 0x7F;
        // In the long form the low seven bits count the length bytes: 0x82 0x01 0x2C means two
        // bytes, giving 300. A count of 0 is BER's indefinite length and is refused, as are more
        // than four bytes.
        if (count == 0 || count > 4)
            return false;
        const std::uint8_t* bytes = read(count);
        if (!bytes)
            return false;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = (value << 8) | bytes[i];
        length = static_cast<std::size_t>(value);
    }
    // A length running past the buffer is refused here, before any content is read.
    return length <= bytesLeft();
}

std::optional<std::int32_t> GBSNMPDecoder::decodeIntegerOfLength(std::size_t length)
{
    if (length == 0 || length > 4)
        return std::nullopt;
    const std::uint8_t* bytes = read(length);
    if (!bytes)
        return std::nullopt;
    // Starting from all ones extends the sign of a short negative number: the single byte 0x80
    // becomes 0xFFFFFF80, which is -128.
    std::uint32_t value = (bytes[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | bytes[i];
    return static_cast<std::int32_t>(value);
}

std::optional<std::string> GBSNMPDecoder::decodeOIDOfLength(std::size_t length)
{
    if (length == 0)
        return std::nullopt;
    const std::uint8_t* bytes = read(length);
    if (!bytes)
        return std::nullopt;
    std::string text;
    char buffer[16];
    bool first = true;
    std::uint32_t arc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Each byte carries seven bits, high group first, and its top bit says that more follow:
        // 0x82 0x37 gives 2 * 128 + 55 = 311.
        arc = (arc << 7) | (bytes[i] & 0x7F);
        if ((bytes[i] & 0x80) && i + 1 < length)
            continue;
        if (first) {
            // The first encoded value packs two arcs as top * 40 + second, so 43 prints as "1.3".
            // Top arcs 0 and 1 allow second arcs only up to 39, so everything from 80 up belongs
            // to 2.
            const std::uint32_t top = arc < 40 ? 0 : (arc < 80 ? 1 : 2);
            std::snprintf(buffer, sizeof buffer, "%u.%u", top, arc - top * 40);
            first = false;
        } else {
            std::snprintf(buffer, sizeof buffer, ".%u", arc);
        }
        text += buffer;
        arc = 0;
    }
    return text;
}

std::optional<std::string> GBSNMPDecoder::decodeStringOfLength(std::size_t length)
{
    if (length == 0)
        return std::nullopt;
    const std::uint8_t* bytes = read(length);
    if (!bytes)
        return std::nullopt;
    std::size_t start = 0;
    if (length >= 2) {
        // Character-set markers printers put in front of texts.
        const unsigned marker = (static_cast<unsigned>(bytes[0]) << 8) | bytes[1];
        switch (marker) {
        case 14: case 78: case 174: case 267: case 277: case 334: case 590: case 65000:
            // The two marker bytes are not part of the text. Content consisting of a marker alone
            // gives an empty string, not an absent one.
            start = 2;
            break;
        default:
            break;
        }
    }
    // Bytes above 127 are kept as Latin-1 characters written in UTF-8.
    std::string text;
    text.reserve(length - start);
    for (std::size_t i = start; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            // Latin-1 0xE9, for instance, becomes 0xC3 0xA9. Such bytes take two in the result, so
            // the reserved size is only a starting point.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}
