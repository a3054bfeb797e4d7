#pragma once
// Polls the name of the current Wi-Fi network and tells its delegate when
// it changes (joining, leaving or switching networks). Lives on the thread
// that starts it (Debug builds check the entry points); its timer runs on
// that thread's run loop.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Timer.h"

class MPNetworkSSIDTracker;

class IMPNetworkSSIDTrackerDelegate {
public:
    virtual ~IMPNetworkSSIDTrackerDelegate() = default;
    // `ssid`: the new name, nothing when the device left Wi-Fi.
    virtual void trackerDidTrackSSIDChange(MPNetworkSSIDTracker& tracker, const std::optional<std::string>& ssid) = 0;
};

class MPNetworkSSIDTracker : public std::enable_shared_from_this<MPNetworkSSIDTracker> {
public:
    // A period that is not positive becomes 1 second.
    static std::shared_ptr<MPNetworkSSIDTracker> initWithTrackingInterval(double seconds);
    ~MPNetworkSSIDTracker();

    // Remembers the current name and polls every trackingInterval();
    // nothing while running.
    void start();
    void stop();
    // One poll: tells the delegate when the name differs from the last one.
    void fetchSSIDHandler();

    double trackingInterval() const { return m_trackingInterval; }
    const std::optional<std::string>& previousNetworkSSID() const { return m_previousNetworkSSID; }
    bool isRunning() const { return m_fetchSSIDTimer != nullptr; }
    void setDelegate(const std::shared_ptr<IMPNetworkSSIDTrackerDelegate>& delegate) { m_delegate = delegate; }

private:
    explicit MPNetworkSSIDTracker(double seconds) : m_trackingInterval(seconds > 0 ? seconds : 1) { }
    double m_trackingInterval;
    std::optional<std::string> m_previousNetworkSSID;
    std::shared_ptr<platform::Timer> m_fetchSSIDTimer;
    std::weak_ptr<IMPNetworkSSIDTrackerDelegate> m_delegate;
    platform::ThreadAffinity m_threadAffinity;
};
