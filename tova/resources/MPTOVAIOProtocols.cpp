/*
 * Fills the protocol objects from XML, from the list of protocols down to single addresses, with
 * each level asking the coder for its children by element name. Values stay text except the IPv6
 * prefix length, which is read as an integer. Each initialiser returns true even when elements are
 * missing, so an incomplete document still yields objects, with gaps the reader has to check for.
 */
#include "tova/resources/MPTOVAIOProtocols.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/resources/MPTOVAIOAdapters.h"

PLATFORM_DEFINE_CLASS(MPTOVAIOIPv4Address);
PLATFORM_DEFINE_CLASS(MPTOVAIOIPv4Addresses);
PLATFORM_DEFINE_CLASS(MPTOVAIOIPv6Address);
PLATFORM_DEFINE_CLASS(MPTOVAIOIPv6Addresses);
PLATFORM_DEFINE_CLASS(MPTOVAIOAddresses);
PLATFORM_DEFINE_CLASS(MPTOVAIOProtocol);
PLATFORM_DEFINE_CLASS(MPTOVAIOProtocols);

bool MPTOVAIOIPv4Address::initWithXMLCoder(MPXMLCoder& coder)
{
    // The same name is used on two levels: the list reads "IPv4Address" entries, and each entry
    // holds its address text in an "IPv4Address" child. The IPv6 classes follow the same pattern.
    m_address = coder.decodeStringForKey("IPv4Address");
    m_subnetMask = coder.decodeStringForKey("SubnetMask");
    m_defaultGateway = coder.decodeStringForKey("DefaultGateway");
    m_configMethod = coder.decodeStringForKey("ConfigMethod");
    return true;
}

bool MPTOVAIOIPv4Addresses::initWithXMLCoder(MPXMLCoder& coder)
{
    // When the coder returns no array the list just stays empty, so a missing list and an empty
    // one look alike afterwards.
    if (auto addresses = coder.decodeArrayOfObjects<MPTOVAIOIPv4Address>("IPv4Address"))
        m_addresses = std::move(*addresses);
    return true;
}

bool MPTOVAIOIPv6Address::initWithXMLCoder(MPXMLCoder& coder)
{
    m_address = coder.decodeStringForKey("IPv6Address");
    m_prefixLength = MPTOVAIOReading::integerForKey(coder, "IPAddressPrefixLength");
    m_configMethod = coder.decodeStringForKey("IPv6ConfigMethod");
    return true;
}

bool MPTOVAIOIPv6Addresses::initWithXMLCoder(MPXMLCoder& coder)
{
    if (auto addresses = coder.decodeArrayOfObjects<MPTOVAIOIPv6Address>("IPv6Address"))
        m_addresses = std::move(*addresses);
    return true;
}

std::optional<std::vector<std::shared_ptr<MPTOVAIOIPv6Address>>> MPTOVAIOIPv6Addresses::notLinkLocalAddresses() const
{
    std::vector<std::shared_ptr<MPTOVAIOIPv6Address>> found;
    // An address without a config method is kept, since an unset optional differs from any string.
    // The comparison is exact, including case.
    for (const auto& address : m_addresses)
        if (address->configMethod() != "LINK_LOCAL")
            found.push_back(address);
    if (found.empty())
        return std::nullopt;
    return found;
}

bool MPTOVAIOAddresses::initWithXMLCoder(MPXMLCoder& coder)
{
    // The two lists are read independently; a protocol may have one without the other.
    m_IPv4Addresses = coder.decodeObject<MPTOVAIOIPv4Addresses>("IPv4Addresses");
    m_IPv6Addresses = coder.decodeObject<MPTOVAIOIPv6Addresses>("IPv6Addresses");
    return true;
}

bool MPTOVAIOProtocol::initWithXMLCoder(MPXMLCoder& coder)
{
    m_IPVersionSupport = coder.decodeStringForKey("IPVersionSupport");
    // Both status values are read whatever IPVersionSupport says.
    m_IPv4Status = coder.decodeStringForKey("IPv4");
    m_IPv6Status = coder.decodeStringForKey("IPv6");
    m_DNSServerIPAddress = coder.decodeStringForKey("DNSServerIPAddress");
    m_secondaryDNSServerIPAddress = coder.decodeStringForKey("SecondaryDNSServerIPAddress");
    m_DHCPServerIPAddress = coder.decodeStringForKey("DHCPServerIPAddress");
    m_WINSServerName = coder.decodeStringForKey("WINSServerName");
    m_secondaryWINSServerName = coder.decodeStringForKey("SecondaryWINSServerName");
    m_addresses = coder.decodeObject<MPTOVAIOAddresses>("Addresses");
    return true;
}

bool MPTOVAIOProtocols::initWithXMLCoder(MPXMLCoder& coder)
{
    if (auto protocols = coder.decodeArrayOfObjects<MPTOVAIOProtocol>("Protocol"))
        m_protocols = std::move(*protocols);
    return true;
}
