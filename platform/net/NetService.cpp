/*
 * Publishes and resolves DNS-SD services through Avahi and reports outcomes to a delegate. A
 * resolve runs one resolver per address family, gathers host, port, TXT record and addresses, and
 * ends in finishResolve once both have answered, a short grace period is over or the timeout
 * fires. Publishing goes through an entry group whose state changes reach groupChanged. The Impl
 * holds the Avahi handles and the flags that refuse overlapping activities, and a generation
 * number lets late callbacks see that their resolve is over. The remaining code converts TXT
 * records and re-checks a pointer record by resolving the service it names.
 */
#include "platform/net/NetService.h"

#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/net/SocketAddress.h"
#include "platform/net/private/AvahiSupport.h"

namespace platform {

using namespace avahi_support;

PLATFORM_DEFINE_ABSTRACT_CLASS(NetService);

namespace {

// Gives null both for an empty record and for one Avahi cannot parse. A list that is returned
// belongs to the caller, who frees it.
AvahiStringList* stringListFromTXT(const Data& record)
{
    AvahiStringList* list = nullptr;
    if (record.empty() || avahi_string_list_parse(record.data(), record.size(), &list) != 0)
        return nullptr;
    return list;
}

Data txtFromStringList(AvahiStringList* list)
{
    if (!list)
        return {};
    // With no buffer the call only reports the size needed; the second call then writes into a
    // buffer of exactly that size.
    size_t size = avahi_string_list_serialize(list, nullptr, 0);
    Data record(size);
    avahi_string_list_serialize(list, record.data(), record.size());
    return record;
}

std::optional<Data> recordFromAvahiAddress(const AvahiAddress* address, AvahiIfIndex interface, std::uint16_t port)
{
    if (!address)
        return std::nullopt;
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, address);
    if (address->proto == AVAHI_PROTO_INET)
        return ipv4AddressRecord(text, port);
    if (address->proto == AVAHI_PROTO_INET6) {
        // Tests for fe80::/10: the first byte is 0xfe and the top two bits of the second are 10,
        // so fe80 and febf pass and fec0 does not. Such an address means something only together
        // with its interface, so the index goes in as the scope; other addresses get scope 0.
        bool linkLocal = address->data.ipv6.address[0] == 0xfe && (address->data.ipv6.address[1] & 0xc0) == 0x80;
        return ipv6AddressRecord(text, port, linkLocal && interface > 0 ? static_cast<std::uint32_t>(interface) : 0);
    }
    return std::nullopt;
}

} // namespace

// ---- services ------------------------------------------------------------

struct NetService::Impl {
    // A plain pointer back: the service owns this object, so the owner outlives it.
    NetService* owner { nullptr };
    AvahiServiceResolver* resolvers[2] { nullptr, nullptr };
    // How many entries of resolvers still wait for an answer; it must change together with them,
    // because reaching zero ends the resolve.
    int resolversRunning { 0 };
    // Never set together with publishing, since resolveWithTimeout and publish both refuse to
    // start while either flag is set.
    bool resolving { false };
    bool foundAddress { false };
    AvahiEntryGroup* group { nullptr };
    // Stays set after the service is established, so a published service counts as busy until
    // stop() or a failure.
    bool publishing { false };
    unsigned generation { 0 }; // tells late callbacks of an earlier resolve apart

    ~Impl() { clear(); }

    void clearResolvers()
    {
        for (auto*& resolver : resolvers) {
            if (resolver)
                avahi_service_resolver_free(resolver);
            resolver = nullptr;
        }
        resolversRunning = 0;
        // The timeout and the grace timer are both scheduled with this pointer as their target,
        // which is what they are cancelled by.
        RunLoop::current()->cancelPerforms(this);
    }
    // Drops all activity without telling the delegate; stop() does the telling. The handles are
    // nulled, so a second call frees nothing twice.
    void clear()
    {
        clearResolvers();
        if (group)
            avahi_entry_group_free(group);
        group = nullptr;
        resolving = false;
        publishing = false;
    }

    // A delegate may let go of its last reference to the service inside a callback; holding this
    // result until the callback returns keeps the service alive. It is null when no shared pointer
    // owns the service.
    std::shared_ptr<Object> keepAlive() { return owner->weak_from_this().lock(); }

