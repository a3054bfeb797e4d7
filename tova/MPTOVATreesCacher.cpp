#include "tova/MPTOVATreesCacher.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"

using platform::FileManager;

namespace {

// Constant tables with nothing to destroy: the data-model thread may still
// read them while the process runs its exit handlers.
constexpr std::array<std::string_view, 3> kMemoryCacheResourcePatterns { "Dyn", "Manifest", "Cap" };

constexpr const std::array<std::string_view, 3>& memoryCacheResourcePatterns() { return kMemoryCacheResourcePatterns; }

// Checked in this order: a name with both keys lives as a discovery tree.
constexpr std::array<std::pair<std::string_view, double>, 2> kPersistentCacheLifetimes { {
    { "DiscoveryTree", double(std::numeric_limits<float>::max()) },
    { "Manifest", 86400 },
} };

constexpr const std::array<std::pair<std::string_view, double>, 2>& persistentCacheLifetimeMap() { return kPersistentCacheLifetimes; }

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The last component of a URL's path (query and fragment dropped), as a
// part of the URL's own text.
std::string_view lastPathComponentOfURL(std::string_view url)
{
    std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        std::size_t path = url.find('/', scheme + 3);
        url = path == std::string_view::npos ? std::string_view() : url.substr(path);
    }
    // Two scans for a single character each (find_first_of would look
    // for both at every position).
    url = url.substr(0, url.find('?'));
    url = url.substr(0, url.find('#'));
    while (url.size() > 1 && url.back() == '/')
        url.remove_suffix(1);
    std::size_t slash = url.rfind('/');
    return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

// Only names holding one of the disk's keys are ever written there; any
// other file in the folder is a stray the next validation removes. Other
// names are never looked for on disk, so an uncached read or a write's
// removal costs no file-system call.
bool isKeptOnDisk(std::string_view name)
{
    for (const auto& [key, lifetime] : persistentCacheLifetimeMap())
        if (contains(name, key))
            return true;
    return false;
}

// A name that stays inside the processor folder.
bool isUsableFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && !contains(name, "/");
}

} // namespace

std::string MPTOVATreesCacher::cachesFolder()
{
    return FileManager::appendingPathComponent(platform::Container::cachesDirectory(), "TOVACaches");
}

std::string MPTOVATreesCacher::folderNameForIdentifier(std::string_view identifier)
{
    static const char* hex = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(identifier[i]);
        if (c == ':') {
            name += '_';
        } else if (c == '/' || c == '%' || c < 0x20 || c == 0x7F || (i == 0 && c == '.')) {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        } else {
            name += char(c);
        }
    }
    return name.empty() ? std::string("%") : name;
}

std::shared_ptr<MPTOVATreesCacher> MPTOVATreesCacher::initWithDirectoryName(std::string_view identifier)
{
    std::string root = cachesFolder();
    if (!FileManager::isDirectory(root) && FileManager::createDirectory(root, false))
        return nullptr;
    std::string folder = FileManager::appendingPathComponent(root, folderNameForIdentifier(identifier));
    if (!FileManager::isDirectory(folder) && FileManager::createDirectory(folder, false))
        return nullptr;
    return std::shared_ptr<MPTOVATreesCacher>(new MPTOVATreesCacher(std::move(folder)));
}

MPTOVATreesCacher::~MPTOVATreesCacher()
{
    removeEmptyCacheDirectory();
}

void MPTOVATreesCacher::removeEmptyCacheDirectory()
{
    auto contents = FileManager::contentsOfDirectory(m_directoryPath);
    if (contents && contents->empty())
        FileManager::removeItem(m_directoryPath).ignore("best effort: an empty folder left behind is harmless");
}

std::string MPTOVATreesCacher::directoryName() const
{
    return FileManager::lastPathComponent(m_directoryPath);
}

std::optional<platform::Data> MPTOVATreesCacher::responseDataForURL(std::string_view url)
{
    std::string_view name = lastPathComponentOfURL(url);
    if (!isUsableFileName(name))
        return std::nullopt;
    auto found = m_memoryCache.find(name);
    if (found != m_memoryCache.end())
        return found->second;
    if (!isKeptOnDisk(name))
        return std::nullopt;
    // A missing file does not open and a folder does not read: no
    // separate look at the file first.
    auto contents = FileManager::contentsOfFile(FileManager::appendingPathComponent(m_directoryPath, name));
    if (!contents)
        return std::nullopt;
    // Kept in memory again as when it was first stored (the memory was
    // cleared since): otherwise every later read would go to the disk.
    for (const auto& pattern : memoryCacheResourcePatterns()) {
        if (contains(name, pattern)) {
            m_memoryCache[std::string(name)] = *contents;
            break;
        }
    }
    return std::move(*contents);
}

