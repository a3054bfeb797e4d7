#include "supplies/MPWebServiceUtility.h"

#include <array>
#include <cstdlib>

namespace MPWebServiceUtility {

namespace web_service_utility_detail {

// "en_GB.UTF-8@euro" gives "GB"; no country gives "".
std::string_view countryCode(std::string_view locale)
{
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos)
        return {};
    const std::string_view rest = locale.substr(underscore + 1);
    return rest.substr(0, rest.find_first_of(".@"));
}

// The locale the user's region comes from, as the C library chooses it.
std::string_view currentLocale()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

// "fr_CA.UTF-8" gives "fr"; "C" or "" gives "".
std::string_view languageCode(std::string_view locale)
{
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    return language == "C" || language == "POSIX" ? std::string_view() : language;
}

} // namespace web_service_utility_detail

bool isTindleAvailableForLocale(std::string_view locale)
{
    static constexpr std::array<std::string_view, 4> kCountries { "US", "GB", "FR", "DE" };
    const std::string_view country = web_service_utility_detail::countryCode(locale);
    for (std::string_view offered : kCountries)
        if (country == offered)
            return true;
    return false;
}

bool isZRVAvailableForLocale(std::string_view locale, std::string_view languages)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kPairs { {
        { "en", "US" }, { "en", "GB" }, { "fr", "FR" }, { "de", "DE" }, { "it", "IT" }, { "es", "ES" }, { "fr", "CA" },
    } };
    const std::string_view country = web_service_utility_detail::countryCode(locale);
    std::string_view language = languages.substr(0, languages.find(':'));
    language = web_service_utility_detail::languageCode(language.empty() ? locale : language);
    if (country.empty() || language.empty())
        return false;
    for (const auto& [offeredLanguage, offeredCountry] : kPairs)
        if (language == offeredLanguage && country == offeredCountry)
            return true;
    return false;
}

bool isZRVAvailableForCurrentLocale()
{
    const char* languages = std::getenv("LANGUAGE");
    return isZRVAvailableForLocale(web_service_utility_detail::currentLocale(), languages ? languages : "");
}

bool isTindleAvailableForCurrentLocale()
{
    return isTindleAvailableForLocale(web_service_utility_detail::currentLocale());
}

} // namespace MPWebServiceUtility
