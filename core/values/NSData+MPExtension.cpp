/*
 * Turns byte buffers into digest and hexadecimal text, and loads files together with a guess at
 * their encoding. The guess tries the strictest evidence first, and the loaded bytes are returned
 * unconverted, byte-order mark included.
 */
#include "core/values/NSData+MPExtension.h"

#include <fstream>
#include <iterator>

#include <glib.h>

#include "platform/foundation/Digest.h"

namespace NSData_MPExtension {

std::optional<std::string> MD5Hash(const platform::Data& data)
{
    if (data.empty())
        return std::nullopt;
    return platform::Digest::hex(platform::Digest::Algorithm::MD5, data);
}

std::string hexadecimalRepresentationString(const platform::Data& data)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t byte : data) {
        // High half first: 0x0A gives "0" and then "A".
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

namespace {

// A trial conversion to UTF-8 whose output is thrown away; only whether GLib reports an error
// matters.
bool convertsFrom(const platform::Data& data, const char* encoding)
{
    gsize written = 0;
    GError* error = nullptr;
    gchar* text = g_convert(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()), "UTF-8",
        encoding, nullptr, &written, &error);
    g_free(text);
    if (error) {
        g_error_free(error);
        return false;
    }
    return text != nullptr;
}

// The order decides the result. A byte-order mark comes first, then UTF-8, whose strict form other
// encodings rarely meet by chance. Latin 1 must stay last, as it gives every byte a meaning and so
// could never be ruled out.
std::string detectEncoding(const platform::Data& data)
{
    auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return data.size() >= mark.size() && std::equal(mark.begin(), mark.end(), data.begin());
    };
    if (startsWith({ 0xEF, 0xBB, 0xBF }))
        return "utf-8";
    // The mark alone is not enough: if the rest does not convert as UTF-16, the later tests
    // decide.
    if (startsWith({ 0xFF, 0xFE }) && convertsFrom(data, "UTF-16"))
        return "utf-16";
    if (startsWith({ 0xFE, 0xFF }) && convertsFrom(data, "UTF-16"))
        return "utf-16";
    if (g_utf8_validate(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()), nullptr))
        return "utf-8";
    if (convertsFrom(data, "SHIFT_JIS"))
        return "shift_jis";
    return "iso-8859-1";
}

} // namespace

std::optional<TextData> initTextDataWithContentsOfURL(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    platform::Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    std::string encoding = detectEncoding(bytes);
    return TextData { std::move(bytes), std::move(encoding) };
}

} // namespace NSData_MPExtension
