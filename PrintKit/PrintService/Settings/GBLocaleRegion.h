#pragma once
// The current locale's region as the paper defaults need it: its country
// code and whether it measures in metric units. The locale is the first
// set of LC_ALL, LC_MEASUREMENT and LANG ("ja_JP.UTF-8" is Japan); tests
// may put another in its place. Safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace GBLocaleRegion {

// "JP" for "ja_JP.UTF-8", "" for "C" or a locale without a country.
std::string countryCodeForLocale(std::string_view locale);
// Every country measures in metric units except the United States,
// Liberia and Myanmar; a locale without a country counts as the United
// States (the C locale's conventions).
bool usesMetricSystemInCountry(std::string_view countryCode);

std::string currentCountryCode();
bool currentLocaleUsesMetricSystem();

// Replaces the locale text read from the environment; null goes back to it.
void setCurrentLocaleForTesting(std::optional<std::string> locale);

} // namespace GBLocaleRegion
