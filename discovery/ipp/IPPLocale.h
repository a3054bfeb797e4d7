#pragma once
// The user's language and name as IPP requests send them.

#include <string>

// The current locale's identifier ("en_US"), "en" when none is set.
std::string ippCurrentLocaleIdentifier();
// The user's preferred language in lower case: "en", "fr", "pt-br".
std::string ippPreferredLanguage();
// The name of the user running the process.
std::string ippCurrentUserName();
