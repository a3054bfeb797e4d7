#pragma once
// The user's current locale as the onboarding client reads it: the
// language and region codes of the first locale setting that names one
// (LC_ALL, LC_MESSAGES, LANG; "fr_CA.UTF-8" gives "fr" and "CA"; "C" and
// "POSIX" name none), and the device's preferred languages (LANGUAGE's
// list, else that locale's language and region, "fr-CA").
// Thread-safe (reads the environment).

#include <string>
#include <vector>

namespace ULMLocale {
std::string currentLanguageCode(); // empty when the locale names none
std::string currentRegionCode(); // empty when the locale names none
std::vector<std::string> preferredLanguages();
} // namespace ULMLocale
