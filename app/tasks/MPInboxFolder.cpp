/*
 * Decides whether a file belongs to the inbox by resolving both paths on disk and then comparing
 * them as text.
 */
#include "app/tasks/MPInboxFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

std::string MPInboxFolderPath()
{
    return platform::FileManager::appendingPathComponent(platform::Container::temporaryDirectory(), "DQ-Inbox");
}

bool MPIsInboxFileURL(const platform::URL& url) { return url.isFileURL() && MPIsPathInsideFolder(url.path(), MPInboxFolderPath()); }

bool MPIsPathInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    const auto resolvedFolder = std::filesystem::weakly_canonical(folder, error);
    // A failed resolution yields an empty path; going on would make the prefix "/", which matches
    // any absolute path.
    if (error)
        return false;
    const auto resolvedPath = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    // Inside the folder, not the folder itself nor a sibling sharing its name's start.
    const std::string prefix = resolvedFolder.string() + "/";
    const std::string resolved = resolvedPath.string();
    // Strictly longer, so the folder's own path with a trailing slash does not count as inside.
    return resolved.size() > prefix.size() && resolved.compare(0, prefix.size(), prefix) == 0;
}