    // The single way a started resolve ends by itself. The first caller wins and later ones return
    // at the flag, so the delegate hears one outcome. The state is cleared before the delegate is
    // called, which lets it start another resolve from within the callback.
    void finishResolve(bool success, long code)
    {
        if (!resolving)
            return;
        auto keep = keepAlive();
        clearResolvers();
        resolving = false;
        auto delegate = owner->delegate();
        if (!delegate)
            return;
        if (success)
            delegate->netServiceDidResolveAddress(*owner);
        else
            delegate->didNotResolve(*owner, errorDict(code));
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
        const char*, const char*, const char*, const char* hostName, const AvahiAddress* address, uint16_t port,
        AvahiStringList* txt, AvahiLookupResultFlags, void* context)
    {
        auto* self = static_cast<Impl*>(context);
        if (!self->resolving)
            return;
        // A resolver is used for one answer. It is freed and its slot nulled here, so
        // clearResolvers does not free it again.
        for (auto*& r : self->resolvers) {
            if (r == resolver) {
                avahi_service_resolver_free(r);
                r = nullptr;
                --self->resolversRunning;
            }
        }
        NetService& service = *self->owner;
        if (event == AVAHI_RESOLVER_FOUND) {
            self->foundAddress = true;
            // When both families answer, the later one overwrites host name, port and TXT record,
            // while the addresses of both are collected.
            service.m_hostName = withFinalDot(hostName ? hostName : "");
            service.m_port = port;
            service.m_txt = txtFromStringList(txt);
            if (auto record = recordFromAvahiAddress(address, interface, port))
                if (std::find(service.m_addresses.begin(), service.m_addresses.end(), *record) == service.m_addresses.end())
                    service.m_addresses.push_back(*record);
            // The other family gets a moment to answer, then the service counts as resolved.
            if (self->resolversRunning > 0) {
                // With IPv4 answered and IPv6 pending, the resolve succeeds 0.3 seconds from now
                // unless IPv6 answers first, which ends it at once. The generation is copied so
                // that the timer cannot end a later resolve.
                unsigned generation = self->generation;
                RunLoop::current()->performAfterDelay(0.3, self, [self, generation] {
                    if (generation == self->generation)
                        self->finishResolve(true, 0);
                });
                return;
            }
        }
        // A failure of one family decides nothing while the other is pending. If IPv4 was found
        // and IPv6 then fails, the count is 0 and foundAddress is true, so the resolve still
        // succeeds.
        if (self->resolversRunning == 0)
            self->finishResolve(self->foundAddress, kNetServicesNotFoundError);
    }

    // Receives the real outcome of a publish, which comes after commit has returned. States other
    // than established, collision and failure are passed over.
    static void groupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* context)
    {
        auto* self = static_cast<Impl*>(context);
        if (!self->publishing)
            return;
        auto keep = self->keepAlive();
        auto delegate = self->owner->delegate();
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
            if (delegate)
                delegate->netServiceDidPublish(*self->owner);
        } else if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) {
            // Cleared before the delegate is told, so it may change something and publish again
            // from the callback.
            self->publishing = false;
            if (delegate)
                delegate->didNotPublish(*self->owner, errorDict(state == AVAHI_ENTRY_GROUP_COLLISION ? kNetServicesCollisionError : kNetServicesUnknownError));
        }
    }
};

// An empty domain means "local.". Domain and type are kept with a final dot, and the dot is taken
// off again wherever they are handed to Avahi.
NetService::NetService(std::string domain, std::string type, std::string name)
    : m_domain(withFinalDot(domain.empty() ? std::string("local.") : std::move(domain)))
    , m_type(withFinalDot(std::move(type)))
    , m_name(std::move(name))
    , m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
}

NetService::NetService(std::string domain, std::string type, std::string name, int port)
    : NetService(std::move(domain), std::move(type), std::move(name))
{
    m_port = port;
}

NetService::~NetService() = default;

std::shared_ptr<NetService> NetService::create(std::string domain, std::string type, std::string name, int port)
{
    // A negative port picks the constructor that leaves m_port at its default, for a service whose
    // port is to come from a resolve.
    return port >= 0 ? std::make_shared<NetService>(std::move(domain), std::move(type), std::move(name), port)
                     : std::make_shared<NetService>(std::move(domain), std::move(type), std::move(name));
}

