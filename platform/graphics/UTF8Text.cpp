/*
 * Cleans text and moves through it by byte offset, taking a character as one lead byte plus the
 * continuation bytes (10xxxxxx) after it. Stepping and cutting look only at that bit pattern; the
 * word search steps the same way and decodes just the character it tests. No state is kept between
 * calls.
 */
#include "platform/graphics/UTF8Text.h"

#include <algorithm>

#include <glib.h>

namespace platform {

namespace utf8_text_detail {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool isWordCharacter(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return false;
    gunichar c = g_utf8_get_char_validated(text.data() + offset, static_cast<gssize>(text.size() - offset));
    // -1 marks an invalid sequence and -2 one cut off by the end of the text; either one ends a
    // word.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
        return false;
    return g_unichar_isalnum(c) || c == '_';
}

} // namespace utf8_text_detail

std::string validUTF8(std::string_view text)
{
    std::string withoutNul;
    withoutNul.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(withoutNul), [](char c) { return c != '\0'; });
    if (g_utf8_validate(withoutNul.data(), static_cast<gssize>(withoutNul.size()), nullptr))
        return withoutNul;
    gchar* valid = g_utf8_make_valid(withoutNul.data(), static_cast<gssize>(withoutNul.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

std::string_view prefixUTF8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // text[end] is the first byte left out; if it continues a character, the cut would split that
    // character. For "aéz" (61 C3 A9 7A) and maxBytes 2, end moves from 2 to 1 and the result is
    // "a".
    while (end > 0 && utf8_text_detail::isContinuation(text[end]))
        --end;
    return text.substr(0, end);
}

std::size_t previousCharacterOffset(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    if (offset == 0)
        return 0;
    --offset;
    while (offset > 0 && utf8_text_detail::isContinuation(text[offset]))
        --offset;
    return offset;
}

std::size_t nextCharacterOffset(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    ++offset;
    while (offset < text.size() && utf8_text_detail::isContinuation(text[offset]))
        ++offset;
    return offset;
}

WordRange wordRangeAt(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t probe = offset;
    // An offset just after a word, or inside a multi-byte character, gets one step back: in "page,
    // twice" offset 4 is the comma, so probe becomes 3 and the range is 0 to 4.
    if (!utf8_text_detail::isWordCharacter(text, probe)) {
        if (probe == 0)
            return { offset, offset };
        probe = previousCharacterOffset(text, probe);
        if (!utf8_text_detail::isWordCharacter(text, probe))
            return { offset, offset };
    }
    std::size_t start = probe;
    while (start > 0) {
        std::size_t before = previousCharacterOffset(text, start);
        if (!utf8_text_detail::isWordCharacter(text, before))
            break;
        start = before;
    }
    std::size_t end = probe;
    while (end < text.size() && utf8_text_detail::isWordCharacter(text, end))
        end = nextCharacterOffset(text, end);
    return { start, end };
}

} // namespace platform
