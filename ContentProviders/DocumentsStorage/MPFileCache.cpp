/*
 * Remembers file paths by key and deletes those files on request, without creating or copying any
 * itself.
 */
#include "ContentProviders/DocumentsStorage/MPFileCache.h"

#include "platform/foundation/FileManager.h"

void MPFileCache::cacheFileAtPath(const std::string& path, const std::string& key)
{
    if (path.empty() || key.empty())
        return;
    // Using a key again replaces its path, and clear() then no longer touches the earlier file.
    m_cache[key] = path;
}

std::optional<std::string> MPFileCache::cachedFilePathWithKey(const std::string& key) const
{
    auto found = m_cache.find(key);
    if (found == m_cache.end())
        return std::nullopt;
    return found->second;
}

void MPFileCache::clear()
{
    for (const auto& [key, path] : m_cache)
        platform::FileManager::removeItem(path).ignore("a cached file that is already gone is fine");
}