const platform::Data* MPTOVATreesCacher::memoryResponseDataForURL(std::string_view url) const
{
    auto found = m_memoryCache.find(lastPathComponentOfURL(url));
    return found == m_memoryCache.end() ? nullptr : &found->second;
}

void MPTOVATreesCacher::cacheResponseData(platform::Data data, std::string_view url)
{
    std::string_view name = lastPathComponentOfURL(url);
    if (!isUsableFileName(name))
        return;
    for (const auto& [key, lifetime] : persistentCacheLifetimeMap()) {
        if (!contains(name, key))
            continue;
        std::string path = FileManager::appendingPathComponent(m_directoryPath, name);
        if (isCachedFileValidAtPath(path))
            continue;
        // Best effort: an answer that cannot be stored is asked for again.
        if (FileManager::fileExists(path))
            FileManager::removeItem(path).ignore("the write below replaces it anyway");
        FileManager::writeAtomically(path, data).ignore("best effort: not cached");
        break;
    }
    for (const auto& pattern : memoryCacheResourcePatterns()) {
        if (contains(name, pattern)) {
            if (auto kept = m_memoryCache.find(name); kept != m_memoryCache.end())
                kept->second = std::move(data);
            else
                m_memoryCache.emplace(std::string(name), std::move(data));
            break;
        }
    }
}

void MPTOVATreesCacher::removeResponseDataForURL(std::string_view url)
{
    std::string_view name = lastPathComponentOfURL(url);
    if (!isUsableFileName(name))
        return;
    if (auto kept = m_memoryCache.find(name); kept != m_memoryCache.end())
        m_memoryCache.erase(kept);
    if (!isKeptOnDisk(name))
        return;
    std::string path = FileManager::appendingPathComponent(m_directoryPath, name);
    if (FileManager::fileExists(path) && !FileManager::isDirectory(path))
        FileManager::removeItem(path).ignore("best effort: the next validation tries again");
}

void MPTOVATreesCacher::clearCaches()
{
    m_memoryCache.clear();
}

void MPTOVATreesCacher::validatePersistentCaches()
{
    validatePersistentCahcesAtDirectory(m_directoryPath);
    for (auto entry = m_memoryCache.begin(); entry != m_memoryCache.end();) {
        if (FileManager::fileExists(FileManager::appendingPathComponent(m_directoryPath, entry->first)))
            ++entry;
        else
            entry = m_memoryCache.erase(entry);
    }
}

bool MPTOVATreesCacher::isCachedFileValidAtPath(const std::string& path)
{
    std::string name = FileManager::lastPathComponent(path);
    for (const auto& [key, lifetime] : persistentCacheLifetimeMap()) {
        if (!contains(name, key))
            continue;
        if (!FileManager::fileExists(path))
            return false;
        auto attributes = FileManager::attributesOfItem(path);
        if (!attributes)
            return false;
        // Files are only ever written whole and never rewritten, so the
        // modification date is the date the file was made.
        double age = std::fabs(platform::Date::now().timeIntervalSince(attributes->modificationDate));
        return age < lifetime;
    }
    return false;
}

void MPTOVATreesCacher::validatePersistentCahcesAtDirectory(const std::string& path)
{
    auto contents = FileManager::contentsOfDirectory(path);
    if (!contents)
        return;
    for (const auto& name : *contents) {
        std::string file = FileManager::appendingPathComponent(path, name);
        if (!isCachedFileValidAtPath(file))
            FileManager::removeItem(file).ignore("best effort: the next validation tries again");
    }
}

void MPTOVATreesCacher::validateAllPersistentCaches()
{
    std::string root = cachesFolder();
    if (!FileManager::isDirectory(root))
        return;
    auto folders = FileManager::contentsOfDirectory(root);
    if (!folders)
        return;
    for (const auto& name : *folders) {
        std::string folder = FileManager::appendingPathComponent(root, name);
        // Only processor folders are looked into; anything else in
        // TOVACaches is left alone.
        if (!FileManager::isDirectory(folder))
            continue;
        validatePersistentCahcesAtDirectory(folder);
        auto left = FileManager::contentsOfDirectory(folder);
        if (left && left->empty())
            FileManager::removeItem(folder).ignore("best effort: the next validation tries again");
    }
}
