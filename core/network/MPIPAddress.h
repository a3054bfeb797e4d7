#pragma once
// A network address with a port: IPv4, IPv6, or a host name standing for
// one of its resolved addresses. The one stored field is the socket address
// record (see NSData+MPSocketAddressExtension.h); that record is what is
// archived, compared and copied. The class operations choose the concrete
// kind.
// Not thread-safe while it changes (setPort); an address nobody changes
// may be shared between threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

#include "platform/foundation/Coding.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPIPHostAddress;

class MPIPAddress : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(MPIPAddress, platform::Object)
public:
    MPIPAddress() = default;
    // The base form: the bytes as they are.
    explicit MPIPAddress(platform::Data record) : m_record(std::move(record)) { }

    // IPv4 for dotted-decimal text, IPv6 for IPv6 text, else nothing.
    static std::shared_ptr<MPIPAddress> addressWithString(std::optional<std::string_view> string, unsigned port);
    // IPv4 or IPv6 for the matching record, else nothing.
    static std::shared_ptr<MPIPAddress> addressWithData(const platform::Data& data);
    static std::shared_ptr<MPIPHostAddress> addressWithHostName(std::string_view name,
        const std::vector<std::shared_ptr<MPIPAddress>>& addresses, unsigned port);
    static bool isIPv4IPAddress(std::string_view string);
    // Needs a ":"; no zone suffix is accepted.
    static bool isIPv6IPAddress(std::string_view string);

    const platform::Data& data() const { return m_record; }
    platform::Data& mutableData() { return m_record; }
    std::uint8_t addressFamily() const { return m_record.size() > 1 ? m_record[1] : 0; }
    // The record as this system's socket calls take it; false when the
    // record is no address.
    bool socketAddress(sockaddr_storage& address, socklen_t& length) const;

    virtual bool isIPv4Address() const { return false; }
    virtual bool isIPv6Address() const { return false; }
    virtual unsigned port() const;
    virtual void setPort(unsigned port);
    virtual std::string addressString() const { return {}; }
    virtual void setAddressString(std::string_view) { }
    virtual std::string addressStringWithPort() const { return {}; }
    // The host part of a URL.
    virtual std::string hostString() const { return {}; }
    virtual std::string hostStringWithPort() const { return {}; }
    virtual std::string canonicalIPAddressRepresentation() const { return addressString(); }

    // The same object, or an object of this class (or a subclass) with the
    // same record.
    bool isEqual(const MPIPAddress& other) const;
    virtual std::shared_ptr<MPIPAddress> copy() const;

    // Archived as the record under "data"; an archive without a record
    // decodes as nothing.
    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

    std::string description() const override;

protected:
    platform::Data m_record;
};

class MPIPv4Address : public MPIPAddress {
    PLATFORM_CLASS(MPIPv4Address, MPIPAddress)
public:
    // 0.0.0.0, port 0.
    MPIPv4Address();
    // Nothing unless the text is a dotted-decimal address / the bytes an IPv4 record.
    static std::shared_ptr<MPIPv4Address> initWithString(std::string_view string, unsigned port);
    static std::shared_ptr<MPIPv4Address> initWithData(const platform::Data& data);

    const platform::Data& IPv4SocketAddress() const { return m_record; }
    bool isIPv4Address() const override { return true; }
    std::string addressString() const override;
    void setAddressString(std::string_view string) override;
    std::string addressStringWithPort() const override;
    std::string hostString() const override { return addressString(); }
    std::string hostStringWithPort() const override { return addressStringWithPort(); }
};

class MPIPv6Address : public MPIPAddress {
    PLATFORM_CLASS(MPIPv6Address, MPIPAddress)
public:
    // ::, port 0, scope 0.
    MPIPv6Address();
    // The scope is the index of the Wi-Fi interface
    // (GBNetworkSettings::WiFiInterface; 0 when there is none).
    static std::shared_ptr<MPIPv6Address> initWithString(std::string_view string, unsigned port);
    static std::shared_ptr<MPIPv6Address> initWithData(const platform::Data& data);

    const platform::Data& IPv6SocketAddress() const { return m_record; }
    bool isIPv6Address() const override { return true; }
    std::uint32_t scopeID() const;
    std::string addressString() const override;
    void setAddressString(std::string_view string) override;
    std::string addressStringWithPort() const override;
    // "[address]", a link-local address with a scope as "[fe80::1%25<scope>]"
    // (the zone form for URLs).
    std::string hostString() const override;
    std::string hostStringWithPort() const override;
    std::string addressStringWithScopeID() const;
};

class MPIPHostAddress : public MPIPAddress {
    PLATFORM_CLASS(MPIPHostAddress, MPIPAddress)
public:
    MPIPHostAddress() = default;
    // Chooses the first IPv6 address of the list, else the last address.
    MPIPHostAddress(std::string_view name, const std::vector<std::shared_ptr<MPIPAddress>>& addresses, unsigned port);

    const std::string& internalHostName() const { return m_hostName; }
    const std::shared_ptr<MPIPAddress>& internalIPAddress() const { return m_address; }
    unsigned internalPort() const { return m_port; }

    const platform::Data& IPv4SocketAddress() const { return m_record; }
    const platform::Data& IPv6SocketAddress() const { return m_record; }
    unsigned port() const override { return m_port; }
    void setPort(unsigned port) override;
    std::string addressString() const override { return m_hostName; }
    std::string addressStringWithPort() const override;
    std::string hostString() const override { return m_hostName; }
    std::string hostStringWithPort() const override { return addressStringWithPort(); }
    std::string canonicalIPAddressRepresentation() const override;
    std::shared_ptr<MPIPAddress> copy() const override;
    // Adds "internalHostName" and "internalPort"; the chosen address is
    // rebuilt from the record.
    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

private:
    std::string m_hostName;
    std::shared_ptr<MPIPAddress> m_address;
    unsigned m_port { 0 };
};
