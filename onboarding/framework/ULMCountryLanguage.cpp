/*
 * Turns the country and language names a printer uses into values that can be compared with the
 * system's settings and shown in the user's language. Countries are found by name in a bundled
 * table and from then on compared by their ISO code; languages keep the printer's own code. Where
 * ICU offers no display name, the text the object was made with is shown instead.
 */
#include "onboarding/framework/ULMCountryLanguage.h"

#include <mutex>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "onboarding/framework/ULMLocale.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

namespace ulm_country_language {

// Letter case aside in every script (country names such as "Åland Islands").
std::string lowercasedName(const std::string& text)
{
    icu::UnicodeString name = icu::UnicodeString::fromUTF8(text);
    name.toLower(icu::Locale::getRoot());
    std::string out;
    name.toUTF8String(out);
    return out;
}

// Folds A to Z only, which is enough for ISO country codes.
std::string lowercased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

icu::Locale currentLocale()
{
    std::string language = ULMLocale::currentLanguageCode();
    std::string region = ULMLocale::currentRegionCode();
    // An empty language falls back to English, while an empty region is passed on and simply
    // leaves the locale without one.
    return icu::Locale(language.empty() ? "en" : language.c_str(), region.c_str());
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace ulm_country_language

std::optional<ULMCountry> ULMCountry::countryWithName(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const auto& table = countryCodesMap();
    // Only the searched name is lowercased, so the table's keys must already be in lower case to
    // be found.
    auto found = table.find(ulm_country_language::lowercasedName(name));
    if (found == table.end())
        return std::nullopt;
    return ULMCountry(name, found->second);
}

const std::map<std::string, std::string>& ULMCountry::countryCodesMap()
{
    static std::once_flag once;
    static std::map<std::string, std::string>* table = new std::map<std::string, std::string>(); // lives for the whole process
    // The file is read once per process, on first use, even with several threads asking. If it is
    // missing or unreadable the table stays empty, and no country is found until the next launch.
    std::call_once(once, [] {
        std::string path = platform::Bundle::mainBundle()->pathForResource("CountryCodes", "plist");
        if (path.empty())
            return;
        auto read = platform::PropertyList::readFile(path);
        if (!read)
            return;
        if (const auto* entries = read->asDictionary())
            for (const auto& [countryName, code] : *entries)
                if (const std::string* text = code.asString())
                    (*table)[countryName] = *text;
    });
    return *table;
}

std::string ULMCountry::localizedRepresentation() const
{
    icu::Locale country("", m_ISOCode.c_str());
    icu::UnicodeString name;
    country.getDisplayCountry(ulm_country_language::currentLocale(), name);
    std::string text = ulm_country_language::utf8(name);
    // ICU echoes the code back when it has no name for it.
    if (text.empty() || ulm_country_language::lowercased(text) == ulm_country_language::lowercased(m_ISOCode))
        return m_name;
    return text;
}

bool ULMCountry::isSystem() const
{
    return ulm_country_language::lowercased(m_ISOCode) == ulm_country_language::lowercased(ULMLocale::currentRegionCode());
}

bool ULMCountry::operator==(const ULMCountry& other) const
{
    return ulm_country_language::lowercased(m_ISOCode) == ulm_country_language::lowercased(other.m_ISOCode);
}

std::size_t ULMCountry::hash() const
{
    // Folds case just as operator== does, so "us" and "US" are equal and also hash alike, as
    // hashed containers require.
    return std::hash<std::string>()(ulm_country_language::lowercased(m_ISOCode));
}

std::optional<ULMLanguage> ULMLanguage::languageWithDeviceLanguageName(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    // Only an empty name is refused; an unknown code is accepted and shown unchanged if ICU cannot
    // name it.
    return ULMLanguage(name);
}

const std::map<std::string, std::string>& ULMLanguage::printerLanguagesMap()
{
    // Pairs a printer's code with the system's code for the same language, for use in isSystem.
    static const std::map<std::string, std::string> table { { "zh-TW", "zh-Hant" }, { "zh-CN", "zh-Hans" }, { "no", "nb" } };
    return table;
}

std::string ULMLanguage::localizedRepresentation() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale language = icu::Locale::forLanguageTag(m_deviceLanguageName, status);
    if (U_FAILURE(status))
        return m_deviceLanguageName;
    icu::UnicodeString name;
    language.getDisplayName(ulm_country_language::currentLocale(), name);
    std::string text = ulm_country_language::utf8(name);
    if (text.empty() || text == m_deviceLanguageName || language.isBogus())
        return m_deviceLanguageName;
    return text;
}

bool ULMLanguage::isSystem() const
{
    if (m_deviceLanguageName.empty())
        return false;
    auto preferred = ULMLocale::preferredLanguages();
    if (preferred.empty())
        return false;
    // Only the user's first preferred language counts, and whole codes are compared. A printer's
    // "zh-TW" does not equal "zh-Hant" directly, but the map below turns it into "zh-Hant" and the
    // second comparison matches.
    if (m_deviceLanguageName == preferred.front())
        return true;
    auto mapped = printerLanguagesMap().find(m_deviceLanguageName);
    return mapped != printerLanguagesMap().end() && mapped->second == preferred.front();
}
