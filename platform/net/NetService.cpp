#include "platform/net/NetService.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-glib/glib-watch.h>
#include <glib.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/net/NetServiceBrowser.h"
#include "platform/net/SocketAddress.h"

namespace platform {

PLATFORM_DEFINE_ABSTRACT_CLASS(NetService);
PLATFORM_DEFINE_CLASS(NetServiceBrowser);

namespace {

Value errorDict(long code)
{
    return Value::dictionary({ { kNetServicesErrorCode, Value(code) }, { kNetServicesErrorDomain, Value(10L) } });
}

// "_ipp._tcp." -> "_ipp._tcp"; "" stays empty.
std::string withoutFinalDot(std::string name)
{
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

std::string withFinalDot(std::string name)
{
    if (!name.empty() && name.back() != '.')
        name.push_back('.');
    return name;
}

// One connection to the daemon per thread, served by the thread's run loop.
class AvahiConnection {
public:
    static AvahiConnection& forCurrentThread()
    {
        thread_local std::unique_ptr<AvahiConnection> connection;
        if (!connection)
            connection.reset(new AvahiConnection());
        return *connection;
    }

    ~AvahiConnection()
    {
        if (m_client)
            avahi_client_free(m_client);
        if (m_poll)
            avahi_glib_poll_free(m_poll);
        if (m_context)
            g_main_context_unref(m_context);
    }

    AvahiClient* client() const { return m_client; }
    bool isRunning() const { return m_state == AVAHI_CLIENT_S_RUNNING; }

    // Runs `action(true)` once the daemon is reachable (at once when it is),
    // `action(false)` when the connection cannot be made.
    void whenRunning(std::function<void(bool)> action)
    {
        if (isRunning()) {
            action(true);
            return;
        }
        if (!m_client) {
            action(false);
            return;
        }
        m_waiting.push_back(std::move(action));
    }

private:
    AvahiConnection()
    {
        RunLoop::current(); // makes the thread's run loop and its event context
        m_context = g_main_context_ref_thread_default();
        m_poll = avahi_glib_poll_new(m_context, G_PRIORITY_DEFAULT);
        int error = 0;
        m_client = avahi_client_new(avahi_glib_poll_get(m_poll), AVAHI_CLIENT_NO_FAIL, &AvahiConnection::stateChanged, this, &error);
    }

    static void stateChanged(AvahiClient* client, AvahiClientState state, void* context)
    {
        auto* self = static_cast<AvahiConnection*>(context);
        self->m_client = client;
        self->m_state = state;
        if (state == AVAHI_CLIENT_S_RUNNING || state == AVAHI_CLIENT_FAILURE) {
            auto waiting = std::move(self->m_waiting);
            self->m_waiting.clear();
            for (auto& action : waiting)
                action(state == AVAHI_CLIENT_S_RUNNING);
        }
    }

    GMainContext* m_context { nullptr };
    AvahiGLibPoll* m_poll { nullptr };
    AvahiClient* m_client { nullptr };
    AvahiClientState m_state { AVAHI_CLIENT_CONNECTING };
    std::vector<std::function<void(bool)>> m_waiting;
};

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
        bool linkLocal = address->data.ipv6.address[0] == 0xfe && (address->data.ipv6.address[1] & 0xc0) == 0x80;
        return ipv6AddressRecord(text, port, linkLocal && interface > 0 ? static_cast<std::uint32_t>(interface) : 0);
    }
    return std::nullopt;
}

} // namespace

// ---- services ------------------------------------------------------------

