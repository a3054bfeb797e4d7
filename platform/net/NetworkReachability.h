#pragma once
// Whether an address or host can be reached, as the platform's reachability
// flag word, with a callback on a run loop whenever the flags change.
//
// Judged from the machine's interfaces and routes (NetworkFacts): the
// wildcard address 0.0.0.0 and host names are reachable when a default route
// exists; the link-local network 169.254.0.0 and addresses on a subnet of an
// interface that is up are reachable and direct (no gateway); an address of
// the machine itself is also local. Changes are noticed through the kernel's
// routing socket (netlink) and through NetworkFacts' connectivity seam.
//
// flags() may be read on any thread. The callback is set, scheduled and
// unscheduled on the thread that made the object (Debug builds check) and
// runs on the run loop it is scheduled in, which may be another thread's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

// Rechecks every scheduled reachability; with networkChanged, each tells its
// callback even when its flags read the same.
void notifyReachabilityOfOverride(bool networkChanged = false);
// Makes NetworkManager's change of the Wi-Fi access point tell every
// reachability, as a network change; once per process (NetworkFacts.cpp).
void watchWiFiNetworkChanges();

enum ReachabilityFlags : std::uint32_t {
    kReachabilityTransientConnection = 1u << 0,
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityConnectionOnTraffic = 1u << 3,
    kReachabilityInterventionRequired = 1u << 4,
    kReachabilityConnectionOnDemand = 1u << 5,
    kReachabilityIsLocalAddress = 1u << 16,
    kReachabilityIsDirect = 1u << 17,
    kReachabilityIsWWAN = 1u << 18,
};

class NetworkReachability : public std::enable_shared_from_this<NetworkReachability> {
public:
    using Callback = std::function<void(NetworkReachability&, std::uint32_t flags)>;

    // For an IPv4 or IPv6 socket address record; null for other bytes.
    static std::shared_ptr<NetworkReachability> withAddress(const Data& address);
    // For a host name; null for an empty name.
    static std::shared_ptr<NetworkReachability> withName(const std::string& name);

    ~NetworkReachability();

    // The flags now (synchronous).
    std::optional<std::uint32_t> flags() const;

    void setCallback(Callback callback)
    {
        m_threadAffinity.check();
        m_callback = std::move(callback);
    }
    // Starts watching for changes on the run loop; false when already
    // scheduled or the kernel refuses the routing socket.
    bool scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode);
    bool unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode);

    // Flags for a target against given facts (what flags() uses).
    static std::uint32_t flagsFor(const Data& address, bool isHostName, const struct NetworkConnectivity& connectivity);

    struct Watcher; // internal

private:
    friend void notifyReachabilityOfOverride(bool networkChanged);
    NetworkReachability() = default;
    // Tells the callback when the flags changed, or always when the phone
    // moved to another network (the flags may read the same there).
    void recheck(bool networkChanged = false);
    void requestRecheck(bool networkChanged = false);

    Data m_address;
    std::string m_name;
    Callback m_callback;
    std::shared_ptr<RunLoop> m_loop;
    std::string m_mode;
    std::shared_ptr<FileDescriptorSource> m_source;
    int m_netlink { -1 };
    std::optional<std::uint32_t> m_lastFlags;
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
