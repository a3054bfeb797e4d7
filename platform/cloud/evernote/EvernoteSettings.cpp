/*
 * Works out which edition of the service applies and where it is, from the process's locale and
 * the stored settings. The country code is cut from the locale identifier, and the two together
 * choose the edition. serviceEndpoints then puts the configured addresses through one filter,
 * which refuses those unfit for tokens and moves the rest to the China host when that edition
 * applies. No state is kept here between calls.
 */
#include "platform/cloud/evernote/EvernoteSettings.h"

#include <algorithm>
#include <cctype>

#include "platform/cloud/CloudServiceSettings.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"

namespace platform::cloud::evernote {

namespace {

std::string lower(std::string_view text)
{
    std::string result(text);
    // std::tolower is undefined for most negative values, which a plain char can hold; hence the
    // unsigned char parameter.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string chinaHost()
{
    return UserDefaults::standardUserDefaults()->stringForKey(kChinaHostDefault).value_or(std::string());
}

bool isLoopback(const std::string& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

// The address in the settings, for the China edition on the China host.
std::optional<URL> address(const std::string& text, bool chinaEdition)
{
    auto url = URL::parse(text);
    if (!url || !isSafeServiceURL(*url))
        return std::nullopt;
    if (!chinaEdition)
        return url;
    const std::string host = chinaHost();
    if (host.empty())
        return std::nullopt;
    auto components = URLComponents::fromURL(*url);
    components.host = host;
    auto moved = components.url();
    // Checked again because the host has changed: http to localhost passes the first check but
    // fails once the host is no longer loopback.
    if (!moved || !isSafeServiceURL(*moved))
        return std::nullopt;
    return moved;
}

} // namespace

bool isChinaEdition(std::string_view localeIdentifier, std::string_view countryCode)
{
    const std::string identifier = lower(localeIdentifier);
    // rfind from position 0 tests only the start: "zh_Hans_CN" matches, "zh_Hant_CN" does not.
    const bool chinese = identifier.rfind("zh_hans", 0) == 0 || identifier == "zh_cn" || identifier == "zh";
    return chinese && countryCode == "CN";
}

std::string currentLocaleIdentifier()
{
    std::string locale = environment::messagesLocale();
    // "zh_CN.UTF-8@modifier" gives "zh_CN"; "C" and "POSIX" name no language.
    const auto cut = locale.find_first_of(".@");
    if (cut != std::string::npos)
        locale.erase(cut);
    // Tested after the cut, so "C.UTF-8" names no language either.
    if (locale == "C" || locale == "POSIX")
        return {};
    // Gives "zh-Hans-CN" the underscores that the edition test and the country code split look
    // for.
    std::replace(locale.begin(), locale.end(), '-', '_');
    return locale;
}

std::string currentCountryCode()
{
    const std::string identifier = currentLocaleIdentifier();
    const auto separator = identifier.rfind('_');
    if (separator == std::string::npos)
        return {};
    std::string last = identifier.substr(separator + 1);
    const bool letters = last.size() == 2 && std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isalpha(c); });
    // Three digits are a numeric region, as in "es_419"; the "Hans" of "zh_Hans" fits neither form
    // and gives no country.
    const bool digits = last.size() == 3 && std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!letters && !digits)
        return {};
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return last;
}

bool currentLocaleIsChinaEdition()
{
    // A bare "zh" locale has no country part, so here it is not the China edition.
    return isChinaEdition(currentLocaleIdentifier(), currentCountryCode());
}

std::string consumerKey()
{
    return CloudServiceSettings::forService(CloudService::Evernote).clientId;
}

std::string consumerSecret()
{
    return CloudServiceSettings::forService(CloudService::Evernote).clientSecret;
}

std::string callbackScheme(std::string_view key)
{
    std::string scheme = "en-";
    scheme += key;
    return scheme;
}

std::optional<ServiceEndpoints> serviceEndpoints(bool chinaEdition)
{
    const auto settings = CloudServiceSettings::forService(CloudService::Evernote);
    auto token = address(settings.tokenURL, chinaEdition);
    auto authorize = address(settings.authorizeURL, chinaEdition);
    auto userStore = address(settings.apiBaseURL, chinaEdition);
    // One refused address drops the whole set; a China edition without a China host therefore has
    // no endpoints.
    if (!token || !authorize || !userStore)
        return std::nullopt;
    return ServiceEndpoints { *token, *authorize, *userStore, trackedHost(chinaEdition) };
}

std::string trackedHost(bool chinaEdition)
{
    return chinaEdition ? chinaHost() : CloudServiceSettings::forService(CloudService::Evernote).trackedHost;
}

bool isSafeServiceURL(const URL& url)
{
    const std::string host = url.host().value_or(std::string());
    if (host.empty())
        return false;
    return url.scheme() == "https" || (url.scheme() == "http" && isLoopback(host));
}

bool isApplicationInstalled()
{
    return isServiceApplicationInstalled(CloudService::Evernote);
}

} // namespace platform::cloud::evernote
