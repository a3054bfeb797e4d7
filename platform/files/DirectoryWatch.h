#pragma once
// Kernel watching of a folder tree: one GIO directory monitor (inotify) per
// folder, shared by every watch that covers it, on every folder of the tree;
// folders created later are watched as they appear. Changes deep in the
// tree therefore arrive as events; nothing is polled.
//
// Where the kernel will not watch a folder (watch limit reached, unreadable
// folder) the watch says so through `isFullyWatched()`, and the owner falls
// back on walking the tree. A queue overflow is reported to the handler
// with `overflow` set: what changed meanwhile is unknown, so the owner
// treats the whole tree as changed.
//
// Thread-safe. Monitors run on one watch thread of the process; handlers
// are called there and must hand work to their own thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DirectoryWatch {
public:
    // `changedPaths` are the entries that changed (or the folder itself).
    using Handler = std::function<void(const std::vector<std::string>& changedPaths, bool overflow)>;

    // Starts watching `root` (a folder path) and every folder below it;
    // symbolic links are not followed. Returns once the monitors are set.
    static std::shared_ptr<DirectoryWatch> start(const std::string& root, Handler handler);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // No handler call starts after stop() returns.
    void stop();
    const std::string& root() const { return m_root; }
    // False when some folder of the tree could not be watched.
    bool isFullyWatched() const;

    // Number of kernel monitors the process holds (each folder once).
    static std::size_t monitorCountForTesting();
    // Reports an overflow to every watch, as the kernel does when its
    // event queue ran full.
    static void simulateOverflowForTesting();

    struct State;

private:
    explicit DirectoryWatch(std::string root);
    std::string m_root;
    std::shared_ptr<State> m_state;
};

} // namespace platform