// Rejects a record whose lengths do not add up, such as a length byte of 5 followed by two bytes,
// and keeps the old one. An empty record is accepted.
bool NetService::setTXTRecordData(const Data& record)
{
    m_threadAffinity.check();
    if (!record.empty() && dictionaryFromTXTRecordData(record).isNull())
        return false;
    m_txt = record;
    // An active publication is updated in place; otherwise the stored record simply waits for the
    // next publish(). Name, type and domain must be the ones given when the service was added,
    // because Avahi finds the entry by them.
    if (m_impl->group && m_impl->publishing) {
        AvahiStringList* list = stringListFromTXT(record);
        int result = avahi_entry_group_update_service_txt_strlst(m_impl->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            static_cast<AvahiPublishFlags>(0), m_name.c_str(), withoutFinalDot(m_type).c_str(), withoutFinalDot(m_domain).c_str(), list);
        avahi_string_list_free(list);
        return result == 0;
    }
    return true;
}

// Starts a resolve that reports to the delegate later; refusals are reported before this returns.
// Zero or negative seconds set no timeout.
void NetService::resolveWithTimeout(double seconds)
{
    m_threadAffinity.check();
    auto delegate = this->delegate();
    if (m_impl->resolving || m_impl->publishing) {
        if (delegate)
            delegate->didNotResolve(*this, errorDict(kNetServicesActivityInProgress));
        return;
    }
    if (m_name.empty() || m_type.empty()) {
        if (delegate)
            delegate->didNotResolve(*this, errorDict(kNetServicesBadArgumentError));
        return;
    }
    // The flag is set before the delegate hears of the start, so a nested resolve from that
    // callback is refused and a stop() there is noticed below.
    m_impl->resolving = true;
    m_impl->foundAddress = false;
    ++m_impl->generation;
    m_addresses.clear();
    if (delegate)
        delegate->netServiceWillResolve(*this);
    Impl* impl = m_impl.get();
    unsigned generation = impl->generation;
    if (seconds > 0) {
        // Running out of time is a success if an address is already there: with a timeout of 0.2
        // seconds and a first answer at 0.1, the resolve ends well at 0.2, before the grace period
        // is over.
        RunLoop::current()->performAfterDelay(seconds, impl, [impl, generation] {
            if (generation == impl->generation)
                impl->finishResolve(impl->foundAddress, kNetServicesTimeoutError);
        });
    }
    AvahiConnection::forCurrentThread().whenRunning([impl, generation, this](bool ok) {
        // The connection may come up much later, so a stop or a newer resolve in the meantime must
        // make this do nothing.
        if (!impl->resolving || generation != impl->generation)
            return;
        if (!ok) {
            impl->finishResolve(false, kNetServicesNotFoundError);
            return;
        }
        AvahiClient* client = AvahiConnection::forCurrentThread().client();
        std::string type = withoutFinalDot(m_type);
        std::string domain = withoutFinalDot(m_domain);
        AvahiProtocol families[2] = { AVAHI_PROTO_INET, AVAHI_PROTO_INET6 };
        for (int i = 0; i < 2; ++i) {
            // Each family over its own transport: the daemon publishes A
            // records over IPv4 and AAAA records over IPv6 by default.
            impl->resolvers[i] = avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, families[i], m_name.c_str(),
                type.c_str(), domain.c_str(), families[i], static_cast<AvahiLookupFlags>(0), &Impl::resolved, impl);
            if (impl->resolvers[i])
                ++impl->resolversRunning;
        }
        // With no resolver created no callback will come, so the failure has to be reported here.
        if (impl->resolversRunning == 0)
            impl->finishResolve(false, kNetServicesBadArgumentError);
    });
}

