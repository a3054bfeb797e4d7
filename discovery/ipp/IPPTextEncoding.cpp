/*
 * Converts text between a wire character set and the UTF-8 used in memory. fromIANAName picks the
 * kind, and decode and encode switch on it: UTF-8 and ASCII are only checked and copied, Latin-1
 * is decoded by hand, and the rest goes through iconv in convert. Input that fails a check or a
 * conversion gives nothing, not partial text.
 */
#include "discovery/ipp/IPPTextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "discovery/bonjour/UTF8.h"

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes from 0x80 up would be as signed char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Converts with iconv; nothing when a byte sequence is invalid.
std::optional<std::string> convert(const char* to, const char* from, const char* bytes, std::size_t length)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    // A first guess at the output size: 10 input bytes get 56. The loop doubles it if that proves
    // too small.
    out.resize(length * 4 + 16);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                // iconv has already advanced the pointers past what it converted, so the loop
                // resumes from there. The offset is saved because resize may move the buffer: with
                // 50 of 56 bytes used, the new size is 112 and 62 remain.
                const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            ok = false;
            break;
        }
    }
    // Null input asks iconv to return to the initial shift state. Without it, text in a stateful
    // encoding such as ISO-2022-JP could lack its closing escape sequence.
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        ok = false;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}

} // namespace

std::optional<IPPTextEncoding> IPPTextEncoding::fromIANAName(std::string_view name)
{
    // Aliases of the three built-in encodings collapse to one object, so latin1 and ISO-8859-1
    // compare equal. Other encodings keep the lowered name they were given, so two aliases of one
    // of those compare unequal.
    const std::string lower = lowered(name);
    if (lower == "utf-8" || lower == "utf8")
        return utf8();
    if (lower == "us-ascii" || lower == "ascii" || lower == "us" || lower == "ansi_x3.4-1968")
        return ascii();
    if (lower == "iso-8859-1" || lower == "iso_8859-1" || lower == "latin1" || lower == "l1" || lower == "iso-latin-1")
        return latin1();
    if (lower.empty() || lower.size() > 40)
        return std::nullopt;
    // Refusing '/' also keeps out iconv suffixes such as //IGNORE, which would make a conversion
    // drop characters instead of failing.
    for (unsigned char c : lower) {
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != ':')
            return std::nullopt;
    }
    // Opened only to learn whether iconv knows the name. This tests the decoding direction; encode
    // opens the reverse one and returns nothing if that fails.
    iconv_t cd = iconv_open("UTF-8", lower.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    iconv_close(cd);
    return IPPTextEncoding(Kind::Other, lower);
}

std::optional<std::string> IPPTextEncoding::decode(const std::uint8_t* bytes, std::size_t length) const
{
    switch (m_kind) {
    case Kind::UTF8:
        if (!isValidUTF8(bytes, length))
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes), length);
    case Kind::ASCII:
        for (std::size_t i = 0; i < length; ++i) {
            if (bytes[i] >= 0x80)
                return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(bytes), length);
    case Kind::Latin1: {
        std::string out;
        out.reserve(length);
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char c = bytes[i];
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                // Latin-1 bytes equal their code points, so two UTF-8 bytes suffice: 0xE9 gives
                // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
    case Kind::Other:
        return convert("UTF-8", m_name.c_str(), reinterpret_cast<const char*>(bytes), length);
    }
    return std::nullopt;
}

std::optional<platform::Data> IPPTextEncoding::encode(std::string_view utf8) const
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    switch (m_kind) {
    case Kind::UTF8:
        if (!isValidUTF8(bytes, utf8.size()))
            return std::nullopt;
        return platform::Data(utf8.begin(), utf8.end());
    case Kind::ASCII:
        for (unsigned char c : utf8) {
            if (c >= 0x80)
                return std::nullopt;
        }
        return platform::Data(utf8.begin(), utf8.end());
    case Kind::Latin1:
    case Kind::Other: {
        if (!isValidUTF8(bytes, utf8.size()))
            return std::nullopt;
        auto out = convert(m_kind == Kind::Latin1 ? "ISO-8859-1" : m_name.c_str(), "UTF-8", utf8.data(), utf8.size());
        if (!out)
            return std::nullopt;
        return platform::Data(out->begin(), out->end());
    }
    }
    return std::nullopt;
}

std::size_t utf8CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx): 0x68 0xC3 0xA9 gives 2. The
    // text is not validated, and a combining mark counts as a character of its own.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}
