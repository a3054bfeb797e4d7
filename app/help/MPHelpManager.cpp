/*
 * Reads a help bundle's catalogue once, when the manager is built, and then answers lookups from
 * that parsed content and from the files on disk. An identifier leads to a subsection, its
 * relative path to a file, and the file to a URL, with a query added or removed when the
 * identifier starts with '?'. Page paths pass two gates: a check of the name's text before the
 * lookup, and a check of the resolved path after it. The shared manager is kept in a static slot,
 * which is filled on demand and can be emptied.
 */
#include "app/help/MPHelpManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/http/NSURL+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "core/xml/MPXMLCoder.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

namespace help_manager_detail {

std::shared_ptr<MPHelpManager>& sharedSlot()
{
    static std::shared_ptr<MPHelpManager> shared;
    return shared;
}

// A resource name that stays in the folder it is looked up in: relative,
// without "." or ".." segments and without NUL bytes.
bool isPlainRelativeName(const std::string& name)
{
    // The empty name is refused here, and so is a leading '/', because std::filesystem's "/"
    // operator drops the bundle folder when its right side is absolute.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // "guides/../x.html" is cut into "guides" and "..", and is refused at the second piece. The
    // "<=" lets a name with a trailing slash yield a last, empty segment, which passes here; a
    // folder is turned away later by the regular-file check.
    while (start <= name.size()) {
        auto end = name.find('/', start);
        auto segment = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == ".." || segment == ".")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// Resolves links and dots against the disk, so the path must exist. The error_code overload keeps
// a missing file from throwing; the caller sees an empty string instead.
std::string canonical(const std::string& path)
{
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

constexpr const char* kDynamicDeviceNameKey = "DeviceName";

} // namespace help_manager_detail

std::shared_ptr<MPHelpManager> MPHelpManager::defaultHelpManager()
{
    auto& shared = help_manager_detail::sharedSlot();
    if (shared)
        return shared;
    bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    auto path = platform::Bundle::mainBundle()->pathForResource(pad ? "iPadHelp" : "Help", "bundle");
    // Returning before the slot is assigned keeps a failed lookup from being remembered.
    if (path.empty())
        return nullptr;
    shared = create(path);
    return shared;
}

void MPHelpManager::resetDefaultHelpManagerForTesting()
{
    help_manager_detail::sharedSlot() = nullptr;
}

std::shared_ptr<MPHelpManager> MPHelpManager::create(const std::string& bundlePath)
{
    if (bundlePath.empty())
        return nullptr;
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<MPHelpManager>(new MPHelpManager(bundlePath));
}

// The canonical path is computed from m_bundlePath, not from the moved-from parameter, and so
// relies on m_bundlePath being declared first. For a folder that does not exist it stays empty,
// and confinedPath then refuses every file.
MPHelpManager::MPHelpManager(std::string bundlePath)
    : m_bundlePath(std::move(bundlePath))
    , m_canonicalBundlePath(help_manager_detail::canonical(m_bundlePath))
{
    platform::Bundle bundle(m_bundlePath);
    // Stays null when the catalogue is missing or cannot be parsed; the content is still created,
    // so m_helpContent can be read without a check.
    std::unique_ptr<MPXMLCoder> coder;
    auto catalogue = bundle.pathForResource("HelpContent.xml", "");
    if (!catalogue.empty()) {
        std::ifstream file(catalogue, std::ios::binary);
        platform::Data bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (auto made = MPXMLCoder::initWithXMLData(bytes))
            coder = std::move(*made);
    }
    m_helpContent = MPHelpContent::create(coder.get());
}

std::shared_ptr<MPHelpSection> MPHelpManager::sectionWithName(const std::optional<std::string>& name) const
{
    // Two empty optionals compare equal, so without this check a request for no name would match a
    // section that has none.
    if (!name)
        return nullptr;
    for (const auto& section : m_helpContent->sections())
        if (section->name() == name)
            return section;
    return nullptr;
}

std::shared_ptr<MPHelpSection> MPHelpManager::sectionWithIdentifier(const std::optional<std::string>& identifier) const
{
    if (!identifier)
        return nullptr;
    for (const auto& section : m_helpContent->sections())
        if (section->identifier() == identifier)
            return section;
    return nullptr;
}

std::shared_ptr<MPHelpSubsection> MPHelpManager::subsectionWithIdentifier(const std::optional<std::string>& identifier) const
{
    // The last section that holds the identifier wins, its first match.
    std::shared_ptr<MPHelpSubsection> found;
    for (const auto& section : m_helpContent->sections())
        if (auto match = subsectionWithIdentifier(identifier, section))
            found = match;
    return found;
}

std::shared_ptr<MPHelpSubsection> MPHelpManager::subsectionWithIdentifier(
    const std::optional<std::string>& identifier, const std::shared_ptr<MPHelpSection>& section) const
{
    if (!identifier || !section)
        return nullptr;
    for (const auto& subsection : section->subsections())
        if (subsection->identifier() == identifier)
            return subsection;
    return nullptr;
}

std::optional<platform::URL> MPHelpManager::helpURLForSubsectionIdentifier(const std::optional<std::string>& identifier) const
{
    if (!identifier)
        return std::nullopt;
    // Walks the flat list and stops at the first match, unlike subsectionWithIdentifier, where a
    // later section wins. An identifier used in two sections can therefore give a page here that
    // differs from the subsection found there.
    for (const auto& subsection : m_helpContent->subsections())
        if (subsection->identifier() == identifier)
            return helpURLForSubsection(subsection);
    return std::nullopt;
}

std::optional<platform::URL> MPHelpManager::helpURLForSubsection(const std::shared_ptr<MPHelpSubsection>& subsection) const
{
    if (!subsection || !subsection->relativePath())
        return std::nullopt;
    auto url = helpURLForResource(*subsection->relativePath(), std::nullopt);
    const auto& identifier = subsection->identifier();
    // A leading '?' marks an identifier whose words ask for dynamic values. A missing URL passes
    // through as none.
    if (identifier && identifier->starts_with('?'))
        url = helpURLWithDynamicStringsFromURL(url, *identifier);
    return url;
}

// Drops the first character and splits the rest at '$'. "?DeviceName$PrintFromYourMobileDevice"
// gives "DeviceName", which becomes a query pair, and "PrintFromYourMobileDevice", which is
// skipped.
std::optional<platform::URL> MPHelpManager::helpURLWithDynamicStringsFromURL(const std::optional<platform::URL>& url, const std::string& identifier)
{
    if (!url)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    // substr(1) throws on an empty string, hence the test; for "?" alone it gives an empty string.
    std::string words = identifier.empty() ? std::string() : identifier.substr(1);
    std::size_t start = 0;
    while (start <= words.size()) {
        auto end = words.find('$', start);
        auto word = words.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (word == help_manager_detail::kDynamicDeviceNameKey) {
            std::string name;
            if (auto device = MPDevicesManager::defaultManager()->currentDevice())
                name = device->name().value_or("");
            // No current device, a device without a name and an empty name all end in the
            // localized word.
            if (name.empty())
                name = platform::localized("cPrinter");
            // Encoded before it joins the query, so that '&' or '=' in a printer's name cannot
            // split the pair.
            pairs.emplace_back(word, NSString_MPExtension::persentEncodedString(name));
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (pairs.empty()) {
        // The page URL without any query.
        auto components = platform::URLComponents::fromURL(*url);
        components.queryItems = std::nullopt;
        components.percentEncodedQuery = std::nullopt;
        return components.url();
    }
    return NSURL_MPExtension::URLByAppendingQueryWithParameters(*url, pairs);
}

std::optional<std::string> MPHelpManager::confinedPath(const std::string& path) const
{
    if (path.empty() || m_canonicalBundlePath.empty())
        return std::nullopt;
    auto resolved = help_manager_detail::canonical(path);
    // The added "/" keeps a sibling such as "Help.bundle2" from matching the prefix "Help.bundle".
    // The comparison comes after links are resolved, so a link inside the bundle is judged by its
    // target.
    if (resolved.empty() || !resolved.starts_with(m_canonicalBundlePath + "/") || !help_manager_detail::isRegularFile(resolved))
        return std::nullopt;
    return resolved;
}

std::optional<platform::URL> MPHelpManager::helpURLForResource(const std::string& resource, const std::optional<std::string>& languageCode) const
{
    // Names come from the catalogue and from a computer's browser through
    // the file-sharing server: nothing outside the bundle is served.
    if (!help_manager_detail::isPlainRelativeName(resource))
        return std::nullopt;
    std::string found;
    if (languageCode) {
        // The code becomes one folder name, so a slash is refused as well.
        if (!help_manager_detail::isPlainRelativeName(*languageCode) || languageCode->find('/') != std::string::npos)
            return std::nullopt;
        // The bundle's top folder is tried before the language's own. There is no fallback to
        // another language.
        for (const auto& candidate : { std::filesystem::path(m_bundlePath) / resource,
                 std::filesystem::path(m_bundlePath) / (*languageCode + ".lproj") / resource }) {
            if (help_manager_detail::isRegularFile(candidate.string())) {
                found = candidate.string();
                break;
            }
        }
    } else {
        // Without a code the platform's bundle lookup picks the localized folder.
        found = platform::Bundle(m_bundlePath).pathForResource(resource, "");
    }
    auto confined = confinedPath(found);
    if (!confined)
        return std::nullopt;
    return platform::URL::fileURLWithPath(*confined);
}

bool MPHelpManager::isFileURLInsideBundle(const platform::URL& url) const
{
    return url.scheme() == "file" && confinedPath(url.path()).has_value();
}

std::shared_ptr<MPHelpSubsection> MPHelpManager::subsectionForHelpURL(const std::optional<platform::URL>& url) const
{
    if (!url)
        return nullptr;
    const auto& text = url->absoluteString();
    std::shared_ptr<MPHelpSubsection> found;
    for (const auto& section : m_helpContent->sections()) {
        for (const auto& subsection : section->subsections()) {
            const auto& path = subsection->relativePath();
            // Every string ends with the empty string, so an empty path would match any URL. The
            // whole URL text is compared, so a query after the file name prevents a match.
            if (path && !path->empty() && text.ends_with(*path)) {
                found = subsection;
                // Leaves the inner loop only, so a match in a later section replaces this one.
                break;
            }
        }
    }
    return found;
}