void NetService::publish()
{
    m_threadAffinity.check();
    auto delegate = this->delegate();
    // Port 0 is allowed. When the port is out of range and something is also running, the bad port
    // is the error reported.
    if (m_impl->resolving || m_impl->publishing || m_port < 0 || m_port > 65535) {
        if (delegate)
            delegate->didNotPublish(*this, errorDict(m_port < 0 || m_port > 65535 ? kNetServicesBadArgumentError : kNetServicesActivityInProgress));
        return;
    }
    m_impl->publishing = true;
    if (delegate)
        delegate->netServiceWillPublish(*this);
    Impl* impl = m_impl.get();
    AvahiConnection::forCurrentThread().whenRunning([impl, this](bool ok) {
        // stop() may have been called before the connection was up.
        if (!impl->publishing)
            return;
        AvahiClient* client = AvahiConnection::forCurrentThread().client();
        // A group left from an earlier publish is used again; only clear() frees it.
        if (ok && !impl->group)
            impl->group = avahi_entry_group_new(client, &Impl::groupChanged, impl);
        AvahiStringList* txt = stringListFromTXT(m_txt);
        // Stands for failure when there is no connection or no group, so those cases fall into the
        // unknown error below.
        int result = -1;
        if (ok && impl->group) {
            result = avahi_entry_group_add_service_strlst(impl->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                static_cast<AvahiPublishFlags>(0), m_name.c_str(), withoutFinalDot(m_type).c_str(),
                withoutFinalDot(m_domain).c_str(), nullptr, static_cast<uint16_t>(m_port), txt);
            // A zero result means only that registration has begun; success or a name collision on
            // the network arrives through groupChanged.
            if (result == 0)
                result = avahi_entry_group_commit(impl->group);
        }
        avahi_string_list_free(txt);
        if (result != 0) {
            // Failures found at once are reported here, with the flag already cleared so that the
            // delegate can try again.
            impl->publishing = false;
            auto keep = impl->keepAlive();
            if (auto d = this->delegate())
                d->didNotPublish(*this, errorDict(result == AVAHI_ERR_COLLISION ? kNetServicesCollisionError : kNetServicesUnknownError));
        }
    });
}

// The generation moves on first, so timers and connection callbacks of the stopped resolve no
// longer match. The delegate hears of a stop only if something was active, which includes a
// published service but not a resolve that has already finished.
void NetService::stop()
{
    m_threadAffinity.check();
    bool wasActive = m_impl->resolving || m_impl->publishing;
    ++m_impl->generation;
    m_impl->clear();
    if (!wasActive)
        return;
    if (auto delegate = this->delegate())
        delegate->netServiceDidStop(*this);
}

// Prefers the first resolved address and falls back to the host name, which needs a port above 0.
// With neither it returns false and leaves the outputs alone; either output may be null.
bool NetService::getStreams(std::shared_ptr<InputStream>* input, std::shared_ptr<OutputStream>* output)
{
    m_threadAffinity.check();
    SocketStreamPair pair;
    if (!m_addresses.empty())
        pair = streamPairToAddress(m_addresses.front());
    else if (!m_hostName.empty() && m_port > 0)
        pair = streamPairToHost(withoutFinalDot(m_hostName), static_cast<std::uint16_t>(m_port));
    else
        return false;
    if (input)
        *input = pair.input;
    if (output)
        *output = pair.output;
    return true;
}

// Splits the record into entries of one length byte and that many bytes: 3 'a' '=' '1' gives key
// "a" with value "1". One length that runs past the end voids the whole record, and the null
// result tells that apart from an empty dictionary.
Value NetService::dictionaryFromTXTRecordData(const Data& record)
{
    Value dictionary = Value::dictionary();
    std::size_t offset = 0;
    while (offset < record.size()) {
        std::size_t length = record[offset++];
        if (length > record.size() - offset)
            return Value(); // a length runs past the end: no record
        std::string entry(record.begin() + static_cast<long>(offset), record.begin() + static_cast<long>(offset + length));
        offset += length;
        if (entry.empty())
            continue;
        auto equals = entry.find('=');
        std::string key = entry.substr(0, equals);
        // The first entry for a key wins, and entries with nothing before the equals sign are
        // skipped.
        if (key.empty() || dictionary.contains(key))
            continue;
        // A key without an equals sign gets empty data, the same as a key followed by a bare one.
        Data value;
        if (equals != std::string::npos)
            value = dataFromString(std::string_view(entry).substr(equals + 1));
        dictionary.set(key, Value(std::move(value)));
    }
    return dictionary;
}

