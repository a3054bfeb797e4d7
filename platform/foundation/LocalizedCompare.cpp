#include "platform/foundation/LocalizedCompare.h"

#include <glib.h>

#include <string>

namespace platform {

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    // Names that are not UTF-8 (folder names may be anything) sort by bytes.
    if (!g_utf8_validate(a.data(), static_cast<gssize>(a.size()), nullptr) || !g_utf8_validate(b.data(), static_cast<gssize>(b.size()), nullptr))
        return a < b ? -1 : a > b ? 1 : 0;
    gchar* foldedA = g_utf8_casefold(a.data(), static_cast<gssize>(a.size()));
    gchar* foldedB = g_utf8_casefold(b.data(), static_cast<gssize>(b.size()));
    const int order = g_utf8_collate(foldedA, foldedB);
    g_free(foldedA);
    g_free(foldedB);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace platform
