#pragma once
// Where the maker's web services are offered. Thread-safe.

#include <string>
#include <string_view>

namespace MPWebServiceUtility {

// The ink subscription is offered in the United States, the United
// Kingdom, France and Germany: by the current locale's country.
[[nodiscard]] bool isTindleAvailableForCurrentLocale();
// The same for a locale text such as "en_GB.UTF-8".
[[nodiscard]] bool isTindleAvailableForLocale(std::string_view locale);

} // namespace MPWebServiceUtility
