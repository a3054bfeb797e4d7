/*
 * Finds resources, Info.plist values and localised texts under one resource folder. A text lookup
 * takes the user's locales from the environment, narrows them to the .lproj folders that exist,
 * then tries one strings table after another until the key is found. Info.plist, the list of
 * localisations and the tables are read on first use and kept as long as the Bundle lives, so
 * later changes on disk to what was read go unnoticed. The shared main bundle is made on first
 * request and replaced only after a reset.
 */
#include "platform/foundation/Bundle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#ifndef STEWARD_SOURCE_RESOURCES
#define STEWARD_SOURCE_RESOURCES ""
#endif

namespace platform {

namespace {

constexpr const char* kDefaultBundleIdentifier = "com.steward.app";

std::string programFolder()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the text below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return FileManager::deletingLastPathComponent(std::string_view(buffer, static_cast<std::size_t>(n)));
}

std::string mainResourcePath()
{
    // The variable wins without a check that the folder exists; an empty value counts as unset.
    if (const char* env = std::getenv("STEWARD_RESOURCES"); env && *env)
        return env;
    std::string folder = programFolder();
    if (!folder.empty()) {
        std::string installed = FileManager::appendingPathComponent(folder, "../share/steward");
        if (FileManager::isDirectory(installed))
            return std::filesystem::path(installed).lexically_normal().string();
        // The installed folder is tried first, so a program that has both uses share/steward.
        std::string beside = FileManager::appendingPathComponent(folder, "resources");
        if (FileManager::isDirectory(beside))
            return beside;
    }
    return STEWARD_SOURCE_RESOURCES;
}

std::mutex& mainMutex()
{
    // A local static is built on first use, so the main bundle can also be requested while other
    // static objects are still being initialised.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Bundle>& mainInstance()
{
    static std::shared_ptr<Bundle> bundle;
    return bundle;
}

// LANGUAGE is a colon-separated list and ranks before the single messages locale: "de:fr" with a
// messages locale of "en_US" gives "de", "fr", "en_US".
std::vector<std::string> userLocales()
{
    std::vector<std::string> locales;
    if (const std::optional<std::string> list = environment::firstNonEmpty({ "LANGUAGE" })) {
        std::string_view rest(*list);
        while (!rest.empty()) {
            auto colon = rest.find(':');
            locales.emplace_back(rest.substr(0, colon));
            // Without a colon the rest is the last entry and must be emptied here: npos + 1 wraps
            // to 0 and would yield the same text for ever.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (std::string locale = environment::messagesLocale(); !locale.empty())
        locales.push_back(std::move(locale));
    return locales;
}

// Keeps the place of the first occurrence, which matters because the lists built with it are in
// order of preference.
void appendUnique(std::vector<std::string>& list, std::string item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

} // namespace

std::shared_ptr<Bundle> Bundle::mainBundle()
{
    // Held across the check and the construction, so two first callers on different threads get
    // the same bundle.
    std::lock_guard lock(mainMutex());
    if (!mainInstance())
        mainInstance() = std::make_shared<Bundle>(mainResourcePath());
    return mainInstance();
}

void Bundle::resetMainBundleForTesting()
{
    std::lock_guard lock(mainMutex());
    // Callers that still hold the old pointer keep a usable bundle; only the shared slot is
    // emptied.
    mainInstance().reset();
}

Bundle::Bundle(std::string resourcePath) : m_resourcePath(std::move(resourcePath)) { }

std::string Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view subdirectory) const
{
    if (name.empty())
        return {};
    std::string file(name);
    if (!type.empty()) {
        // The dot is optional: "png" and ".png" both turn "icon" into "icon.png".
        if (type.front() != '.')
            file += '.';
        file += type;
    }
    std::string folder = FileManager::appendingPathComponent(m_resourcePath, subdirectory);
    std::string direct = FileManager::appendingPathComponent(folder, file);
    if (FileManager::fileExists(direct))
        return direct;
    // The .lproj folders are looked for inside the subdirectory, and only once the direct path is
    // missing, so a non-localised file hides localised ones of the same name.
    for (const std::string& localization : preferredLocalizations()) {
        std::string localized = FileManager::appendingPathComponent(
            FileManager::appendingPathComponent(folder, localization + ".lproj"), file);
        if (FileManager::fileExists(localized))
            return localized;
    }
    return {};
}

std::vector<std::string> Bundle::pathsForResourcesOfType(std::string_view type, std::string_view subdirectory) const
{
    std::string folder = FileManager::appendingPathComponent(m_resourcePath, subdirectory);
    std::vector<std::string> paths;
    auto names = FileManager::contentsOfDirectory(folder);
    // A folder that cannot be listed gives an empty result, not an error.
    if (!names)
        return paths;
    if (!type.empty() && type.front() == '.')
        type.remove_prefix(1);
    for (const std::string& name : *names) {
        std::string path = FileManager::appendingPathComponent(folder, name);
        // Folders are left out even when the type is empty, so an .lproj folder is not returned as
        // a resource.
        if (!FileManager::isDirectory(path) && (type.empty() || FileManager::pathExtension(name) == type))
            paths.push_back(path);
    }
    return paths;
}

const Value& Bundle::infoDictionary() const
{
    // After this one run nothing writes m_info or m_infoError again, which is why they can be read
    // and returned by reference without a lock. The lambda must not call infoDictionary() itself,
    // as it would wait for its own completion.
    std::call_once(m_infoOnce, [this] {
        auto info = PropertyList::readFile(FileManager::appendingPathComponent(m_resourcePath, "Info.plist"));
        if (info && info->isDictionary()) {
            m_info = std::move(*info);
            return;
        }
        // Both failures leave an empty dictionary, so lookups by key still work. A failed read
        // passes on its own error; a file that holds, say, an array gets the error made here.
        m_info = Value::dictionary();
        if (!info)
            m_infoError = info.error();
        else
            m_infoError = Error(kCocoaErrorDomain, 3840,
                Value::dictionary({ { Error::kLocalizedDescriptionKey, "Info.plist is not a dictionary." } }));
    });
    return m_info;
}

const std::optional<Error>& Bundle::infoDictionaryError() const
{
    // Forces the load, since m_infoError is set nowhere else.
    infoDictionary();
    return m_infoError;
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    return infoDictionary()[key];
}

std::string Bundle::bundleIdentifier() const
{
    return infoDictionary()["CFBundleIdentifier"].stringValue(kDefaultBundleIdentifier);
}

std::vector<std::string> Bundle::localizations() const
{
    std::call_once(m_localizationsOnce, [this] {
        auto names = FileManager::contentsOfDirectory(m_resourcePath);
        if (!names)
            return;
        for (const std::string& name : *names) {
            // ".lproj" has 6 characters, so "de.lproj" gives "de"; a folder named just ".lproj" is
            // skipped, as its language would be empty.
            if (name.size() > 6 && name.ends_with(".lproj"))
                m_localizations.push_back(name.substr(0, name.size() - 6));
        }
    });
    return m_localizations;
}

std::string Bundle::developmentLocalization() const
{
    return infoDictionary()["CFBundleDevelopmentRegion"].stringValue("en");
}

std::vector<std::string> Bundle::languagesForLocale(std::string_view locale)
{
    // Drops the encoding and modifier: "pt_BR.UTF-8" becomes "pt_BR". An empty entry, as in
    // "de::fr", ends up with no names.
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return {};
    std::string language(base.substr(0, base.find_first_of("_-")));
    // For "pt_BR" the language has 2 characters and the region starts at 3, past the separator;
    // for "de" the sizes are equal and the region stays empty.
    std::string region = base.size() > language.size() ? std::string(base.substr(language.size() + 1)) : std::string();
    std::vector<std::string> names;
    if (language == "zh" && !region.empty()) {
        bool traditional = region == "TW" || region == "HK" || region == "MO" || region == "Hant";
        // The script name goes before the regional ones. For "zh-Hans" the name added here and the
        // first one below are the same, and appendUnique keeps it once.
        appendUnique(names, traditional ? "zh-Hant" : "zh-Hans");
    }
    if (!region.empty()) {
        // Both spellings are offered because a folder may be named with either separator.
        appendUnique(names, language + "-" + region);
        appendUnique(names, language + "_" + region);
    }
    appendUnique(names, language);
    return names;
}

// The environment is read again on each call, while the available folders stay as first listed.
// With only "de" and "en" present, "de_DE" is narrowed from "de-DE", "de_DE", "de" to "de".
std::vector<std::string> Bundle::preferredLocalizations() const
{
    std::vector<std::string> available = localizations();
    auto has = [&](const std::string& name) { return std::find(available.begin(), available.end(), name) != available.end(); };
    std::vector<std::string> result;
    for (const std::string& locale : userLocales()) {
        for (std::string& name : languagesForLocale(locale)) {
            if (has(name))
                appendUnique(result, std::move(name));
        }
    }
    // Added even when it has no folder, so the result is never empty; a table lookup there simply
    // finds nothing.
    appendUnique(result, developmentLocalization());
    if (has("Base"))
        appendUnique(result, "Base");
    return result;
}

const StringsFile::Table* Bundle::table(const std::string& localization, const std::string& name) const
{
    std::string path = FileManager::appendingPathComponent(m_resourcePath, localization + ".lproj/" + name + ".strings");
    // Held through loading as well, so a damaged table is parsed and reported once even if several
    // threads ask for it together.
    std::lock_guard lock(m_tablesMutex);
    auto it = m_tables.find(path);
    if (it == m_tables.end()) {
        std::optional<StringsFile::Table> loaded;
        if (FileManager::fileExists(path)) {
            auto data = FileManager::contentsOfFile(path);
            // A failed read is wrapped as a failed parse, so both are reported by the same branch.
            auto parsed = data ? StringsFile::parse(*data) : Result<StringsFile::Table>(data.error());
            if (parsed) {
                loaded = std::move(*parsed);
            } else {
                // The path is added to the error because the parser sees only the bytes and cannot
                // tell which table they came from.
                Value info = parsed.error().userInfo();
                info.set(Error::kFilePathKey, path);
                Error error(parsed.error().domain(), parsed.error().code(), info);
                std::fprintf(stderr, "steward: localisation table %s is damaged: %s\n", path.c_str(),
                    error.localizedDescription().c_str());
                m_tableErrors.push_back(std::move(error));
            }
        }
        // An empty optional is stored for a missing or damaged table too, so the disk is not tried
        // again.
        it = m_tables.emplace(path, std::move(loaded)).first;
    }
    // The pointer outlives the lock: map nodes do not move when others are added, and no entry is
    // erased or changed.
    return it->second ? &*it->second : nullptr;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value, std::string_view tableName) const
{
    std::string name = tableName.empty() ? std::string("Localizable") : std::string(tableName);
    for (const std::string& localization : preferredLocalizations()) {
        if (const StringsFile::Table* strings = table(localization, name)) {
            // A table without the key does not end the search; the next localisation gets its
            // turn.
            if (auto it = strings->find(key); it != strings->end())
                return it->second;
        }
    }
    return std::string(value.empty() ? key : value);
}

std::vector<Error> Bundle::tableErrors() const
{
    std::lock_guard lock(m_tablesMutex);
    return m_tableErrors;
}

std::string localized(std::string_view key)
{
    return Bundle::mainBundle()->localizedString(key);
}

} // namespace platform
