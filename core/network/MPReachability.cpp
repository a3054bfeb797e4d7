/*
 * Wraps a platform reachability reference and turns its flags into yes or no answers. Queries read
 * the flags afresh each time and need no tracking, while tracking schedules a callback on the main
 * run loop that passes changes to the delegates. The shared trackers are built and started once,
 * on first use.
 */
#include "core/network/MPReachability.h"

#include "core/network/MPIPAddress.h"
#include "platform/foundation/RunLoop.h"

namespace {

platform::Data ipv4Record(std::string_view address)
{
    auto ip = MPIPv4Address::initWithString(address, 0);
    // A text that does not parse gives an empty record.
    return ip ? ip->data() : platform::Data();
}

} // namespace

std::shared_ptr<MPReachability> MPReachability::reachabilityForInternetConnection()
{
    return initWithAddress(ipv4Record("0.0.0.0"));
}

std::shared_ptr<MPReachability> MPReachability::reachabilityForLocalWiFiConnection()
{
    auto tracker = initWithAddress(ipv4Record("169.254.0.0"));
    if (tracker)
        tracker->m_localWiFi = true;
    return tracker;
}

std::shared_ptr<MPReachability> MPReachability::sharedReachabilityForInternetConnection()
{
    // A function-local static is initialized once even when several threads ask together, so later
    // callers get the same, already started tracker.
    static auto shared = [] {
        auto tracker = reachabilityForInternetConnection();
        if (tracker)
            tracker->startTracking();
        return tracker;
    }();
    return shared;
}

std::shared_ptr<MPReachability> MPReachability::sharedReachabilityForLocalWiFiConnection()
{
    static auto shared = [] {
        auto tracker = reachabilityForLocalWiFiConnection();
        if (tracker)
            tracker->startTracking();
        return tracker;
    }();
    return shared;
}

std::shared_ptr<MPReachability> MPReachability::initWithHostName(const std::string& hostName)
{
    return initWithReachabilityRef(platform::NetworkReachability::withName(hostName));
}

std::shared_ptr<MPReachability> MPReachability::initWithAddress(const platform::Data& address)
{
    return initWithReachabilityRef(platform::NetworkReachability::withAddress(address));
}

std::shared_ptr<MPReachability> MPReachability::initWithReachabilityRef(std::shared_ptr<platform::NetworkReachability> reference)
{
    // The constructor is private and this is where trackers are made, so refusing null here lets
    // the other methods use m_reachabilityRef without a check.
    if (!reference)
        return nullptr;
    auto tracker = std::shared_ptr<MPReachability>(new MPReachability());
    tracker->m_reachabilityRef = std::move(reference);
    return tracker;
}

MPReachability::~MPReachability()
{
    stopTracking();
}

std::uint32_t MPReachability::reachabilityFlags() const
{
    return m_reachabilityRef->flags().value_or(0);
}

bool MPReachability::isReachableWithFlags(std::uint32_t flags)
{
    if (reachableFlagWithFlags(flags)) {
        // A route that still needs a connection counts only if the connection can come up by
        // itself. Reachable + required + on demand is 2 + 4 + 32 = 38 and passes; adding
        // intervention (16) gives 54 and fails.
        if (!connectionRequiredFlagWithFlags(flags))
            return true;
        if (!interventionRequiredFlagWithFlags(flags)
            && (connectionOnTrafficFlagWithFlags(flags) || connectionOnDemandFlagWithFlags(flags)))
            return true;
    }
    // The cellular bit is enough by itself: flags of 1 << 18 are reachable even with the reachable
    // bit clear.
    return WWANReachableFlagWithFlags(flags);
}

bool MPReachability::isReachableViaWiFiWithFlags(std::uint32_t flags, bool localWiFi)
{
    // For the link-local address a route through a gateway does not prove local Wi-Fi, so the
    // direct flag is required too.
    if (localWiFi)
        return reachableFlagWithFlags(flags) && directFlagWithFlags(flags);
    bool reachable = reachableFlagWithFlags(flags)
        && (!connectionRequiredFlagWithFlags(flags)
            || (!interventionRequiredFlagWithFlags(flags)
                && (connectionOnTrafficFlagWithFlags(flags) || connectionOnDemandFlagWithFlags(flags))));
    // The same route rule as isReachableWithFlags, but here the cellular bit rules the answer out
    // instead of granting it.
    return reachable && !WWANReachableFlagWithFlags(flags);
}

bool MPReachability::startTracking()
{
    m_threadAffinity.check();
    if (m_tracking)
        return true;
    std::weak_ptr<MPReachability> weak = weak_from_this();
    // Set before scheduling, so no change can arrive without a handler. The weak capture keeps the
    // reference's callback from holding its own owner alive.
    m_reachabilityRef->setCallback([weak](platform::NetworkReachability&, std::uint32_t) {
        if (auto self = weak.lock())
            self->notifyReachabilityChanged();
    });
    m_tracking = m_reachabilityRef->scheduleWithRunLoop(platform::RunLoop::main(), platform::kDefaultRunLoopMode);
    return m_tracking;
}

void MPReachability::stopTracking()
{
    m_threadAffinity.check();
    if (!m_tracking)
        return;
    // The run loop and mode must match those given in startTracking, or the reference would stay
    // scheduled.
    m_reachabilityRef->unscheduleFromRunLoop(platform::RunLoop::main(), platform::kDefaultRunLoopMode);
    m_reachabilityRef->setCallback(nullptr);
    m_tracking = false;
}

void MPReachability::notifyReachabilityChanged()
{
    m_delegatesHolder.makeDelegatesPerform([this](MPReachabilityDelegate& delegate) { delegate.reachabilityDidChange(*this); });
}
