/*
 * Converts bytes from a named encoding to UTF-8 through GLib's g_convert and copies the C result
 * into a std::string.
 */
#include "platform/foundation/TextEncoding.h"

#include <glib.h>

namespace platform {

std::optional<std::string> convertToUTF8(const Data& bytes, const std::string& encoding)
{
    gsize written = 0;
    GError* error = nullptr;
    char* utf8 = g_convert(reinterpret_cast<const char*>(bytes.data()), static_cast<gssize>(bytes.size()), "UTF-8", encoding.c_str(), nullptr,
        &written, &error);
    if (error)
        g_error_free(error);
    if (!utf8)
        return std::nullopt;
    // Built from the written length, so zero bytes inside the text survive.
    std::string text(utf8, written);
    g_free(utf8);
    return text;
}

} // namespace platform
