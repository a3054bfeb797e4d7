#pragma once
// The answer cache of one request processor. Which answers are kept, where
// and for how long is decided by the last path component of the URL alone:
//
//   contains          memory   disk   lifetime
//   "DiscoveryTree"   no       yes    for ever
//   "Manifest"        yes      yes    file: one day; memory: while the file exists
//   "Dyn", "Cap"      yes      no     until the next validation or clearCaches()
//
// The processor also drops the answer of a URL whose write (PUT, POST,
// DELETE) the printer accepted (removeResponseDataForURL).
//
// Files live in <caches>/TOVACaches/<processor folder>, one per name, holding
// the body as received; a file is written only when no valid one of that
// name exists. The processor folder is a single path component made from the
// processor identifier (address and Wi-Fi network name): ":" becomes "_",
// and "/", "%", control characters and a leading "." are percent-escaped, so
// a network name can neither leave TOVACaches nor name another folder.
// File-system errors only mean that nothing is cached. Only names the disk
// keeps are looked for there; a file of any other name is a stray, never
// read, and gone at the next validation.
//
// Used on the data-model thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Data.h"

class MPTOVATreesCacher {
public:
    // Makes the folders when missing; nothing when they cannot be made.
    static std::shared_ptr<MPTOVATreesCacher> initWithDirectoryName(std::string_view identifier);
    // Deletes the folder when it is empty.
    ~MPTOVATreesCacher();
    MPTOVATreesCacher(const MPTOVATreesCacher&) = delete;
    MPTOVATreesCacher& operator=(const MPTOVATreesCacher&) = delete;

    // The memory copy, else the file (names the disk keeps); no age check.
    std::optional<platform::Data> responseDataForURL(std::string_view url);
    // The bytes kept in memory for the URL, read in place (valid until the
    // cache is next changed); null when memory holds none (the disk is not
    // looked at).
    [[nodiscard]] const platform::Data* memoryResponseDataForURL(std::string_view url) const;
    // Kept as given: pass the body by moving it when it is not needed after.
    void cacheResponseData(platform::Data data, std::string_view url);
    // Forgets the memory copy and deletes the file kept under the URL's name
    // (names the disk keeps).
    void removeResponseDataForURL(std::string_view url);
    void clearCaches();
    // Deletes the expired files, then the memory copies without a file.
    void validatePersistentCaches();

    const std::string& directoryPath() const { return m_directoryPath; }
    std::string directoryName() const;

    // <caches>/TOVACaches.
    static std::string cachesFolder();
    static std::string folderNameForIdentifier(std::string_view identifier);
    // Validates every processor folder and deletes those left empty.
    static void validateAllPersistentCaches();
    static bool isCachedFileValidAtPath(const std::string& path);
    static void validatePersistentCahcesAtDirectory(const std::string& path);

private:
    explicit MPTOVATreesCacher(std::string directoryPath) : m_directoryPath(std::move(directoryPath)) { }
    void removeEmptyCacheDirectory();

    // Looked up by the name within a URL, without a copy of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view> {}(name); }
    };

    std::string m_directoryPath;
    std::unordered_map<std::string, platform::Data, NameHash, std::equal_to<>> m_memoryCache;
};