struct NetService::Impl {
    NetService* owner { nullptr };
    AvahiServiceResolver* resolvers[2] { nullptr, nullptr };
    int resolversRunning { 0 };
    bool resolving { false };
    bool foundAddress { false };
    AvahiEntryGroup* group { nullptr };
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
        RunLoop::current()->cancelPerforms(this);
    }
    void clear()
    {
        clearResolvers();
        if (group)
            avahi_entry_group_free(group);
        group = nullptr;
        resolving = false;
        publishing = false;
    }

    std::shared_ptr<Object> keepAlive() { return owner->weak_from_this().lock(); }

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
            service.m_hostName = withFinalDot(hostName ? hostName : "");
            service.m_port = port;
            service.m_txt = txtFromStringList(txt);
            if (auto record = recordFromAvahiAddress(address, interface, port))
                if (std::find(service.m_addresses.begin(), service.m_addresses.end(), *record) == service.m_addresses.end())
                    service.m_addresses.push_back(*record);
            // The other family gets a moment to answer, then the service counts as resolved.
            if (self->resolversRunning > 0) {
                unsigned generation = self->generation;
                RunLoop::current()->performAfterDelay(0.3, self, [self, generation] {
                    if (generation == self->generation)
                        self->finishResolve(true, 0);
                });
                return;
            }
        }
        if (self->resolversRunning == 0)
            self->finishResolve(self->foundAddress, kNetServicesNotFoundError);
    }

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
            self->publishing = false;
            if (delegate)
                delegate->didNotPublish(*self->owner, errorDict(state == AVAHI_ENTRY_GROUP_COLLISION ? kNetServicesCollisionError : kNetServicesUnknownError));
        }
    }
};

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
    return port >= 0 ? std::make_shared<NetService>(std::move(domain), std::move(type), std::move(name), port)
                     : std::make_shared<NetService>(std::move(domain), std::move(type), std::move(name));
}

bool NetService::setTXTRecordData(const Data& record)
{
    m_threadAffinity.check();
    if (!record.empty() && dictionaryFromTXTRecordData(record).isNull())
        return false;
    m_txt = record;
    if (m_impl->group && m_impl->publishing) {
        AvahiStringList* list = stringListFromTXT(record);
        int result = avahi_entry_group_update_service_txt_strlst(m_impl->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            static_cast<AvahiPublishFlags>(0), m_name.c_str(), withoutFinalDot(m_type).c_str(), withoutFinalDot(m_domain).c_str(), list);
        avahi_string_list_free(list);
        return result == 0;
    }
    return true;
}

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
    m_impl->resolving = true;
    m_impl->foundAddress = false;
    ++m_impl->generation;
    m_addresses.clear();
    if (delegate)
        delegate->netServiceWillResolve(*this);
    Impl* impl = m_impl.get();
    unsigned generation = impl->generation;
    if (seconds > 0) {
        RunLoop::current()->performAfterDelay(seconds, impl, [impl, generation] {
            if (generation == impl->generation)
                impl->finishResolve(impl->foundAddress, kNetServicesTimeoutError);
        });
    }
    AvahiConnection::forCurrentThread().whenRunning([impl, generation, this](bool ok) {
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
        if (impl->resolversRunning == 0)
            impl->finishResolve(false, kNetServicesBadArgumentError);
    });
}

void NetService::publish()
{
    m_threadAffinity.check();
    auto delegate = this->delegate();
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
        if (!impl->publishing)
            return;
        AvahiClient* client = AvahiConnection::forCurrentThread().client();
        if (ok && !impl->group)
            impl->group = avahi_entry_group_new(client, &Impl::groupChanged, impl);
        AvahiStringList* txt = stringListFromTXT(m_txt);
        int result = -1;
        if (ok && impl->group) {
            result = avahi_entry_group_add_service_strlst(impl->group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                static_cast<AvahiPublishFlags>(0), m_name.c_str(), withoutFinalDot(m_type).c_str(),
                withoutFinalDot(m_domain).c_str(), nullptr, static_cast<uint16_t>(m_port), txt);
            if (result == 0)
                result = avahi_entry_group_commit(impl->group);
        }
        avahi_string_list_free(txt);
        if (result != 0) {
            impl->publishing = false;
            auto keep = impl->keepAlive();
            if (auto d = this->delegate())
                d->didNotPublish(*this, errorDict(result == AVAHI_ERR_COLLISION ? kNetServicesCollisionError : kNetServicesUnknownError));
        }
    });
}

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
        if (key.empty() || dictionary.contains(key))
            continue;
        Data value;
        if (equals != std::string::npos)
            value = dataFromString(std::string_view(entry).substr(equals + 1));
        dictionary.set(key, Value(std::move(value)));
    }
    return dictionary;
}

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
    out << "<NetService " << m_name << "." << m_type << m_domain << " port " << m_port << ">";
    return out.str();
}

