/*
 * Turns arbitrary bytes into text that may stand in an XML document, and checks names with
 * libxml2. The escaping walks the input once: ASCII bytes go through a switch that depends on the
 * context, and longer sequences are decoded with GLib and copied unchanged if XML allows the
 * character. Nothing is rejected, since what cannot be written is replaced. Names are not
 * repaired, only accepted or refused.
 */
#include "core/GBXMLEscaping.h"

#include <string>

#include <glib.h>
#include <libxml/tree.h>

namespace GBXMLEscaping {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isXMLChar(gunichar c)
{
    // The ranges leave out the surrogates D800 to DFFF, and FFFE and FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool hasNul(std::string_view s)
{
    // libxml2 reads a name up to the first NUL, so without this check "a\0<" would be judged as
    // plain "a".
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
            // Only control characters of raw data go on to the switch, so its entity cases do not
            // touch processing instructions.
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
        // GLib returns -1 for an invalid sequence and -2 for one cut off by the end. One byte is
        // skipped, not the whole sequence, so a valid character right after a bad byte is still
        // found: C3 followed by "a" gives U+FFFD and then "a".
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

bool isValidQName(std::string_view name)
{
    if (name.empty() || hasNul(name))
        return false;
    std::string text(name);
    // The view need not end in NUL, hence the copy. libxml2 returns 0 for a valid name, and the 0
    // passed in forbids surrounding spaces.
    return xmlValidateQName(reinterpret_cast<const xmlChar*>(text.c_str()), 0) == 0;
}

bool isValidNCName(std::string_view name)
{
    if (name.empty() || hasNul(name))
        return false;
    std::string text(name);
    return xmlValidateNCName(reinterpret_cast<const xmlChar*>(text.c_str()), 0) == 0;
}

} // namespace GBXMLEscaping
