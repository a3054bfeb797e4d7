#pragma once
// Where the user is, as the named services ask it: some are not offered to
// a user who reads Chinese in mainland China (the first preferred language
// begins with "zh" and the locale's country is "CN").

#include <string>

namespace cloud_storage_region {

// LANGUAGE's first entry when set, else the messages locale's language
// ("zh_CN.UTF-8" gives "zh_CN").
[[nodiscard]] std::string firstPreferredLanguage();
// The messages locale's country ("zh_CN.UTF-8" gives "CN"; "" without one).
[[nodiscard]] std::string localeCountryCode();
[[nodiscard]] bool isChineseInMainlandChina(const std::string& firstPreferredLanguage, const std::string& countryCode);
// The same, for this user.
[[nodiscard]] bool userIsChineseInMainlandChina();

} // namespace cloud_storage_region