// Data goes in byte for byte, other values as their text, and a null value as the key alone, which
// reads back as empty data. A value that is not a dictionary gives an empty record.
Data NetService::dataFromTXTRecordDictionary(const Value& dictionary)
{
    Data record;
    const Dictionary* entries = dictionary.asDictionary();
    if (!entries)
        return record;
    for (const auto& [key, value] : *entries) {
        std::string entry = key;
        if (const Data* bytes = value.asData()) {
            entry.push_back('=');
            entry.append(bytes->begin(), bytes->end());
        } else if (!value.isNull()) {
            entry.push_back('=');
            entry.append(value.stringValue());
        }
        // The length has to fit one byte: with key "a" a value of 253 bytes makes 255 and is kept,
        // while 254 bytes drop the entry without an error.
        if (key.empty() || entry.size() > 255)
            continue;
        record.push_back(static_cast<std::uint8_t>(entry.size()));
        record.insert(record.end(), entry.begin(), entry.end());
    }
    return record;
}

std::string NetService::description() const
{
    std::ostringstream out;
    // The final dots kept in type and domain do the joining, as in "Printer._ipp._tcp.local.".
    out << "<NetService " << m_name << "." << m_type << m_domain << " port " << m_port << ">";
    return out.str();
}

// ---- re-confirmation -----------------------------------------------------

namespace {

// Decodes a name in DNS wire form; nothing when a length is out of bounds.
std::optional<std::vector<std::string>> wireNameLabels(const Data& data)
{
    // The bytes 3 'f' 'o' 'o' 0 give the single label "foo". Anything after the zero is ignored,
    // and a lone zero gives an empty list.
    std::vector<std::string> labels;
    std::size_t offset = 0;
    while (offset < data.size()) {
        std::size_t length = data[offset++];
        if (length == 0)
            return labels;
        // 63 is the longest label DNS allows; this also turns away compression pointers, whose
        // first byte is 0xc0 or more.
        if (length > 63 || length > data.size() - offset)
            return std::nullopt;
        labels.emplace_back(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + length));
        offset += length;
    }
    return std::nullopt; // no terminating zero
}

// Delegate of one throwaway resolve. It owns the service and, through self, also itself, so it
// stays alive after reconfirmRecord returns until one of the two outcomes ends it.
class ReconfirmCheck : public NetServiceDelegate, public std::enable_shared_from_this<ReconfirmCheck> {
public:
    std::shared_ptr<NetService> service;
    std::shared_ptr<ReconfirmCheck> self;

    void netServiceDidResolveAddress(NetService&) override { done(); }
    void didNotResolve(NetService& s, const Value&) override
    {
        // Only a failed resolve removes the service from the browsers; a successful one shows that
        // it still exists.
        dropStaleServiceFromBrowsers(s.type(), s.name());
        done();
    }

private:
    void done()
    {
        // Moving self out breaks the cycle. The posted empty task holds a reference, so the check
        // and its service are not destroyed while the service is still inside the delegate call
        // that led here.
        auto keep = std::move(self); // the check ends here
        RunLoop::current()->perform([keep] { });
    }
};

} // namespace

bool NetService::reconfirmRecord(std::uint32_t, const std::string& fullName, std::uint16_t rrtype, std::uint16_t rrclass, const Data& rdata)
{
    // Only pointer records (type 12) of the Internet class (1) are handled, since their data names
    // the service to look for.
    if (rrtype != 12 || rrclass != 1 || fullName.empty())
        return false;
    auto labels = wireNameLabels(rdata);
    // At least four labels are needed: "Printer", "_ipp", "_tcp", "local" become the name
    // "Printer", the type "_ipp._tcp." and the domain "local.". Further labels extend the domain.
    if (!labels || labels->size() < 4)
        return false;
    std::string name = (*labels)[0];
    std::string type = (*labels)[1] + "." + (*labels)[2] + ".";
    std::string domain;
    for (std::size_t i = 3; i < labels->size(); ++i)
        domain += (*labels)[i] + ".";
    auto check = std::make_shared<ReconfirmCheck>();
    // Must be set before the resolve starts, because a failure may be reported before
    // resolveWithTimeout returns, and done() ends the check by emptying it.
    check->self = check;
    check->service = NetService::create(domain, type, name);
    check->service->setDelegate(check);
    check->service->resolveWithTimeout(5.0);
    // True means that a check was started; its outcome shows only in the browsers.
    return true;
}

} // namespace platform
