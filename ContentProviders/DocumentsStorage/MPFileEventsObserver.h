#pragma once
// Tells a delegate, on the main thread, that something changed in one or
// more watched folder trees, one second after the last change of a burst.
//
// Changes are seen through kernel watches on every folder of each tree
// (platform/files DirectoryWatch). Only where the kernel will not watch a
// folder does a walk of the tree every 5 seconds compare modification
// dates; after an event-queue overflow every watched path is reported.
//
// Lives on the main thread; the delegate is called there.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {
class DirectoryWatch;
class Timer;
} // namespace platform

class MPFileEventsObserver;

class MPFileEventsObserverDelegate {
public:
    virtual ~MPFileEventsObserverDelegate() = default;
    virtual void fileEventsObserverDidGetEventForPaths(MPFileEventsObserver& observer, const std::vector<std::string>& paths) = 0;
};

class MPFileEventsObserver : public std::enable_shared_from_this<MPFileEventsObserver> {
public:
    static std::shared_ptr<MPFileEventsObserver> create(std::vector<std::string> paths);
    ~MPFileEventsObserver();

    void run();
    void stop();
    bool isRunning() const { return m_running; }
    std::shared_ptr<MPFileEventsObserverDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPFileEventsObserverDelegate>& delegate) { m_delegate = delegate; }
    const std::vector<std::string>& pathsToWatch() const { return m_pathsToWatch; }
    // The delay between the last event of a burst and the delegate call.
    static constexpr double kSettleDelay = 1.0;
    // Spacing of the tree walks where the kernel does not watch.
    static constexpr double kWalkInterval = 5.0;
    // True when some watched folder is not watched by the kernel.
    bool isWalking() const;
    // A wait is armed and its delegate call not yet made (or dropped).
    bool hasPendingWait() const { return m_pendingWaits > 0; }

private:
    explicit MPFileEventsObserver(std::vector<std::string> paths);
    void armTimer(std::vector<std::string> paths);
    void postDidGetEventForPaths(const std::vector<std::string>& paths);
    void walkLoop();

    platform::ThreadAffinity m_affinity;
    std::vector<std::string> m_pathsToWatch;
    std::weak_ptr<MPFileEventsObserverDelegate> m_delegate;
    bool m_running { false };
    int m_pendingWaits { 0 };
    std::vector<std::shared_ptr<platform::DirectoryWatch>> m_watches;
    std::shared_ptr<platform::Timer> m_timer;
    // The walk thread, only where the kernel does not watch.
    struct Walk;
    std::shared_ptr<Walk> m_walk;
};
