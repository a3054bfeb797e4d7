/*
 * Turns the bytes of a localisation table into a map from key to text. StringsFile::parse picks
 * the route: a binary property list goes straight to PropertyList, anything else is first decoded
 * to UTF-8 and then read either as an XML property list or by Parser, which handles the "key" =
 * "value"; form. Parser's methods share one position and one line count. Its helpers report
 * failure by returning false, and run turns that into an Error with the line number.
 */
#include "platform/foundation/StringsFile.h"

#include <cstring>

#include <glib.h>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

Error malformed(std::string_view why, int line = 0)
{
    std::string text = "The localisation table couldn't be read: " + std::string(why);
    if (line > 0)
        text += " (line " + std::to_string(line) + ")";
    return foundationError(kPropertyListReadCorruptError, text + ".");
}

// The file's text as UTF-8, from UTF-8 (with or without a byte-order mark)
// or UTF-16 with a byte-order mark.
Result<std::string> decodeText(const Data& data)
{
    const char* bytes = reinterpret_cast<const char*>(data.data());
    const char* from = nullptr;
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        from = "UTF-16LE";
    else if (data.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        from = "UTF-16BE";
    if (from) {
        gsize written = 0;
        GError* error = nullptr;
        // The mark's two bytes are skipped because the byte order is already named in `from`;
        // converted along, they would become a character in front of the first key.
        char* utf8 = g_convert(bytes + 2, static_cast<gssize>(data.size() - 2), "UTF-8", from, nullptr, &written, &error);
        if (!utf8) {
            g_clear_error(&error);
            return malformed("the UTF-16 text is damaged");
        }
        std::string text(utf8, written);
        g_free(utf8);
        return text;
    }
    std::size_t skip = data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    std::string text(bytes + skip, data.size() - skip);
    // Parser goes byte by byte and relies on this: in valid UTF-8 the ASCII marks it looks for
    // cannot occur inside a longer character.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return malformed("the text is neither UTF-8 nor UTF-16 with a byte-order mark");
    return text;
}

// Reads a text once, from start to end. It keeps only a view, so the text must outlive it. An
// empty text, or one with only comments, gives an empty table.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) { }

    Result<StringsFile::Table> run()
    {
        StringsFile::Table table;
        for (;;) {
            if (!skipSpaceAndComments())
                return malformed("a comment is not closed", m_line);
            if (atEnd())
                return table;
            std::string key;
            if (!readString(key))
                return malformed(m_why, m_line);
            if (!skipSpaceAndComments())
                return malformed("a comment is not closed", m_line);
            if (peek() == ';') { // "key"; stands for "key" = "key";
                ++m_pos;
                table[key] = key;
                continue;
            }
            if (peek() != '=')
                return malformed("expected '=' after a key", m_line);
            ++m_pos;
            if (!skipSpaceAndComments())
                return malformed("a comment is not closed", m_line);
            std::string value;
            if (!readString(value))
                return malformed(m_why, m_line);
            if (!skipSpaceAndComments())
                return malformed("a comment is not closed", m_line);
            if (peek() != ';')
                return malformed("expected ';' after a value", m_line);
            ++m_pos;
            // A key that comes up again replaces the earlier value.
            table[key] = std::move(value);
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The zero at the end matches none of the expected marks, so a text that stops early falls
    // into the ordinary "expected" errors.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    // False only for a block comment that is not closed; m_line then still names the line where
    // that comment starts.
    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                // Stops at the line break without taking it, so the branch above counts it.
                while (!atEnd() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                std::size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos)
                    return false;
                for (std::size_t i = m_pos; i < end; ++i)
                    m_line += m_text[i] == '\n';
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Characters allowed in a word without quotes. As '/' is one of them, a//b is a single word;
    // "//" opens a comment only where a word could begin.
    static bool isBareCharacter(char c)
    {
        return g_ascii_isalnum(c) || c == '_' || c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
    }

    // Reads a quoted string or a bare word, for keys and values alike. Quoted strings may run over
    // several lines, and their line breaks are kept and counted. On failure m_why holds the reason
    // for run to report.
    bool readString(std::string& out)
    {
        if (peek() != '"') {
            std::size_t start = m_pos;
            while (!atEnd() && isBareCharacter(m_text[m_pos]))
                ++m_pos;
            if (m_pos == start) {
                m_why = "expected a quoted string";
                return false;
            }
            out.assign(m_text.substr(start, m_pos - start));
            return true;
        }
        ++m_pos;
        while (!atEnd()) {
            char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c == '\n')
                ++m_line;
            if (c != '\\') {
                out += c;
                continue;
            }
            // readEscape takes a character without checking for the end, so a backslash that ends
            // the text is caught here.
            if (atEnd())
                break;
            if (!readEscape(out))
                return false;
        }
        m_why = "a string is not closed";
        return false;
    }

    // Takes up to maxDigits digits and stops at the first other character: \U41z gives 0x41 and
    // leaves the z. No digits at all give 0.
    unsigned readHex(int maxDigits)
    {
        unsigned value = 0;
        for (int i = 0; i < maxDigits && !atEnd() && g_ascii_isxdigit(m_text[m_pos]); ++i)
            value = value * 16 + static_cast<unsigned>(g_ascii_xdigit_value(m_text[m_pos++]));
        return value;
    }

    static void appendCodePoint(std::string& out, gunichar c)
    {
        // Zero and lone surrogates become U+FFFD, so an escape cannot put a zero byte or invalid
        // UTF-8 into the result.
        if (!g_unichar_validate(c) || c == 0)
            c = 0xFFFD;
        char buffer[8];
        int n = g_unichar_to_utf8(c, buffer);
        out.append(buffer, static_cast<std::size_t>(n));
    }

    bool readEscape(std::string& out)
    {
        char c = m_text[m_pos++];
        switch (c) {
        case 'n': out += '\n'; return true;
        case 't': out += '\t'; return true;
        case 'r': out += '\r'; return true;
        case 'a': out += '\a'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'v': out += '\v'; return true;
        case 'U':
        case 'u': {
            unsigned unit = readHex(4);
            bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
            // Characters above U+FFFF are written as two escapes that only make sense together:
            // \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (highSurrogate && (m_text.compare(m_pos, 2, "\\U") == 0 || m_text.compare(m_pos, 2, "\\u") == 0)) {
                std::size_t save = m_pos;
                m_pos += 2;
                unsigned low = readHex(4);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    return true;
                }
                // The second escape was no low surrogate, so it is read again on its own:
                // \UD83D\U0041 gives U+FFFD and then A.
                m_pos = save;
            }
            appendCodePoint(out, unit);
            return true;
        }
        default:
            // One to three octal digits, taken as a code point: \101 is 64 + 1 = 65, the letter A.
            if (c >= '0' && c <= '7') {
                unsigned value = static_cast<unsigned>(c - '0');
                for (int i = 0; i < 2 && !atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7'; ++i)
                    value = value * 8 + static_cast<unsigned>(m_text[m_pos++] - '0');
                appendCodePoint(out, value);
                return true;
            }
            out += c; // \" \\ \' and anything else stand for themselves
            // readString counts only the line breaks it reads itself, so one after a backslash is
            // counted here.
            if (c == '\n')
                ++m_line;
            return true;
        }
    }

    std::string_view m_text;
    std::size_t m_pos { 0 };
    int m_line { 1 };
    std::string m_why;
};

