/*
 * Works out a reachability flag word from the current interfaces and routes, and tells a callback
 * when it changes. A scheduled object listens on a netlink socket and also sits in a process-wide
 * list of weak references. A kernel message and notifyReachabilityOfOverride() both lead to
 * recheck() on the object's run loop, which compares fresh flags with m_lastFlags. Scheduling sets
 * up the socket, source, loop and list entry, and unscheduling takes them down again.
 */
#include "platform/net/NetworkReachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"

namespace platform {

namespace {

std::mutex& scheduledMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Entries are weak, so the list keeps no object alive; an expired one stays until some object is
// unscheduled and sweeps it out. Hold scheduledMutex() around each use.
std::vector<std::weak_ptr<NetworkReachability>>& scheduled()
{
    static std::vector<std::weak_ptr<NetworkReachability>> list;
    return list;
}

// Address bytes of a record: 4 for IPv4, 16 for IPv6.
std::pair<const std::uint8_t*, std::size_t> addressBytes(const Data& record)
{
    if (isIPv4AddressRecord(record))
        return { record.data() + 4, 4 };
    if (isIPv6AddressRecord(record))
        return { record.data() + 8, 16 };
    return { nullptr, 0 };
}

bool sameSubnet(const Data& a, const Data& b, const Data& mask)
{
    auto [x, n] = addressBytes(a);
    auto [y, m] = addressBytes(b);
    auto [k, l] = addressBytes(mask);
    if (!x || !y || n != m)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t bits = (k && l == n) ? k[i] : 0xff;
        if ((x[i] & bits) != (y[i] & bits))
            return false;
    }
    return true;
}

bool isWildcard(const Data& record)
{
    auto [bytes, n] = addressBytes(record);
    return bytes && std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

bool isLinkLocalNetwork(const Data& record)
{
    return isIPv4AddressRecord(record) && record[4] == 169 && record[5] == 254;
}

} // namespace

void notifyReachabilityOfOverride(bool networkChanged)
{
    // Strong references are gathered under the lock and used after it is released, so a callback
    // that unschedules, and so takes the same mutex, cannot deadlock here.
    std::vector<std::shared_ptr<NetworkReachability>> targets;
    {
        std::lock_guard lock(scheduledMutex());
        for (auto& weak : scheduled())
            if (auto r = weak.lock())
                targets.push_back(r);
    }
    for (auto& target : targets)
        target->requestRecheck(networkChanged);
}

std::uint32_t NetworkReachability::flagsFor(const Data& address, bool isHostName, const NetworkConnectivity& facts)
{
    bool anyInterfaceUp = false;
    bool anyIPv4Up = false;
    for (const InterfaceAddress& entry : facts.interfaces) {
        // Loopback does not count as being connected: with only that interface up, host names are
        // unreachable even if a default route is listed.
        if (!entry.isUp || entry.isLoopback)
            continue;
        anyInterfaceUp = true;
        anyIPv4Up |= isIPv4AddressRecord(entry.address);
    }
    if (isHostName || isWildcard(address))
        return facts.hasDefaultRoute && anyInterfaceUp ? std::uint32_t(kReachabilityReachable) : 0u;
    if (isLinkLocalNetwork(address))
        return anyIPv4Up ? std::uint32_t(kReachabilityReachable | kReachabilityIsDirect) : 0u;
    auto [bytes, length] = addressBytes(address);
    if (!bytes)
        return 0;
    for (const InterfaceAddress& entry : facts.interfaces) {
        auto [own, ownLength] = addressBytes(entry.address);
        if (!entry.isUp || !own || ownLength != length)
            continue;
        if (std::memcmp(own, bytes, length) == 0)
            return kReachabilityReachable | kReachabilityIsDirect | kReachabilityIsLocalAddress;
        if (!entry.isLoopback && sameSubnet(address, entry.address, entry.netmask))
            return kReachabilityReachable | kReachabilityIsDirect;
    }
    return facts.hasDefaultRoute && anyInterfaceUp ? std::uint32_t(kReachabilityReachable) : 0u;
}

std::shared_ptr<NetworkReachability> NetworkReachability::withAddress(const Data& address)
{
    if (!isAddressRecord(address))
        return nullptr;
    auto reachability = std::shared_ptr<NetworkReachability>(new NetworkReachability());
    reachability->m_address = address;
    return reachability;
}

std::shared_ptr<NetworkReachability> NetworkReachability::withName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // A numeric name becomes an address object with m_name left empty, so flagsFor() applies its
    // subnet and own-address tests, which host names skip.
    if (auto numeric = addressRecord(name, 0))
        return withAddress(*numeric);
    auto reachability = std::shared_ptr<NetworkReachability>(new NetworkReachability());
    reachability->m_name = name;
    return reachability;
}

NetworkReachability::~NetworkReachability()
{
    // The source goes first so that the run loop is not left watching a closed descriptor number,
    // which the kernel may hand out again.
    if (m_source)
        m_source->invalidate();
    if (m_netlink >= 0)
        ::close(m_netlink);
}

std::optional<std::uint32_t> NetworkReachability::flags() const
{
    return flagsFor(m_address, !m_name.empty(), NetworkFacts::connectivity());
}

bool NetworkReachability::scheduleWithRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!loop || m_loop)
        return false;
    m_netlink = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_netlink < 0)
        return false;
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(m_netlink, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(m_netlink);
        m_netlink = -1;
        return false;
    }
    m_loop = loop;
    m_mode = std::string(mode);
    // Read after bind(), so a change that comes in later is already queued on the socket and leads
    // to a recheck against this baseline.
    m_lastFlags = flags();
    watchWiFiNetworkChanges();
    std::weak_ptr<NetworkReachability> weak = weak_from_this();
    m_source = loop->addFileDescriptor(m_netlink, kIORead, [weak](unsigned) {
        auto self = weak.lock();
        if (!self)
            return;
        char buffer[8192];
        // The messages' content is ignored; they only signal that something changed. The loop ends
        // because the socket is non-blocking and recv() gives -1 once it is empty, so a burst of
        // messages can cost a single recheck.
        while (::recv(self->m_netlink, buffer, sizeof buffer, 0) > 0) { }
        self->recheck();
    }, mode);
    std::lock_guard lock(scheduledMutex());
    scheduled().push_back(weak);
    return true;
}

bool NetworkReachability::unscheduleFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!m_loop || loop != m_loop || mode != m_mode)
        return false;
    if (m_source)
        m_source->invalidate();
    m_source.reset();
    ::close(m_netlink);
    m_netlink = -1;
    m_loop.reset();
    std::lock_guard lock(scheduledMutex());
    auto& list = scheduled();
    // Also drops the entries of objects destroyed while scheduled, as the destructor leaves the
    // list alone.
    list.erase(std::remove_if(list.begin(), list.end(), [this](auto& w) {
        auto r = w.lock();
        return !r || r.get() == this;
    }), list.end());
    return true;
}

// Asked by the connectivity seam: look again on our own run loop.
void NetworkReachability::requestRecheck(bool networkChanged)
{
    if (!m_loop)
        return;
    std::weak_ptr<NetworkReachability> weak = weak_from_this();
    m_loop->perform([weak, networkChanged] {
        if (auto self = weak.lock())
            self->recheck(networkChanged);
    }, m_mode);
}

void NetworkReachability::recheck(bool networkChanged)
{
    // The object may have been unscheduled after this call was queued.
    if (!m_loop)
        return;
    auto now = flags();
    if (now == m_lastFlags && !networkChanged)
        return;
    m_lastFlags = now;
    if (m_callback)
        m_callback(*this, now.value_or(0));
}

} // namespace platform
