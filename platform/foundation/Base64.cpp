/*
 * Converts between bytes and Base64 text with GLib, filtering and checking the text itself before
 * GLib decodes it.
 */
#include "platform/foundation/Base64.h"

#include <glib.h>

namespace platform {

namespace {

bool isAlphabet(char c)
{
    return g_ascii_isalnum(c) || c == '+' || c == '/';
}

} // namespace

std::string Base64::encode(const Data& data)
{
    return encode(data.data(), data.size());
}

std::string Base64::encode(const std::uint8_t* bytes, std::size_t size)
{
    char* text = g_base64_encode(bytes, size);
    std::string result(text ? text : "");
    g_free(text);
    return result;
}

std::string Base64::encode(std::string_view text)
{
    return encode(dataFromString(text));
}

std::optional<Data> Base64::decode(std::string_view text, bool ignoreUnknownCharacters)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (isAlphabet(c) || c == '=')
            clean += c;
        else if (!ignoreUnknownCharacters)
            return std::nullopt;
    }
    if (clean.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = clean.find('=');
    if (padding != std::string::npos) {
        // Padding may only be the last one or two characters: "QQ==" has a tail of 2 and passes,
        // "Q===" has 3 and fails, and "QQ==QQ==" has 6 and fails.
        std::size_t tail = clean.size() - padding;
        if (tail > 2 || clean.find_first_not_of('=', padding) != std::string::npos)
            return std::nullopt;
    }
    if (clean.empty())
        return Data();
    gsize length = 0;
    // Only alphabet characters and '=' got this far, so no NUL can cut the C string short.
    guchar* bytes = g_base64_decode(clean.c_str(), &length);
    Data data(bytes, bytes + length);
    g_free(bytes);
    return data;
}

} // namespace platform
