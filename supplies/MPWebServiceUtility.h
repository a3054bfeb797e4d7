#pragma once
// Where the maker's web services are offered and where their pages are.
// The locale checks are thread-safe; the addresses read user defaults, so
// they are asked on the main thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace MPWebServiceUtility {

// The account portal's locales, in order: dictionaries of "Language" and
// "Country" (en-US, en-GB, fr-FR, de-DE, it-IT, es-ES, fr-CA).
[[nodiscard]] platform::Value ZRVSupportedLocales();
// The ink subscription's regions, in order: "US", "GB", "FR", "DE".
[[nodiscard]] platform::Value VQTLSupportedRegions();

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

// The current locale's country ("US" of "en_US.UTF-8") and language ("en");
// none when the locale names none.
[[nodiscard]] std::optional<std::string> currentLocaleCountryCode();
[[nodiscard]] std::optional<std::string> currentLocaleLanguageCode();

// A web-service setting: the user default of that key, else the value the
// "Defaults" resource gives it; empty when neither has one.
[[nodiscard]] std::string configuredValue(const char* key);

// The user default in which the user allows (or not) the printer's own
// information (serial number, identity, raw status and usage) to be sent
// when shopping for supplies.
inline constexpr const char* kPrinterInformationAllowKey = "MPPrinterInformationAllowKey";
// Allowed only by a stored yes: a missing value, or one of another kind
// than a boolean or number, allows nothing. Main thread (user defaults).
[[nodiscard]] bool isPrinterInformationAllowed();

// The ink subscription's pages on the host "MPTindleServiceHost":
// "https://<host>/r/subscriptions" and "https://<host>/". The same in every
// region; none without a plain host name.
[[nodiscard]] std::optional<platform::URL> tindleHomePageURLForCurrentLocale();
[[nodiscard]] std::optional<platform::URL> tindlePromoPageURLForCurrentLocale();

} // namespace MPWebServiceUtility
