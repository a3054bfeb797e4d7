/*
 * Holds a decoded Protocols document as a tree: a list of protocols, each with one addresses
 * object that splits into an IPv4 and an IPv6 list. Each class fills itself in initWithXMLCoder
 * and offers getters but no setters, and none of them overrides the encoder, so data flows from
 * XML into the objects only. The getters return references into the object, which therefore has to
 * outlive them.
 */
#pragma once
// One adapter's IP protocols (its Protocols resource): per IP version its
// status, name servers and addresses.
// Values: decoded on the data-model thread, then handed whole to the
// thread that asked; not changed afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

// One IPv4 entry. The four fields are independent and kept as the text the document holds, with no
// parsing, so a reader that needs numbers has to convert them and handle unset ones.
class MPTOVAIOIPv4Address : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOIPv4Address, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& address() const { return m_address; }
    const std::optional<std::string>& subnetMask() const { return m_subnetMask; }
    const std::optional<std::string>& defaultGateway() const { return m_defaultGateway; }
    const std::optional<std::string>& configMethod() const { return m_configMethod; }

private:
    std::optional<std::string> m_address;
    std::optional<std::string> m_subnetMask;
    std::optional<std::string> m_defaultGateway;
    std::optional<std::string> m_configMethod;
};

// Wraps the IPv4 list because the document nests the entries inside an element of their own.
class MPTOVAIOIPv4Addresses : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOIPv4Addresses, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::vector<std::shared_ptr<MPTOVAIOIPv4Address>>& addresses() const { return m_addresses; }

private:
    // Empty until decoded, and still empty when the document has no entries.
    std::vector<std::shared_ptr<MPTOVAIOIPv4Address>> m_addresses;
};

// One IPv6 entry. Unlike the IPv4 one it has a numeric prefix length in place of a mask, and no
// gateway.
class MPTOVAIOIPv6Address : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOIPv6Address, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& address() const { return m_address; }
    // Being optional, an absent length can be told apart from a length of 0.
    const std::optional<std::int64_t>& prefixLength() const { return m_prefixLength; }
    // "LINK_LOCAL" marks a link-local address.
    const std::optional<std::string>& configMethod() const { return m_configMethod; }

private:
    std::optional<std::string> m_address;
    std::optional<std::int64_t> m_prefixLength;
    std::optional<std::string> m_configMethod;
};

// The IPv6 list, with a filter on top. The filter builds a new vector that shares the address
// objects, so its result stays usable after this list is gone.
class MPTOVAIOIPv6Addresses : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOIPv6Addresses, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The full list, link-local addresses included.
    const std::vector<std::shared_ptr<MPTOVAIOIPv6Address>>& addresses() const { return m_addresses; }
    // The addresses that are not link-local, in document order; nothing
    // (not an empty list) when there is none.
    std::optional<std::vector<std::shared_ptr<MPTOVAIOIPv6Address>>> notLinkLocalAddresses() const;

private:
    std::vector<std::shared_ptr<MPTOVAIOIPv6Address>> m_addresses;
};

// Groups the addresses of one protocol by IP version.
class MPTOVAIOAddresses : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOAddresses, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // Either pointer can be null, for instance before decoding, so test it before asking for the
    // list behind it.
    const std::shared_ptr<MPTOVAIOIPv4Addresses>& IPv4Addresses() const { return m_IPv4Addresses; }
    const std::shared_ptr<MPTOVAIOIPv6Addresses>& IPv6Addresses() const { return m_IPv6Addresses; }

private:
    std::shared_ptr<MPTOVAIOIPv4Addresses> m_IPv4Addresses;
    std::shared_ptr<MPTOVAIOIPv6Addresses> m_IPv6Addresses;
};

// One protocol entry. The class has room for both IP versions at once, so which fields are set
// depends on the document and not on the type.
class MPTOVAIOProtocol : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAIOProtocol, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // "ipv4" or "ipv6".
    const std::optional<std::string>& IPVersionSupport() const { return m_IPVersionSupport; }
    const std::optional<std::string>& IPv4Status() const { return m_IPv4Status; }
    const std::optional<std::string>& IPv6Status() const { return m_IPv6Status; }
    // Primary and secondary servers are separate fields, not a list, and either may be unset
    // without the other.
    const std::optional<std::string>& DNSServerIPAddress() const { return m_DNSServerIPAddress; }
    const std::optional<std::string>& secondaryDNSServerIPAddress() const { return m_secondaryDNSServerIPAddress; }
    const std::optional<std::string>& DHCPServerIPAddress() const { return m_DHCPServerIPAddress; }
    const std::optional<std::string>& WINSServerName() const { return m_WINSServerName; }
    const std::optional<std::string>& secondaryWINSServerName() const { return m_secondaryWINSServerName; }
    // Can be null; reaching a single address means checking this pointer, then the one for the IP
    // version, then whether that list is empty.
    const std::shared_ptr<MPTOVAIOAddresses>& addresses() const { return m_addresses; }

private:
    std::optional<std::string> m_IPVersionSupport;
    std::optional<std::string> m_IPv4Status;
    std::optional<std::string> m_IPv6Status;
    std::optional<std::string> m_DNSServerIPAddress;
    std::optional<std::string> m_secondaryDNSServerIPAddress;
    std::optional<std::string> m_DHCPServerIPAddress;
    std::optional<std::string> m_WINSServerName;
    std::optional<std::string> m_secondaryWINSServerName;
    std::shared_ptr<MPTOVAIOAddresses> m_addresses;
};

// The root of the document, and the one class here that is also an MPTOVATree, which is where it
// states its resource type and name.
class MPTOVAIOProtocols : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAIOProtocols, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    // The same string that MPTOVAIOManamegentManifest reports for itself, tying this resource to
    // that manifest.
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaIoMgmt"; }
    // The same type that protocolsURLForAdapterURL searches for in an adapter's nested map, so the
    // two strings have to change together.
    std::optional<std::string> resourceType() const override { return "Protocols"; }
    std::optional<std::string> name() const override { return "Protocols"; }

    // An empty list can mean that the document had no "Protocol" entries or that nothing has been
    // decoded yet.
    const std::vector<std::shared_ptr<MPTOVAIOProtocol>>& protocols() const { return m_protocols; }

private:
    std::vector<std::shared_ptr<MPTOVAIOProtocol>> m_protocols;
};
