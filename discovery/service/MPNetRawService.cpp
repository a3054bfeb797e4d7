/*
 * Presents a Bonjour service as a raw service. The addresses are worked out once, at construction,
 * while name, type, TXT record and reconfirmation come from the net service. Opening streams tries
 * a numeric address from that copy, then the net service itself, and last the first address in the
 * list. Equality and hash both rest on name and type.
 */
#include "discovery/service/MPNetRawService.h"

#include "discovery/bonjour/NSNetService+GBBonjourPrintingExtension.h"
#include "discovery/ipp/IPPText.h"
#include "platform/net/SocketStreams.h"
#include "platform/net/Stream.h"

PLATFORM_DEFINE_CLASS(MPNetRawService);

std::shared_ptr<MPNetRawService> MPNetRawService::rawServiceWithNetService(std::shared_ptr<platform::NetService> netService)
{
    return std::make_shared<MPNetRawService>(std::move(netService));
}

// The base is initialised before m_netService, so the pointer is read before it is moved from.
MPNetRawService::MPNetRawService(std::shared_ptr<platform::NetService> netService)
    : MPRawService(netService ? IPAddressesForNetService(*netService) : IPAddressList {})
    , m_netService(std::move(netService))
{
}

MPService::IPAddressList MPNetRawService::IPAddressesForNetService(const platform::NetService& netService)
{
    auto addresses = NSNetService_GBBonjourPrintingExtension::IPAddresses(netService);
    if (!netService.hostName().empty()) {
        // A port that is not positive becomes 0; cast directly, -1 would turn into 4294967295.
        const unsigned port = netService.port() > 0 ? static_cast<unsigned>(netService.port()) : 0;
        if (auto host = MPIPAddress::addressWithHostName(netService.hostName(), addresses, port))
            addresses.insert(addresses.begin(), host);
    }
    return addresses;
}

std::optional<std::string> MPNetRawService::name() const
{
    if (!m_netService)
        return std::nullopt;
    return m_netService->name();
}

std::optional<DiscoveryInfo> MPNetRawService::discoveryInfo() const
{
    if (!m_discoveryInfo && m_netService)
        m_discoveryInfo = NSNetService_GBBonjourPrintingExtension::bonjourDiscoveryInfo(*m_netService);
    return m_discoveryInfo;
}

void MPNetRawService::refresh()
{
    if (m_netService)
        NSNetService_GBBonjourPrintingExtension::reconfirm(*m_netService);
}

bool MPNetRawService::getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output)
{
    // The service's own addresses, copied when it was made: the Bonjour
    // service belongs to the browsing thread, while jobs open their streams
    // on the thread that prints. IPv4 first: an IPv6 link-local address
    // needs a scope the record does not carry.
    std::shared_ptr<MPIPAddress> chosen;
    for (const auto& address : m_IPAddresses)
        if (address && !address->isKindOfClass(MPIPHostAddress::staticClass()) && address->isIPv4Address()) {
            chosen = address;
            break;
        }
    for (const auto& address : m_IPAddresses)
        if (!chosen && address && !address->isKindOfClass(MPIPHostAddress::staticClass()) && address->isIPv6Address())
            chosen = address;
    if (!chosen) {
        // Reached only when the list holds no numeric address, for example just a host name or
        // nothing at all.
        if (m_netService && m_netService->getStreams(input, output))
            return true;
        if (m_IPAddresses.empty())
            return false;
        chosen = m_IPAddresses.front();
    }
    auto pair = platform::streamPairToAddress(chosen->data());
    if (input)
        *input = pair.input;
    if (output)
        *output = pair.output;
    // One stream is enough for success, and a caller may pass null for a stream it does not want.
    return pair.input || pair.output;
}

bool MPNetRawService::isEqual(const MPService& other) const
{
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& o = static_cast<const MPNetRawService&>(other);
    // With a net service missing on either side, the two are equal only when both lack one.
    if (!o.m_netService || !m_netService)
        return o.m_netService == m_netService;
    return o.m_netService->type() == m_netService->type() && o.name() == name();
}

std::size_t MPNetRawService::hash() const
{
    // Services without a net service are equal to each other, so they need the same hash.
    if (!m_netService)
        return 0;
    return std::hash<std::string>()(m_netService->name()) ^ std::hash<std::string>()(m_netService->type());
}

std::string MPNetRawService::description() const
{
    std::string text = objectClass().name() + " = {\n    IPAddresses = (";
    for (const auto& address : m_IPAddresses)
        text += joinText({ " ", address->canonicalIPAddressRepresentation() });
    return text + " );\n    name = " + name().value_or("(null)") + ";\n}";
}
