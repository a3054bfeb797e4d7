/*
 * Turns locale text into an uppercase country code and a yes or no on metric units. The locale
 * comes from the test override if one is set, otherwise from the environment, and is read afresh
 * at each query. The override is the one piece of shared state, and both its reader and its writer
 * take the mutex.
 */
#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "platform/foundation/Environment.h"

#include <cstdlib>
#include <mutex>

namespace GBLocaleRegion {

namespace gb_locale_region_detail {

std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& localeOverride()
{
    static std::optional<std::string> locale;
    return locale;
}

std::string currentLocale()
{
    {
        // Held until the text is copied out; the environment is read after the release.
        std::lock_guard lock(overrideMutex());
        if (localeOverride())
            return *localeOverride();
    }
    return platform::environment::firstNonEmpty({ "LC_ALL", "LC_MEASUREMENT", "LANG" }).value_or("C");
}

} // namespace gb_locale_region_detail

std::string countryCodeForLocale(std::string_view locale)
{
    // language[_TERRITORY][.codeset][@modifier]
    auto end = locale.find_first_of(".@");
    // Must come before the separator search, or the hyphen in "C.UTF-8" would yield the country
    // "8".
    if (end != std::string_view::npos)
        locale = locale.substr(0, end);
    auto separator = locale.find_first_of("_-");
    if (separator == std::string_view::npos)
        return {};
    std::string country(locale.substr(separator + 1));
    // ASCII letters only: "en_us" gives "US", the case the country comparisons expect.
    for (char& c : country) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return country;
}

bool usesMetricSystemInCountry(std::string_view countryCode)
{
    return !(countryCode.empty() || countryCode == "US" || countryCode == "LR" || countryCode == "MM");
}

std::string currentCountryCode()
{
    return countryCodeForLocale(gb_locale_region_detail::currentLocale());
}

bool currentLocaleUsesMetricSystem()
{
    return usesMetricSystemInCountry(currentCountryCode());
}

void setCurrentLocaleForTesting(std::optional<std::string> locale)
{
    std::lock_guard lock(gb_locale_region_detail::overrideMutex());
    gb_locale_region_detail::localeOverride() = std::move(locale);
}

} // namespace GBLocaleRegion