// No table in the other form can begin with '<', as it starts neither a comment, a quoted string
// nor a bare word, so the two cannot be confused.
bool isPropertyListForm(const std::string& text)
{
    std::size_t i = text.find_first_not_of(" \t\r\n");
    return i != std::string::npos && (text.compare(i, 5, "<?xml") == 0 || text.compare(i, 6, "<plist") == 0);
}

// Serves both the binary and the XML form. An error from PropertyList is passed on as it is; a top
// level other than a dictionary gets an error of its own.
Result<StringsFile::Table> fromPropertyList(const Data& data)
{
    auto value = PropertyList::read(data);
    if (!value)
        return value.error();
    if (!value->isDictionary())
        return malformed("the property list is not a dictionary");
    StringsFile::Table table;
    for (const auto& [key, item] : *value->asDictionary())
        table[key] = item.stringValue();
    return table;
}

} // namespace

Result<StringsFile::Table> StringsFile::parse(const Data& data)
{
    // Tested before decoding, since a binary property list is not text. The size check keeps
    // memcmp within the data.
    if (data.size() >= 6 && std::memcmp(data.data(), "bplist", 6) == 0)
        return fromPropertyList(data);
    auto text = decodeText(data);
    if (!text)
        return text.error();
    if (isPropertyListForm(*text))
        return fromPropertyList(dataFromString(*text));
    return Parser(*text).run();
}

} // namespace platform
