/*
 * Works out the language code of the device, such as "en-GB", from GLib's list of language names,
 * whose first entry is the preferred one.
 */
#include "core/NSLocale+Additions.h"

#include <glib.h>

namespace NSLocale_Additions {

std::string deviceLanguageCode(std::string_view preferredLanguage, std::string_view preferredLocalization)
{
    // The shorter localization wins if the language starts with it: "en-GB" with "en" gives "en".
    // Otherwise, or with an empty localization, the language is returned whole.
    if (!preferredLocalization.empty() && preferredLanguage.starts_with(preferredLocalization))
        return std::string(preferredLocalization);
    return std::string(preferredLanguage);
}

std::string deviceLanguageCode()
{
    // "en_GB.UTF-8" → "en-GB"; the C locale counts as English.
    const gchar* const* names = g_get_language_names();
    std::string name = names && names[0] ? names[0] : "C";
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX" || name.empty())
        name = "en";
    for (char& c : name)
        if (c == '_')
            c = '-';
    return deviceLanguageCode(name, {});
}

} // namespace NSLocale_Additions
