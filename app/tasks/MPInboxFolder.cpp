#include "app/tasks/MPInboxFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

std::string MPInboxFolderPath()
{
    return platform::FileManager::appendingPathComponent(platform::Container::temporaryDirectory(), "DQ-Inbox");
}

bool MPIsInboxFileURL(const platform::URL& url)
{
    if (!url.isFileURL())
        return false;
    // Judged on resolved paths: "..", "." and links in the URL's path cannot
    // lead out of the folder while the text still starts with its name.
    std::error_code error;
    const auto folder = std::filesystem::weakly_canonical(MPInboxFolderPath(), error);
    if (error)
        return false;
    const auto path = std::filesystem::weakly_canonical(url.path(), error);
    if (error)
        return false;
    // Inside the folder, not the folder itself nor a sibling sharing its name's start.
    const std::string prefix = folder.string() + "/";
    const std::string resolved = path.string();
    return resolved.size() > prefix.size() && resolved.compare(0, prefix.size(), prefix) == 0;
}
