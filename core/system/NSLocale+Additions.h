#pragma once
// The language the device shows texts in, as a code such as "en" or "fr-CA".

#include <string>
#include <string_view>

namespace NSLocale_Additions {

// The first preferred language, or the application's localization when
// that language begins with it (en-GB with the localization en gives en).
std::string deviceLanguageCode(std::string_view preferredLanguage, std::string_view preferredLocalization);
// The same for the user's first language and the main bundle's first
// preferred localization.
std::string deviceLanguageCode();

} // namespace NSLocale_Additions
