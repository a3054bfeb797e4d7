#include "core/xml/GBXMLEscaping.h"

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

} // namespace

void appendEscaped(std::string& out, std::string_view text, Context context)
{
    const bool attribute = context == Context::Attribute;
    const bool raw = context == Context::ProcessingInstruction;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        unsigned char byte = static_cast<unsigned char>(*p);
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
bool isNameStartChar(gunichar c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(gunichar c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isName(std::string_view name, bool colonAllowed)
{
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr) || hasNul(name))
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
    // Most text is ASCII: one pass over it, eight bytes at a time where
    // none is past ASCII or below space (else byte by byte), and the UTF-8
    // checks only from the first byte past ASCII on.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::size_t ascii = 0;
    while (ascii < text.size()) {
        if (ascii + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + ascii, 8);
            // A byte below 0x20 borrows in the subtraction; one of 0x80 and
            // over has its high bit set already.
            if ((((word - 0x20 * kOnes) | word) & kHighBits) == 0) {
                ascii += 8;
                continue;
            }
        }
        unsigned char byte = static_cast<unsigned char>(text[ascii]);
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
