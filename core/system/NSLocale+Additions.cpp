/*
 * The version without parameters gathers the user's first language and the main bundle's first
 * localization; the one with two arguments chooses between them.
 */
#include "core/system/NSLocale+Additions.h"

#include <glib.h>

#include "platform/foundation/Bundle.h"

namespace NSLocale_Additions {

std::string deviceLanguageCode(std::string_view preferredLanguage, std::string_view preferredLocalization)
{
    // Every text starts with the empty text, so without the first check an empty localization
    // would win and the result would be empty.
    if (!preferredLocalization.empty() && preferredLanguage.starts_with(preferredLocalization))
        return std::string(preferredLocalization);
    return std::string(preferredLanguage);
}

std::string deviceLanguageCode()
{
    // The user's first language ("en_GB.UTF-8" gives "en-GB"); the C
    // locale counts as English.
    const gchar* const* names = g_get_language_names();
    // Stays in force when no language name is found or it yields no languages.
    std::string language = "en";
    if (names && names[0]) {
        auto languages = platform::Bundle::languagesForLocale(names[0]);
        if (!languages.empty())
            language = languages.front();
    }
    std::string localization;
    if (auto bundle = platform::Bundle::mainBundle()) {
        auto preferred = bundle->preferredLocalizations();
        if (!preferred.empty())
            localization = preferred.front();
    }
    return deviceLanguageCode(language, localization);
}

} // namespace NSLocale_Additions
