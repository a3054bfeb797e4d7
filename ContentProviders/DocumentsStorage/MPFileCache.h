#pragma once
// A keyed list of cached file paths whose files are deleted when the
// cache goes away (or on clear()).
// Lives on the thread that made it.

#include <map>
#include <optional>
#include <string>

class MPFileCache {
public:
    MPFileCache() = default;
    ~MPFileCache() { clear(); }
    MPFileCache(const MPFileCache&) = delete;
    MPFileCache& operator=(const MPFileCache&) = delete;

    void cacheFileAtPath(const std::string& path, const std::string& key);
    std::optional<std::string> cachedFilePathWithKey(const std::string& key) const;
    // Deletes every remembered file (errors ignored); the entries stay.
    void clear();

private:
    std::map<std::string, std::string> m_cache;
};