// ---- browsers ------------------------------------------------------------

struct NetServiceBrowser::Impl : std::enable_shared_from_this<NetServiceBrowser::Impl> {
    NetServiceBrowser* owner { nullptr };
    std::shared_ptr<RunLoop> loop;
    AvahiServiceBrowser* browser { nullptr };
    bool searching { false };
    unsigned generation { 0 };
    std::string type;   // with final dot
    std::string domain; // with final dot
    std::map<std::string, std::set<std::pair<int, int>>> seen; // name -> (interface, protocol)
    struct Pending {
        bool found;
        std::string name;
    };
    std::vector<Pending> pending;
    bool flushQueued { false };

    ~Impl() { clearBrowser(); }

    void clearBrowser()
    {
        if (browser)
            avahi_service_browser_free(browser);
        browser = nullptr;
    }

    void queue(bool found, const std::string& name)
    {
        pending.push_back({ found, name });
        if (flushQueued)
            return;
        flushQueued = true;
        std::weak_ptr<Impl> weak = weak_from_this();
        loop->perform([weak] {
            if (auto self = weak.lock())
                self->flush();
        });
    }

    void flush()
    {
        flushQueued = false;
        auto events = std::move(pending);
        pending.clear();
        if (!searching || events.empty())
            return;
        auto keep = owner->weak_from_this().lock();
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto delegate = owner->delegate();
            if (!delegate || !searching)
                return;
            auto service = NetService::create(domain, type, events[i].name);
            bool moreComing = i + 1 < events.size();
            if (events[i].found)
                delegate->didFindService(*owner, service, moreComing);
            else
                delegate->didRemoveService(*owner, service, moreComing);
        }
    }

    static void changed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
        const char* name, const char*, const char*, AvahiLookupResultFlags, void* context)
    {
        auto* self = static_cast<Impl*>(context);
        if (!self->searching)
            return;
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            auto& where = self->seen[name];
            bool first = where.empty();
            where.insert({ interface, protocol });
            if (first)
                self->queue(true, name);
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            auto it = self->seen.find(name);
            if (it == self->seen.end())
                break;
            it->second.erase({ interface, protocol });
            if (it->second.empty()) {
                self->seen.erase(it);
                self->queue(false, name);
            }
            break;
        }
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            self->flush();
            break;
        case AVAHI_BROWSER_FAILURE:
            self->fail(kNetServicesUnknownError);
            break;
        }
    }

    void fail(long code)
    {
        searching = false;
        clearBrowser();
        auto keep = owner->weak_from_this().lock();
        if (auto delegate = owner->delegate())
            delegate->didNotSearch(*owner, errorDict(code));
    }

    // The instance failed re-confirmation: report it gone.
    void dropStale(const std::string& name)
    {
        auto it = seen.find(name);
        if (!searching || it == seen.end())
            return;
        seen.erase(it);
        queue(false, name);
    }
};

namespace {

std::mutex& browserRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::weak_ptr<NetServiceBrowser::Impl>>& browserRegistry()
{
    static std::vector<std::weak_ptr<NetServiceBrowser::Impl>> browsers;
    return browsers;
}

} // namespace

NetServiceBrowser::NetServiceBrowser()
    : m_impl(std::make_shared<Impl>())
{
    m_impl->owner = this;
}

NetServiceBrowser::~NetServiceBrowser()
{
    m_impl->searching = false;
    m_impl->clearBrowser();
}

