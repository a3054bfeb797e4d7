#pragma once
// Follows the network reachability of an address or host name and tells
// its delegates of every change, on the main thread. Two shared trackers
// serve the application: the internet tracker (0.0.0.0) and the local
// Wi-Fi tracker (169.254.0.0), for which "reachable via Wi-Fi" means
// reachable without a gateway.
//
// A tracker does not keep itself alive for its change callback; it stops
// tracking when it goes away.
//
// Flags and delegates may be read and changed on any thread; tracking is
// started and stopped on the thread that made the tracker (Debug builds
// check).

#include <cstdint>
#include <memory>
#include <string>

#include "core/delegates/MPThreadSafeDelegateMultiplexer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/net/NetworkReachability.h"

class MPReachability;

class MPReachabilityDelegate {
public:
    virtual ~MPReachabilityDelegate() = default;
    virtual void reachabilityDidChange(MPReachability& reachability) { }
};

class MPReachability : public std::enable_shared_from_this<MPReachability> {
public:
    // Not started.
    static std::shared_ptr<MPReachability> reachabilityForInternetConnection();
    static std::shared_ptr<MPReachability> reachabilityForLocalWiFiConnection();
    // Made and started on first use (ask first on the main thread), kept
    // for the life of the process.
    static std::shared_ptr<MPReachability> sharedReachabilityForInternetConnection();
    static std::shared_ptr<MPReachability> sharedReachabilityForLocalWiFiConnection();

    // Nothing when the platform gives no reachability for the name or the
    // IPv4 or IPv6 socket address record.
    static std::shared_ptr<MPReachability> initWithHostName(const std::string& hostName);
    static std::shared_ptr<MPReachability> initWithAddress(const platform::Data& address);
    static std::shared_ptr<MPReachability> initWithReachabilityRef(std::shared_ptr<platform::NetworkReachability> reference);
    ~MPReachability();

    // The flags now, read synchronously (0 when the platform has none).
    std::uint32_t reachabilityFlags() const;
    bool isReachable() const { return isReachableWithFlags(reachabilityFlags()); }
    bool isReachableViaWiFi() const { return isReachableViaWiFiWithFlags(reachabilityFlags(), m_localWiFi); }

    // The rules, on one reading of the flags.
    static bool isReachableWithFlags(std::uint32_t flags);
    static bool isReachableViaWiFiWithFlags(std::uint32_t flags, bool localWiFi);

    static bool transientConnectionFlagWithFlags(std::uint32_t flags) { return flags & (1u << 0); }
    static bool reachableFlagWithFlags(std::uint32_t flags) { return flags & (1u << 1); }
    static bool connectionRequiredFlagWithFlags(std::uint32_t flags) { return flags & (1u << 2); }
    static bool connectionOnTrafficFlagWithFlags(std::uint32_t flags) { return flags & (1u << 3); }
    static bool interventionRequiredFlagWithFlags(std::uint32_t flags) { return flags & (1u << 4); }
    static bool connectionOnDemandFlagWithFlags(std::uint32_t flags) { return flags & (1u << 5); }
    static bool localAddressFlagWithFlags(std::uint32_t flags) { return flags & (1u << 16); }
    static bool directFlagWithFlags(std::uint32_t flags) { return flags & (1u << 17); }
    static bool WWANReachableFlagWithFlags(std::uint32_t flags) { return flags & (1u << 18); }

    // Watches for changes on the main run loop (default mode); tracking
    // only when that worked.
    bool startTracking();
    void stopTracking();
    bool isTracking() const { return m_tracking; }
    bool isLocalWiFi() const { return m_localWiFi; }

    void addDelegate(const std::shared_ptr<MPReachabilityDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const MPReachabilityDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    // Tells every delegate reachabilityDidChange, synchronously.
    void notifyReachabilityChanged();

    const std::shared_ptr<platform::NetworkReachability>& reachabilityRef() const { return m_reachabilityRef; }

private:
    MPReachability() = default;
    std::shared_ptr<platform::NetworkReachability> m_reachabilityRef;
    bool m_tracking { false };
    bool m_localWiFi { false };
    MPThreadSafeDelegateMultiplexer<MPReachabilityDelegate> m_delegatesHolder;
    platform::ThreadAffinity m_threadAffinity;
};
