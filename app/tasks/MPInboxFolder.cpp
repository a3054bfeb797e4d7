#include "app/tasks/MPInboxFolder.h"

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
    // Inside the folder, not the folder itself nor a sibling sharing its name's start.
    const std::string prefix = MPInboxFolderPath() + "/";
    const std::string path = url.path();
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}