void NetServiceBrowser::searchForServicesOfType(const std::string& type, const std::string& domain)
{
    m_threadAffinity.check();
    auto delegate = this->delegate();
    if (m_impl->searching) {
        if (delegate)
            delegate->didNotSearch(*this, errorDict(kNetServicesActivityInProgress));
        return;
    }
    if (type.empty()) {
        if (delegate)
            delegate->didNotSearch(*this, errorDict(kNetServicesBadArgumentError));
        return;
    }
    m_impl->searching = true;
    m_impl->loop = RunLoop::current();
    m_impl->type = withFinalDot(type);
    m_impl->domain = withFinalDot(domain.empty() ? std::string("local.") : domain);
    m_impl->seen.clear();
    unsigned generation = ++m_impl->generation;
    {
        std::lock_guard lock(browserRegistryMutex());
        auto& browsers = browserRegistry();
        browsers.erase(std::remove_if(browsers.begin(), browsers.end(), [](auto& w) { return w.expired(); }), browsers.end());
        browsers.push_back(m_impl);
    }
    if (delegate)
        delegate->netServiceBrowserWillSearch(*this);
    std::weak_ptr<Impl> weak = m_impl;
    AvahiConnection::forCurrentThread().whenRunning([weak, generation](bool ok) {
        auto impl = weak.lock();
        if (!impl || !impl->searching || generation != impl->generation)
            return;
        if (!ok) {
            impl->fail(kNetServicesNotFoundError);
            return;
        }
        impl->browser = avahi_service_browser_new(AvahiConnection::forCurrentThread().client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            withoutFinalDot(impl->type).c_str(), withoutFinalDot(impl->domain).c_str(), static_cast<AvahiLookupFlags>(0),
            &Impl::changed, impl.get());
        if (!impl->browser)
            impl->fail(kNetServicesBadArgumentError);
    });
}

void NetServiceBrowser::stop()
{
    m_threadAffinity.check();
    if (!m_impl->searching)
        return;
    m_impl->searching = false;
    ++m_impl->generation;
    m_impl->clearBrowser();
    m_impl->pending.clear();
    if (auto delegate = this->delegate())
        delegate->netServiceBrowserDidStopSearch(*this);
}

// ---- re-confirmation -----------------------------------------------------

namespace {

// Decodes a name in DNS wire form; nothing when a length is out of bounds.
std::optional<std::vector<std::string>> wireNameLabels(const Data& data)
{
    std::vector<std::string> labels;
    std::size_t offset = 0;
    while (offset < data.size()) {
        std::size_t length = data[offset++];
        if (length == 0)
            return labels;
        if (length > 63 || length > data.size() - offset)
            return std::nullopt;
        labels.emplace_back(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + length));
        offset += length;
    }
    return std::nullopt; // no terminating zero
}

class ReconfirmCheck : public NetServiceDelegate, public std::enable_shared_from_this<ReconfirmCheck> {
public:
    std::shared_ptr<NetService> service;
    std::shared_ptr<ReconfirmCheck> self;

    void netServiceDidResolveAddress(NetService&) override { done(); }
    void didNotResolve(NetService& s, const Value&) override
    {
        std::string type = s.type();
        std::string name = s.name();
        std::lock_guard lock(browserRegistryMutex());
        for (auto& weak : browserRegistry()) {
            auto browser = weak.lock();
            if (!browser || !browser->loop)
                continue;
            std::weak_ptr<NetServiceBrowser::Impl> target = browser;
            browser->loop->perform([target, type, name] {
                auto b = target.lock();
                if (b && b->type == type)
                    b->dropStale(name);
            });
        }
        done();
    }

private:
    void done()
    {
        auto keep = std::move(self); // the check ends here
        RunLoop::current()->perform([keep] { });
    }
};

} // namespace

bool NetService::reconfirmRecord(std::uint32_t, const std::string& fullName, std::uint16_t rrtype, std::uint16_t rrclass, const Data& rdata)
{
    if (rrtype != 12 || rrclass != 1 || fullName.empty())
        return false;
    auto labels = wireNameLabels(rdata);
    if (!labels || labels->size() < 4)
        return false;
    std::string name = (*labels)[0];
    std::string type = (*labels)[1] + "." + (*labels)[2] + ".";
    std::string domain;
    for (std::size_t i = 3; i < labels->size(); ++i)
        domain += (*labels)[i] + ".";
    auto check = std::make_shared<ReconfirmCheck>();
    check->self = check;
    check->service = NetService::create(domain, type, name);
    check->service->setDelegate(check);
    check->service->resolveWithTimeout(5.0);
    return true;
}

} // namespace platform
