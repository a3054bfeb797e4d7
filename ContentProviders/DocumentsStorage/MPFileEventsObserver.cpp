/*
 * Tells a delegate that something changed below a set of folders, once the changes have settled.
 * Each path gets a directory watch; if any watch is incomplete, a thread also compares snapshots
 * of all the paths at intervals. Both sources hop to the main run loop and call armTimer(), which
 * restarts a short wait, and the delegate is told after that wait. Events still queued when stop()
 * is called are dropped, because m_running is checked again on the main loop.
 */
#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/files/DirectoryWatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace file_events_observer_detail {

using Snapshot = std::map<std::string, std::pair<long long, long long>>;

// Every regular file below the paths (hidden ones included) with its
// modification time; links are not followed.
Snapshot collectFilesInfo(const std::vector<std::string>& paths)
{
    Snapshot snapshot;
    namespace fs = std::filesystem;
    for (const auto& top : paths) {
        // With an error code a missing folder yields no entries instead of an exception. It is
        // made afresh for each path, so a failure in one does not cut short the next.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            struct stat info {};
            // A file that vanishes between being listed and being examined fails here and is left
            // out.
            if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
                snapshot[it->path().string()] = { info.st_mtim.tv_sec, info.st_mtim.tv_nsec };
        }
    }
    return snapshot;
}

} // namespace file_events_observer_detail

// Shared by the observer and its thread, so the mutex and condition stay valid for as long as
// either uses them. The mutex guards stopping.
struct MPFileEventsObserver::Walk {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping { false };
    std::thread thread;
};

// run() and armTimer() rely on weak_from_this(), which is empty unless a shared_ptr owns the
// observer; creating it here ensures that.
std::shared_ptr<MPFileEventsObserver> MPFileEventsObserver::create(std::vector<std::string> paths)
{
    return std::shared_ptr<MPFileEventsObserver>(new MPFileEventsObserver(std::move(paths)));
}

MPFileEventsObserver::MPFileEventsObserver(std::vector<std::string> paths)
    : m_pathsToWatch(std::move(paths))
{
}

MPFileEventsObserver::~MPFileEventsObserver()
{
    stop();
    // stop() leaves a pending timer alone, so it is cancelled here.
    if (m_timer)
        m_timer->invalidate();
}

bool MPFileEventsObserver::isWalking() const
{
    return m_walk != nullptr;
}

void MPFileEventsObserver::run()
{
    m_affinity.check();
    if (m_running)
        return;
    m_running = true;
    // Watches, thread and timer hold only weak references, so none of them keeps the observer
    // alive.
    std::weak_ptr<MPFileEventsObserver> weak = weak_from_this();
    auto loop = platform::RunLoop::main();
    bool fullyWatched = true;
    for (const auto& path : m_pathsToWatch) {
        auto watch = platform::DirectoryWatch::start(path, [weak, loop, path](const std::vector<std::string>&, bool overflow) {
            loop->perform([weak, path, overflow] {
                auto observer = weak.lock();
                if (!observer || !observer->m_running)
                    return;
                // After an overflow what changed is unknown: report every path.
                observer->armTimer(overflow ? observer->m_pathsToWatch : std::vector<std::string> { path });
            });
        });
        // One incomplete watch is enough to start the walk, which then covers all the paths.
        fullyWatched = fullyWatched && watch->isFullyWatched();
        m_watches.push_back(std::move(watch));
    }
    if (!fullyWatched) {
        m_walk = std::make_shared<Walk>();
        auto walk = m_walk;
        auto paths = m_pathsToWatch;
        walk->thread = std::thread([walk, weak, loop, paths] {
            auto last = file_events_observer_detail::collectFilesInfo(paths);
            std::unique_lock lock(walk->mutex);
            // wait_for gives false when the interval passes, which leads to a new scan, and true
            // once stopping is set, which ends the loop. The lock is released while scanning so
            // that stop() can set the flag meanwhile.
            while (!walk->wake.wait_for(lock, std::chrono::duration<double>(kWalkInterval), [&] { return walk->stopping; })) {
                lock.unlock();
                auto now = file_events_observer_detail::collectFilesInfo(paths);
                // Maps differ when a file was added, removed or given another modification time,
                // so a single comparison covers all three.
                bool changed = now != last;
                last = std::move(now);
                if (changed)
                    loop->perform([weak, paths] {
                        if (auto observer = weak.lock(); observer && observer->m_running)
                            observer->armTimer(paths);
                    });
                lock.lock();
            }
        });
    }
}

void MPFileEventsObserver::stop()
{
    if (!m_running)
        return;
    m_running = false;
    for (auto& watch : m_watches)
        watch->stop();
    m_watches.clear();
    if (m_walk) {
        {
            std::lock_guard lock(m_walk->mutex);
            // Set under the mutex so that the thread cannot miss the wake-up between testing the
            // flag and going to sleep. The join below still waits for a scan in progress.
            m_walk->stopping = true;
        }
        m_walk->wake.notify_all();
        if (m_walk->thread.joinable())
            m_walk->thread.join();
        m_walk = nullptr;
    }
}

// m_pendingWaits goes up only when no valid timer is pending, so three events in a quick burst
// count as one wait, matched by one decrement in postDidGetEventForPaths().
void MPFileEventsObserver::armTimer(std::vector<std::string> paths)
{
    // Each event of a burst replaces the pending wait.
    if (m_timer && m_timer->isValid())
        m_timer->invalidate();
    else
        ++m_pendingWaits;
    std::weak_ptr<MPFileEventsObserver> weak = weak_from_this();
    m_timer = platform::Timer::create(kSettleDelay, false, [weak, paths](platform::Timer&) {
        auto observer = weak.lock();
        if (!observer)
            return;
        observer->m_timer = nullptr;
        platform::RunLoop::main()->perform([weak, paths] {
            if (auto observer = weak.lock())
                observer->postDidGetEventForPaths(paths);
        });
    });
    platform::RunLoop::main()->addTimer(m_timer, platform::kRunLoopCommonModes);
}

void MPFileEventsObserver::postDidGetEventForPaths(const std::vector<std::string>& paths)
{
    // Counted down before the running check, so the count balances even if the observer was
    // stopped during the wait.
    --m_pendingWaits;
    if (!m_running)
        return;
    // The caller holds a strong reference during this call, so the delegate may let go of the
    // observer here.
    if (auto listener = delegate())
        listener->fileEventsObserverDidGetEventForPaths(*this, paths);
}
