/*
 * Decides where two web services are offered and builds the addresses of one of them. Locale texts
 * are cut into a country and a language, which are compared with small tables built at each call;
 * the current-locale functions read the environment and apply the same rules. Addresses take their
 * host from configuredValue(), which tries the user defaults before the "Defaults" resource, and
 * the host must pass isPlainHost() before a URL is made from it.
 */
#include "supplies/MPWebServiceUtility.h"

#include <array>
#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace MPWebServiceUtility {

namespace web_service_utility_detail {

// "en_GB.UTF-8@euro" gives "GB"; no country gives "".
std::string_view countryCode(std::string_view locale)
{
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos)
        return {};
    const std::string_view rest = locale.substr(underscore + 1);
    // Without a suffix find_first_of() gives npos and substr() keeps the whole rest, so "en_GB"
    // also gives "GB". The result points into the caller's text, which must outlive it.
    return rest.substr(0, rest.find_first_of(".@"));
}


// "fr_CA.UTF-8" gives "fr"; "C" or "" gives "".
std::string_view languageCode(std::string_view locale)
{
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    return language == "C" || language == "POSIX" ? std::string_view() : language;
}

// A bare host name: no scheme, path, port or credentials can ride along.
bool isPlainHost(const std::string& host)
{
    if (host.empty())
        return false;
    // Plain ranges don't depend on the C locale as isalnum() would. A text such as "host:8080" or
    // "host/path" is refused at its ':' or '/'.
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

// `path` must begin with '/', since it is joined directly to the host. An unset host is empty and
// so gives none.
std::optional<platform::URL> tindlePage(const char* path)
{
    const std::string host = configuredValue("MPTindleServiceHost");
    if (!isPlainHost(host))
        return std::nullopt;
    return platform::URL::parse("https://" + host + path);
}

} // namespace web_service_utility_detail

platform::Value ZRVSupportedLocales()
{
    // "en" and "fr" each stand with two countries, so a match must compare the whole pair.
    static constexpr std::array<std::pair<const char*, const char*>, 7> kPairs { {
        { "en", "US" }, { "en", "GB" }, { "fr", "FR" }, { "de", "DE" }, { "it", "IT" }, { "es", "ES" }, { "fr", "CA" },
    } };
    platform::Value locales = platform::Value::array();
    for (const auto& [language, country] : kPairs) {
        platform::Value entry = platform::Value::dictionary();
        entry["Language"] = platform::Value(std::string(language));
        entry["Country"] = platform::Value(std::string(country));
        locales.append(std::move(entry));
    }
    return locales;
}

platform::Value VQTLSupportedRegions()
{
    platform::Value regions = platform::Value::array();
    for (const char* region : { "US", "GB", "FR", "DE" })
        regions.append(platform::Value(std::string(region)));
    return regions;
}

bool isTindleAvailableForLocale(std::string_view locale)
{
    const std::string_view country = web_service_utility_detail::countryCode(locale);
    if (country.empty())
        return false;
    // Held in a variable because asArray() points into the value, which has to live as long as the
    // loop.
    const platform::Value regions = VQTLSupportedRegions();
    // The comparison is exact, including case: "us_us" gives "us", which doesn't match "US".
    for (const platform::Value& region : *regions.asArray())
        if (const auto* offered = region.asString(); offered && *offered == country)
            return true;
    return false;
}

// The country comes from the locale, but the language comes from the list if it has a first entry.
// With "en_CA.UTF-8" and "fr:en" the pair is fr-CA, which is offered, though en-CA isn't.
bool isZRVAvailableForLocale(std::string_view locale, std::string_view languages)
{
    const std::string_view country = web_service_utility_detail::countryCode(locale);
    // Only the first entry counts: "ja:en" with "en_US" looks for ja-US and fails, although en-US
    // is in the table. An empty first entry leaves the choice to the locale.
    std::string_view language = languages.substr(0, languages.find(':'));
    // A list entry may carry a country of its own, which is cut off: "fr_CA" becomes "fr". A first
    // entry of "C" becomes empty and is refused below, without trying the locale's language.
    language = web_service_utility_detail::languageCode(language.empty() ? locale : language);
    if (country.empty() || language.empty())
        return false;
    const platform::Value locales = ZRVSupportedLocales();
    for (const platform::Value& entry : *locales.asArray()) {
        const auto* offeredLanguage = entry["Language"].asString();
        const auto* offeredCountry = entry["Country"].asString();
        if (offeredLanguage && offeredCountry && *offeredLanguage == language && *offeredCountry == country)
            return true;
    }
    return false;
}

bool isZRVAvailableForCurrentLocale()
{
    // Both arguments are temporaries that the callee sees through views; they live until the call
    // has returned.
    return isZRVAvailableForLocale(platform::environment::messagesLocale(), platform::environment::value("LANGUAGE").value_or(std::string()));
}

std::optional<std::string> currentLocaleCountryCode()
{
    // Kept in a named string because `country` below is a view into it.
    const std::string locale = platform::environment::messagesLocale();
    const std::string_view country = web_service_utility_detail::countryCode(locale);
    return country.empty() ? std::nullopt : std::optional<std::string>(country);
}

std::optional<std::string> currentLocaleLanguageCode()
{
    const std::string locale = platform::environment::messagesLocale();
    const std::string_view language = std::string_view(locale).substr(0, locale.find_first_of("_.@"));
    // "C" and "POSIX" are locales that name no language. A bare "fr" is enough here, although it
    // has no country.
    if (language.empty() || language == "C" || language == "POSIX")
        return std::nullopt;
    return std::string(language);
}

bool isPrinterInformationAllowed()
{
    const platform::Value stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kPrinterInformationAllowKey);
    return stored.isNumber() && stored.boolValue();
}

std::string configuredValue(const char* key)
{
    // An empty user default counts as unset, so clearing the setting brings back the value from
    // the resource.
    if (auto value = platform::UserDefaults::standardUserDefaults()->stringForKey(key); value && !value->empty())
        return *value;
    std::string path = platform::Bundle::mainBundle()->pathForResource("Defaults", "plist");
    if (path.empty())
        return {};
    // The file is read again at each call that gets this far. A missing file, one that can't be
    // read, or one whose top level isn't a dictionary gives an empty text.
    auto table = platform::PropertyList::readFile(path);
    if (!table || !table->isDictionary())
        return {};
    // A value of another kind than text gives an empty result too.
    const auto* text = (*table)[key].asString();
    return text ? *text : std::string();
}

std::optional<platform::URL> tindleHomePageURLForCurrentLocale()
{
    return web_service_utility_detail::tindlePage("/r/subscriptions");
}

std::optional<platform::URL> tindlePromoPageURLForCurrentLocale()
{
    return web_service_utility_detail::tindlePage("/");
}

bool isTindleAvailableForCurrentLocale()
{
    return isTindleAvailableForLocale(platform::environment::messagesLocale());
}

} // namespace MPWebServiceUtility
