/*
 * Gives readers and writers of a path their turns through one registry for the process.
 * coordinate() waits for its turn, asks the path's other presenters to let go, runs the accessor,
 * lets the presenters take the item back and, after a write, tells them of the change. The turn is
 * given up last, so the next party starts after these callbacks. The registry's mutex is not held
 * while the accessor or those callbacks run.
 */
#include "platform/files/FileCoordinator.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/FoundationErrors.h"

namespace platform {

namespace file_coordinator_detail {

// Either one writer or any number of readers hold a path; a path without an entry is free.
struct Turns {
    int readers { 0 };
    bool writer { false };
};

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Turns> turns;
    std::vector<std::weak_ptr<FilePresenter>> presenters;

    static Registry& shared()
    {
        static Registry* registry = new Registry();
        return *registry;
    }

    // Returns strong references so that the callers can call the presenters after the lock is
    // gone. presentedItemPath() itself is called under the lock, so it must not call back into
    // FileCoordinator. Paths are compared exactly, and a presenter should therefore give its path
    // without a trailing slash.
    std::vector<std::shared_ptr<FilePresenter>> presentersOf(const std::string& path, const FilePresenter* except)
    {
        std::vector<std::shared_ptr<FilePresenter>> found;
        std::lock_guard lock(mutex);
        std::erase_if(presenters, [](const auto& weak) { return weak.expired(); });
        for (auto& weak : presenters)
            if (auto presenter = weak.lock(); presenter && presenter.get() != except && presenter->presentedItemPath() == path)
                found.push_back(presenter);
        return found;
    }
};

std::string trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace file_coordinator_detail

using file_coordinator_detail::Registry;

void FileCoordinator::addFilePresenter(const std::shared_ptr<FilePresenter>& presenter)
{
    if (!presenter)
        return;
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    // Adding the same presenter twice keeps one entry, so it is called once per coordination.
    for (auto& weak : registry.presenters)
        if (weak.lock() == presenter)
            return;
    registry.presenters.push_back(presenter);
}

void FileCoordinator::removeFilePresenter(const FilePresenter* presenter)
{
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.presenters, [presenter](const auto& weak) {
        auto held = weak.lock();
        return !held || held.get() == presenter;
    });
}

std::size_t FileCoordinator::filePresenterCountForTesting()
{
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.presenters, [](const auto& weak) { return weak.expired(); });
    return registry.presenters.size();
}

FileCoordinator::FileCoordinator(std::weak_ptr<FilePresenter> presenter)
    : m_presenter(std::move(presenter))
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
}

// The flag is never cleared: a cancelled coordinator also refuses later coordinations. An accessor
// that is already running is not interrupted.
void FileCoordinator::cancel()
{
    m_cancelled->store(true);
    Registry::shared().changed.notify_all();
}

Status FileCoordinator::coordinateReading(const std::string& path, unsigned,
    const std::function<void(const std::string&)>& accessor)
{
    return coordinate(path, false, accessor);
}

Status FileCoordinator::coordinateWriting(const std::string& path, unsigned,
    const std::function<void(const std::string&)>& accessor)
{
    return coordinate(path, true, accessor);
}

// The accessor must not coordinate the same path again if either side writes, since the inner call
// would wait for the turn held by the outer one.
Status FileCoordinator::coordinate(const std::string& rawPath, bool writing,
    const std::function<void(const std::string&)>& accessor)
{
    std::string path = file_coordinator_detail::trimmed(rawPath);
    auto& registry = Registry::shared();
    {
        std::unique_lock lock(registry.mutex);
        registry.changed.wait(lock, [&] {
            if (m_cancelled->load())
                return true;
            // Looked up anew on each check, because a finishing coordination erases the entry when
            // the path becomes free.
            auto& turns = registry.turns[path];
            return writing ? (!turns.writer && turns.readers == 0) : !turns.writer;
        });
        if (m_cancelled->load())
            return Error(kCocoaErrorDomain, kUserCancelledError);
        auto& turns = registry.turns[path];
        if (writing)
            turns.writer = true;
        else
            ++turns.readers;
    }
    // An expired or absent presenter gives null here, and then no presenter is left out.
    auto own = m_presenter.lock();
    std::vector<std::function<void()>> reacquirers;
    for (auto& presenter : registry.presentersOf(path, own.get())) {
        auto collect = [&reacquirers](std::function<void()> reacquirer) {
            if (reacquirer)
                reacquirers.push_back(std::move(reacquirer));
        };
        if (writing)
            presenter->relinquishPresentedItemToWriter(collect);
        else
            presenter->relinquishPresentedItemToReader(collect);
    }
    // The accessor gets the path as the caller wrote it; the trimmed form serves only as the key
    // for turns and presenters.
    if (accessor)
        accessor(rawPath);
    for (auto& reacquirer : reacquirers)
        reacquirer();
    // The presenters are looked up again, as the accessor may have added, removed or moved some.
    if (writing)
        for (auto& presenter : registry.presentersOf(path, own.get()))
            presenter->presentedItemDidChange();
    {
        std::lock_guard lock(registry.mutex);
        auto& turns = registry.turns[path];
        if (writing)
            turns.writer = false;
        else
            --turns.readers;
        // Removing free paths keeps the map from growing with each path ever used.
        if (!turns.writer && turns.readers == 0)
            registry.turns.erase(path);
    }
    registry.changed.notify_all();
    return {};
}

void FileCoordinator::itemAtPathDidMoveToPath(const std::string& oldPath, const std::string& newPath)
{
    auto own = m_presenter.lock();
    for (auto& presenter : Registry::shared().presentersOf(file_coordinator_detail::trimmed(oldPath), own.get()))
        presenter->presentedItemDidMoveToPath(newPath);
}

} // namespace platform
