#include "platform/foundation/Container.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

std::mutex& rootMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& explicitRoot()
{
    static std::string root;
    return root;
}

std::string environmentRoot()
{
    if (const char* container = std::getenv("STEWARD_CONTAINER"); container && *container)
        return container;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return FileManager::appendingPathComponent(data, "steward");
    const char* home = std::getenv("HOME");
    return FileManager::appendingPathComponent(home && *home ? home : "/tmp", ".local/share/steward");
}

std::string folder(std::string_view relative)
{
    std::string path = FileManager::appendingPathComponent(Container::root(), relative);
    if (!FileManager::isDirectory(path))
        FileManager::createDirectory(path, true).ignore("a failure shows at the first file operation in it");
    return path;
}

} // namespace

std::string Container::root()
{
    std::lock_guard lock(rootMutex());
    if (!explicitRoot().empty())
        return explicitRoot();
    return environmentRoot();
}

void Container::setRoot(std::string_view path)
{
    std::lock_guard lock(rootMutex());
    explicitRoot() = std::string(path);
}

std::string Container::documentsDirectory() { return folder("Documents"); }
std::string Container::libraryDirectory() { return folder("Library"); }
std::string Container::cachesDirectory() { return folder("Library/Caches"); }
std::string Container::preferencesDirectory() { return folder("Library/Preferences"); }
std::string Container::temporaryDirectory() { return folder("tmp"); }

} // namespace platform
