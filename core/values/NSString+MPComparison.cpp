/*
 * Builds a comparison key from UTF-8 text and compares two texts by their keys. Text that GLib
 * rejects is its own key, so it is compared byte for byte.
 */
#include "core/values/NSString+MPComparison.h"

#include <glib.h>

namespace NSString_MPComparison {

std::string foldedForComparison(std::string_view text)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    // NFD splits "é" into "e" and a separate accent, which the loop can then drop; a precomposed
    // letter would pass through whole.
    gchar* decomposed = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFD);
    if (!decomposed)
        return std::string(text);
    std::string bare;
    for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        GUnicodeType type = g_unichar_type(c);
        if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK)
            continue;
        bare.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(decomposed);
    // Folding can lengthen the text: "ß" becomes "ss", so "Straße" matches "STRASSE".
    gchar* folded = g_utf8_casefold(bare.data(), static_cast<gssize>(bare.size()));
    std::string result(folded);
    g_free(folded);
    return result;
}

bool isEqualIgnoringCaseAndDiacritics(std::string_view a, std::string_view b)
{
    return foldedForComparison(a) == foldedForComparison(b);
}

} // namespace NSString_MPComparison
