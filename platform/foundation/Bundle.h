#pragma once
// The application's resources folder: property lists, localisation tables
// ("<language>.lproj/<Table>.strings"), images and the information
// dictionary (Info.plist).
//
// The main bundle's folder is, in this order: the environment variable
// STEWARD_RESOURCES (CTest sets it to the source tree's resources/ for
// every test), "<program folder>/../share/steward" when it exists (an
// installed program), "<program folder>/resources" when it exists, and the
// source tree's resources/ the program was built from (a development build).
//
// Missing things have documented fallbacks rather than failures: a missing
// resource gives an empty path, a missing Info.plist an empty dictionary
// (with infoDictionaryError() telling why), a key no table has comes back
// as the default value or the key itself. A damaged table counts as
// missing and is reported once on standard error and in tableErrors().
// Safe from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/StringsFile.h"
#include "platform/foundation/Value.h"

namespace platform {

class Bundle {
public:
    static std::shared_ptr<Bundle> mainBundle();
    // Forgets the main bundle, so the next mainBundle() looks again (tests
    // that change STEWARD_RESOURCES or LANG).
    static void resetMainBundleForTesting();

    explicit Bundle(std::string resourcePath);

    const std::string& resourcePath() const { return m_resourcePath; }
    const std::string& bundlePath() const { return m_resourcePath; }

    // "<folder>/<subdirectory>/<name>.<type>", else the same inside the
    // preferred localisations' ".lproj" folders; empty when none exists.
    // An empty type means `name` already carries its extension.
    std::string pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory = {}) const;
    // Every non-localised resource of that type (extension) in a folder, sorted.
    std::vector<std::string> pathsForResourcesOfType(std::string_view type, std::string_view subdirectory = {}) const;

    const Value& infoDictionary() const;
    const std::optional<Error>& infoDictionaryError() const;
    Value objectForInfoDictionaryKey(std::string_view key) const;
    // CFBundleIdentifier; "com.steward.app" when Info.plist lacks it.
    std::string bundleIdentifier() const;

    // The ".lproj" folders present, without the extension, sorted.
    std::vector<std::string> localizations() const;
    // CFBundleDevelopmentRegion, else "en".
    std::string developmentLocalization() const;
    // The user's languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "en_US.UTF-8"
    // gives "en-US", "en_US", "en") that the bundle has, best first, ending
    // with the development localisation.
    std::vector<std::string> preferredLocalizations() const;

    // The text for `key` in table `table` ("Localizable" when empty) of the
    // first preferred localisation whose table has it; else `value` when it
    // is not empty; else the key itself.
    std::string localizedString(std::string_view key, std::string_view value = {}, std::string_view table = {}) const;
    std::vector<Error> tableErrors() const;

    // Language names from a locale text: "pt_BR.UTF-8" gives "pt-BR",
    // "pt_BR", "pt"; "zh_CN" gives "zh-Hans", "zh_CN", "zh"; "C" gives none.
    static std::vector<std::string> languagesForLocale(std::string_view locale);

private:
    const StringsFile::Table* table(const std::string& localization, const std::string& name) const;

    std::string m_resourcePath;
    mutable std::once_flag m_localizationsOnce;
    mutable std::vector<std::string> m_localizations;
    mutable std::once_flag m_infoOnce;
    mutable Value m_info;
    mutable std::optional<Error> m_infoError;
    mutable std::mutex m_tablesMutex;
    mutable std::map<std::string, std::optional<StringsFile::Table>, std::less<>> m_tables;
    mutable std::vector<Error> m_tableErrors;
};

// The main bundle's text for `key` in its default table.
std::string localized(std::string_view key);

} // namespace platform
