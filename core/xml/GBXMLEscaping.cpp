#include "core/xml/GBXMLEscaping.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include <glib.h>

namespace GBXMLEscaping {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isXMLChar(gunichar c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool hasNul(std::string_view s)
{
    return s.find('\0') != std::string_view::npos;
}

// The bytes that go over as they are: printable ASCII but the markup
// characters, and in a processing instruction every printable ASCII byte.
// One look-up a byte.
constexpr std::array<bool, 256> plainByteTable(bool raw)
{
    std::array<bool, 256> table {};
    for (unsigned byte = 0x20; byte < 0x80; ++byte)
        table[byte] = raw || (byte != '&' && byte != '<' && byte != '>' && byte != '"' && byte != '\'');
    return table;
}
constexpr std::array<bool, 256> kPlainBytes = plainByteTable(false);
constexpr std::array<bool, 256> kPlainRawBytes = plainByteTable(true);

} // namespace

void appendEscaped(std::string& out, std::string_view text, Context context)
{
    const bool attribute = context == Context::Attribute;
    const bool raw = context == Context::ProcessingInstruction;
    const char* p = text.data();
    const char* end = p + text.size();
    // Plain characters go over in runs rather than one by one.
    const std::array<bool, 256>& plainBytes = raw ? kPlainRawBytes : kPlainBytes;
    auto plain = [&plainBytes](unsigned char byte) { return plainBytes[byte]; };
    while (p < end) {
        unsigned char byte = static_cast<unsigned char>(*p);
        if (plain(byte)) {
            const char* run = p;
            while (p < end && plain(static_cast<unsigned char>(*p)))
                ++p;
            out.append(run, p);
            continue;
        }
        if (byte < 0x80) {
            if (raw && byte >= 0x20) {
                out += static_cast<char>(byte);
                ++p;
                continue;
            }
            switch (byte) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\r': out += raw ? "\r" : "&#13;"; break;
            case '\n': out += attribute ? "&#10;" : "\n"; break;
            case '\t': out += attribute ? "&#9;" : "\t"; break;
            default:
                if (byte < 0x20)
                    out += kReplacement;
                else
                    out += static_cast<char>(byte);
            }
            ++p;
            continue;
        }
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += kReplacement;
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        if (isXMLChar(c))
            out.append(p, next);
        else
            out += kReplacement;
        p = next;
    }
}

namespace {

// Name characters of XML 1.0 (fifth edition), as the reader accepts them.
constexpr bool isNameStartChar(gunichar c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

constexpr bool isNameChar(gunichar c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The ASCII characters of names: 1 anywhere but first, 2 anywhere.
constexpr std::array<unsigned char, 128> kASCIINameCharacters = [] {
    std::array<unsigned char, 128> table {};
    for (unsigned c = 0; c < 128; ++c)
        table[c] = isNameStartChar(c) ? 2 : isNameChar(c) ? 1 : 0;
    return table;
}();

bool isName(std::string_view name, bool colonAllowed)
{
    if (name.empty())
        return false;
    // Nearly every name is ASCII: looked up byte by byte; any other byte
    // sends the whole name through the UTF-8 checks below.
    bool ascii = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80) {
            ascii = false;
            break;
        }
        if ((byte == ':' && !colonAllowed) || kASCIINameCharacters[byte] < (i == 0 ? 2 : 1))
            return false;
    }
    if (ascii)
        return true;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) || hasNul(name))
        return false;
    bool first = true;
    for (const char* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if ((c == ':' && !colonAllowed) || !(first ? isNameStartChar(c) : isNameChar(c)))
            return false;
        first = false;
    }
    return true;
}

} // namespace

bool isValidText(std::string_view text)
{
    // Most text is ASCII and short: its bytes are read eight at a time, the
    // last word overlapping the one before (and text under eight bytes read
    // in overlapping halves), so no byte is looked at alone unless it is
    // below space (most often a line feed of the indentation). From the
    // first word with a byte past ASCII on, byte by byte and then the UTF-8
    // checks.
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const char* data = text.data();
    const std::size_t size = text.size();
    auto load = [data](std::size_t at, std::size_t bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + at, bytes);
        return word;
    };
    // Whether the ASCII bytes of `word` are all characters XML carries:
    // with no high bit set, adding 0x60 to a byte carries into its high bit
    // exactly when the byte is at least space, and never into the next.
    auto asciiWordIsText = [](std::uint64_t word) {
        for (std::uint64_t controls = ~(word + 0x60 * kOnes) & kHighBits; controls; controls &= controls - 1) {
            unsigned byte = static_cast<unsigned>(word >> (std::countr_zero(controls) - 7)) & 0xff;
            if (byte != '\t' && byte != '\n' && byte != '\r')
                return false;
        }
        return true;
    };
    std::size_t ascii = size; // where the bytes past ASCII may start
    if (size < 8) {
        std::uint64_t word = 0x2020202020202020ull; // spaces where there is no text
        if (size >= 4)
            word = load(0, 4) | load(size - 4, 4) << 32;
        else if (size > 0)
            word = std::uint64_t(static_cast<unsigned char>(data[0])) | std::uint64_t(static_cast<unsigned char>(data[size / 2])) << 8
                | std::uint64_t(static_cast<unsigned char>(data[size - 1])) << 16 | (word & ~0xffffffull);
        if (word & kHighBits)
            ascii = 0;
        else
            return asciiWordIsText(word);
    } else {
        for (std::size_t at = 0;; at += 8) {
            if (at + 8 > size)
                at = size - 8;
            std::uint64_t word = load(at, 8);
            if (word & kHighBits) {
                ascii = at;
                break;
            }
            if (!asciiWordIsText(word))
                return false;
            if (at + 8 == size)
                return true;
        }
    }
    // Up to the first byte past ASCII, one at a time.
    while (ascii < size) {
        unsigned char byte = static_cast<unsigned char>(data[ascii]);
        if (byte >= 0x80)
            break;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
        ++ascii;
    }
    text.remove_prefix(ascii);
    if (text.empty())
        return true;
    const char* end = text.data() + text.size();
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return false;
    for (const char* p = text.data(); p < end;) {
        unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                return false;
            ++p;
            continue;
        }
        if (!isXMLChar(g_utf8_get_char(p)))
            return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

bool isValidName(std::string_view name)
{
    return isName(name, true);
}

bool isValidNCName(std::string_view name)
{
    return isName(name, false);
}

} // namespace GBXMLEscaping
