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

// The account portal is offered where the locale's country and the user's
// language form one of en-US, en-GB, fr-FR, de-DE, it-IT, es-ES, fr-CA; not
// where either is unknown. The language is the first of LANGUAGE, else the
// locale's own.
[[nodiscard]] bool isZRVAvailableForCurrentLocale();
// The same for a locale text and a language list ("fr_CA.UTF-8", "fr:en").
[[nodiscard]] bool isZRVAvailableForLocale(std::string_view locale, std::string_view languages);

} // namespace MPWebServiceUtility
