/*
 * Reads language and region from locale settings held in the environment. One parser serves both
 * sources: the single messages locale behind the two code functions, and the colon-separated
 * LANGUAGE list. Nothing is cached, so each call sees the environment as it is then.
 */
#include "onboarding/framework/ULMLocale.h"
#include "platform/foundation/Environment.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace ulm_locale {

struct Parts {
    std::string language;
    std::string region;
};

// Checks ASCII ranges directly, so the answer does not depend on the C locale; empty text is
// refused.
bool isLetters(std::string_view text)
{
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return !text.empty();
}

// "fr_CA.UTF-8@euro" → fr, CA.
std::optional<Parts> parse(std::string_view setting)
{
    // Without "." or "@" the search gives npos, and substr then takes the whole text.
    std::string_view text = setting.substr(0, setting.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX")
        return std::nullopt;
    Parts parts;
    std::size_t separator = text.find_first_of("_-");
    std::string_view language = text.substr(0, separator);
    if (!isLetters(language))
        return std::nullopt;
    parts.language = std::string(language);
    if (separator != std::string_view::npos) {
        std::string_view region = text.substr(separator + 1);
        // A region is letters or exactly three digits, as in "es-419". Anything else leaves it
        // empty but keeps the language: "en_12" gives "en" alone.
        if (isLetters(region) || (region.size() == 3 && region.find_first_not_of("0123456789") == std::string_view::npos))
            parts.region = std::string(region);
    }
    return parts;
}

Parts current()
{
    const std::string locale = platform::environment::messagesLocale();
    return locale.empty() ? Parts {} : parse(locale).value_or(Parts {});
}

} // namespace ulm_locale

namespace ULMLocale {

std::string currentLanguageCode()
{
    return ulm_locale::current().language;
}

std::string currentRegionCode()
{
    return ulm_locale::current().region;
}

std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> languages;
    if (const std::optional<std::string> list = platform::environment::firstNonEmpty({ "LANGUAGE" })) {
        std::string_view rest(*list);
        while (!rest.empty()) {
            std::string_view entry = rest.substr(0, rest.find(':'));
            // A shorter entry means a colon was found, and it is skipped too: "fr_CA:en" yields
            // "fr_CA", then "en", then ends.
            rest = entry.size() < rest.size() ? rest.substr(entry.size() + 1) : std::string_view();
            if (auto parts = ulm_locale::parse(entry))
                languages.push_back(parts->region.empty() ? parts->language : parts->language + "-" + parts->region);
        }
    }
    // Also reached when LANGUAGE is set but no entry names a language, such as "C".
    if (languages.empty()) {
        ulm_locale::Parts parts = ulm_locale::current();
        if (!parts.language.empty())
            languages.push_back(parts.region.empty() ? parts.language : parts.language + "-" + parts.region);
    }
    return languages;
}

} // namespace ULMLocale
