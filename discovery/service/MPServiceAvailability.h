#pragma once
// Tells whether a printer answers at one address and TCP port by opening a
// connection to it: once (a test), or every 15 seconds while tracking,
// reporting changes. Lives on the thread that made it, and tracks only in
// that thread's run loop; Debug builds check the entry points.

#include <memory>
#include <string>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {
class Timer;
}

class MPServiceAvailability;
class MPSNMPSocketFacade;

// Both operations optional.
class MPServiceAvailabilityDelegate {
public:
    virtual ~MPServiceAvailabilityDelegate() = default;
    virtual void serviceAvailabilityTrackerDidTestAvailability(MPServiceAvailability& tracker) { }
    virtual void serviceAvailabilityTrackerDidTrackAvailabilityChange(MPServiceAvailability& tracker) { }
};

class MPServiceAvailability : public std::enable_shared_from_this<MPServiceAvailability> {
public:
    static constexpr double kPollingInterval = 15.0;

    explicit MPServiceAvailability(std::shared_ptr<MPIPAddress> address) : m_IPAddress(std::move(address)) { }
    ~MPServiceAvailability();

    const std::shared_ptr<MPIPAddress>& IPAddress() const { return m_IPAddress; }
    unsigned port() const { return m_IPAddress ? m_IPAddress->port() : 0; }
    bool isAvailable() const { return m_available; }
    bool isTracking() const { return m_tracking; }
    std::shared_ptr<MPServiceAvailabilityDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPServiceAvailabilityDelegate>& delegate) { m_delegate = delegate; }
    const std::shared_ptr<MPSNMPSocketFacade>& socketFacade() const { return m_socketFacade; }
    const std::shared_ptr<platform::RunLoop>& runLoop() const { return m_runLoop; }
    const std::string& runLoopMode() const { return m_runLoopMode; }
    bool hasPollingTimerForTesting() const { return m_pollingTimer != nullptr; }

    // One test on the current run loop in the default mode.
    void testServiceAvailability();
    void startTrackingInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode);
    void stopTrackingInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode);
    void startPolling();
    void stopPolling();

    void scheduleTestServiceAvailability();
    void serviceDidConnectWithStatus(int status);
    void handleAvailabilityChangeWithCurrentConnectionStatus(int status);
    void handleServiceAvailabilityDidTestWithResult(int status);

private:
    std::shared_ptr<MPIPAddress> m_IPAddress;
    bool m_available { false };
    bool m_tracking { false };
    std::weak_ptr<MPServiceAvailabilityDelegate> m_delegate;
    std::shared_ptr<MPSNMPSocketFacade> m_socketFacade;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::shared_ptr<platform::Timer> m_pollingTimer;
    platform::ThreadAffinity m_threadAffinity;
};
