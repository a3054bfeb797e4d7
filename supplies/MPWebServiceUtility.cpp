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

bool isTindleAvailableForCurrentLocale()
{
    return isTindleAvailableForLocale(web_service_utility_detail::currentLocale());
}

} // namespace MPWebServiceUtility
