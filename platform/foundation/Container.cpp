/*
 * Works out the container's root folder and creates the standard folders below it when they are
 * asked for. Each accessor goes through folder(), which asks root() anew, so a setRoot() takes
 * effect at the next call. The explicit root is shared state behind one mutex.
 */
#include "platform/foundation/Container.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

std::mutex& rootMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to shared state: hold rootMutex() while using it. Empty means that no root
// was set.
std::string& explicitRoot()
{
    static std::string root;
    return root;
}

std::string environmentRoot()
{
    if (auto container = environment::firstNonEmpty({ "STEWARD_CONTAINER" }))
        return *container;
    if (auto data = environment::firstNonEmpty({ "XDG_DATA_HOME" }))
        return FileManager::appendingPathComponent(*data, "steward");
    // With HOME unset or empty too, the root becomes /tmp/.local/share/steward.
    return FileManager::appendingPathComponent(environment::firstNonEmpty({ "HOME" }).value_or("/tmp"), ".local/share/steward");
}

std::string folder(std::string_view relative)
{
    // root() takes and releases the mutex itself; it is not recursive, so folder() must not be
    // called with it held.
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
