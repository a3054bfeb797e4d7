/*
 * Derives the user's language and country from the environment's locale settings and combines them
 * into one yes-or-no answer.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageRegion.h"

#include "platform/foundation/Environment.h"

namespace cloud_storage_region {

std::string firstPreferredLanguage()
{
    // "zh_CN:en" gives "zh_CN". An empty LANGUAGE counts as unset.
    if (auto list = platform::environment::value("LANGUAGE"); list && !list->empty())
        return list->substr(0, list->find(':'));
    const std::string locale = platform::environment::messagesLocale();
    return locale.substr(0, locale.find_first_of(".@"));
}

std::string localeCountryCode()
{
    const std::string locale = platform::environment::messagesLocale();
    const auto underscore = locale.find('_');
    if (underscore == std::string::npos)
        return {};
    const std::string rest = locale.substr(underscore + 1);
    // Without "." or "@" the search finds nothing and the whole rest is kept: "zh_CN" gives "CN".
    return rest.substr(0, rest.find_first_of(".@"));
}

bool isChineseInMainlandChina(const std::string& firstPreferredLanguage, const std::string& countryCode)
{
    // Both must hold: "zh_TW" with country "CN" passes, "zh_CN" with "US" does not.
    return firstPreferredLanguage.starts_with("zh") && countryCode == "CN";
}

bool userIsChineseInMainlandChina()
{
    return isChineseInMainlandChina(firstPreferredLanguage(), localeCountryCode());
}

} // namespace cloud_storage_region
