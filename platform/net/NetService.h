#pragma once
// DNS-SD services (Bonjour): a service to resolve or to publish, and the
// browser that finds services of a type (NetServiceBrowser.h). Built on the
// Avahi daemon through its client library: each thread that uses them gets
// one connection to the daemon, served by that thread's run loop (default
// mode); every delegate call arrives on that thread. A service lives on the
// thread that made it, which resolves or publishes it; Debug builds check
// the entry points.
//
// Types and domains are written as the platform writes them, ending in a
// dot ("_pdl-datastream._tcp.", "local."). Addresses are socket address
// records (SocketAddress.h); an IPv6 link-local address carries the index
// of the interface it was found on as its scope.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"
#include "platform/net/SocketStreams.h"

namespace platform {

class NetService;

// Keys and codes of the error dictionaries handed to delegates.
inline constexpr const char* kNetServicesErrorCode = "NSNetServicesErrorCode";
inline constexpr const char* kNetServicesErrorDomain = "NSNetServicesErrorDomain";
enum NetServicesError : long {
    kNetServicesUnknownError = -72000,
    kNetServicesCollisionError = -72001,
    kNetServicesNotFoundError = -72002,
    kNetServicesActivityInProgress = -72003,
    kNetServicesBadArgumentError = -72004,
    kNetServicesCancelledError = -72005,
    kNetServicesInvalidError = -72006,
    kNetServicesTimeoutError = -72007,
};

// Every operation optional.
class NetServiceDelegate {
public:
    virtual ~NetServiceDelegate() = default;
    virtual void netServiceWillPublish(NetService& service) { }
    virtual void netServiceDidPublish(NetService& service) { }
    virtual void didNotPublish(NetService& service, const Value& errorDict) { }
    virtual void netServiceWillResolve(NetService& service) { }
    virtual void netServiceDidResolveAddress(NetService& service) { }
    virtual void didNotResolve(NetService& service, const Value& errorDict) { }
    virtual void netServiceDidStop(NetService& service) { }
};

class NetService : public Object {
    PLATFORM_CLASS(NetService, Object)
public:
    // A service to resolve.
    NetService(std::string domain, std::string type, std::string name);
    // A service to publish on `port`.
    NetService(std::string domain, std::string type, std::string name, int port);
    ~NetService() override;

    static std::shared_ptr<NetService> create(std::string domain, std::string type, std::string name, int port = -1);

    const std::string& name() const { return m_name; }
    const std::string& type() const { return m_type; }
    const std::string& domain() const { return m_domain; }
    // Known after resolving: the host name ("printer.local."), the port (-1
    // before), the addresses, the TXT record in wire form.
    const std::string& hostName() const { return m_hostName; }
    int port() const { return m_port; }
    const std::vector<Data>& addresses() const { return m_addresses; }
    const Data& TXTRecordData() const { return m_txt; }
    // Sets the record to publish (updates a published service).
    bool setTXTRecordData(const Data& record);

    void setDelegate(std::weak_ptr<NetServiceDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<NetServiceDelegate> delegate() const { return m_delegate.lock(); }
    // Kept for the platform's interface; a service is always served by the
    // run loop of the thread that resolves or publishes it.
    void scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode) { }
    void removeFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode) { }

    // Looks up host, port, addresses and TXT record; the delegate hears
    // netServiceDidResolveAddress once, or didNotResolve (time-out: code
    // kNetServicesTimeoutError).
    void resolveWithTimeout(double seconds);
    // Announces the service; didPublish or didNotPublish (a name collision
    // is kNetServicesCollisionError).
    void publish();
    // Ends resolving or publishing; the delegate hears netServiceDidStop.
    void stop();

    // Streams to the service's first address (resolved) or host name.
    bool getStreams(std::shared_ptr<InputStream>* input, std::shared_ptr<OutputStream>* output);

    // TXT record wire form (RFC 6763 section 6) to a dictionary of key to
    // value bytes, and back. A record whose lengths run past its end gives a
    // null value; keys repeat only their first occurrence.
    static Value dictionaryFromTXTRecordData(const Data& record);
    static Data dataFromTXTRecordDictionary(const Value& dictionary);

    // Asks for the record of a service instance to be checked again so that
    // a stale one goes away. The daemon offers no such request, so the
    // closest behaviour is taken: for a PTR record (type 12, class 1) naming
    // an instance, the instance is resolved again and, when that fails
    // within five seconds, every browser of this process that reported it
    // reports its removal. Answers whether the request was taken.
    static bool reconfirmRecord(std::uint32_t interfaceIndex, const std::string& fullName,
        std::uint16_t rrtype, std::uint16_t rrclass, const Data& rdata);

    std::string description() const override;

    struct Impl; // internal

private:
    friend struct NetServiceAccess;
    std::string m_domain;
    std::string m_type;
    std::string m_name;
    std::string m_hostName;
    int m_port { -1 };
    std::vector<Data> m_addresses;
    Data m_txt;
    std::weak_ptr<NetServiceDelegate> m_delegate;
    std::unique_ptr<Impl> m_impl;
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
