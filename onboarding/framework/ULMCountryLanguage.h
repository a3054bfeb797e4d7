#pragma once
// A country chosen by name (looked up in the application's "CountryCodes"
// table: lower-case ISO 3166-1 name to code) and a language named as the
// device names it, with their names in the current locale (through ICU).
// Immutable values; thread-safe (the tables are made once, under a lock).

#include <map>
#include <memory>
#include <optional>
#include <string>

class ULMCountry {
public:
    ULMCountry(std::string name, std::string countryCode)
        : m_name(std::move(name))
        , m_ISOCode(std::move(countryCode))
    {
    }
    // None for an empty name or one the table does not have.
    static std::optional<ULMCountry> countryWithName(const std::string& name);
    static const std::map<std::string, std::string>& countryCodesMap();

    const std::string& name() const { return m_name; }
    const std::string& ISOCode() const { return m_ISOCode; }
    // The current locale's name for the code, else the name.
    std::string localizedRepresentation() const;
    // The code is the current locale's region (letter case aside).
    bool isSystem() const;
    // Equal codes, letter case aside.
    bool operator==(const ULMCountry& other) const;
    std::size_t hash() const;

private:
    std::string m_name;
    std::string m_ISOCode;
};

class ULMLanguage {
public:
    explicit ULMLanguage(std::string deviceLanguageName)
        : m_deviceLanguageName(std::move(deviceLanguageName))
    {
    }
    static std::optional<ULMLanguage> languageWithDeviceLanguageName(const std::string& name);
    // "zh-TW" → "zh-Hant", "zh-CN" → "zh-Hans", "no" → "nb".
    static const std::map<std::string, std::string>& printerLanguagesMap();

    const std::string& deviceLanguageName() const { return m_deviceLanguageName; }
    // Declared for the interface; nothing sets it.
    const std::string& ISOCode() const { return m_ISOCode; }
    std::string localizedRepresentation() const;
    // The first preferred language, directly or through the printer table.
    bool isSystem() const;
    bool operator==(const ULMLanguage& other) const { return m_deviceLanguageName == other.m_deviceLanguageName; }
    std::size_t hash() const { return std::hash<std::string>()(m_deviceLanguageName); }

private:
    std::string m_deviceLanguageName;
    std::string m_ISOCode;
};
