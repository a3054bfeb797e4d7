/*
 * Looks up the socket addresses of a host and passes them to a completion through the run loop.
 * Starting a resolution picks one of three sources: the record the host was made from, a numeric
 * name, or getaddrinfo on a detached thread. Whichever it is, one closure receives the result,
 * stores it and calls the completion, unless a cancel has cleared the flag it shares with the
 * host.
 */
#include "platform/net/Host.h"

#include <netdb.h>
#include <sys/socket.h>

#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/net/SocketAddress.h"

namespace platform {

std::shared_ptr<Host> Host::withName(std::string name)
{
    // The constructor is private, so make_shared cannot be used.
    auto host = std::shared_ptr<Host>(new Host());
    host->m_name = std::move(name);
    return host;
}

std::shared_ptr<Host> Host::withAddress(Data record)
{
    auto host = std::shared_ptr<Host>(new Host());
    // Taken before the record is moved away. The name equals the address's text, which is how
    // startInfoResolution knows that no lookup is needed.
    host->m_name = addressRecordText(record);
    host->m_addresses.push_back(std::move(record));
    host->m_resolved = true;
    return host;
}

Result<std::vector<Data>> Host::resolveNow(const std::string& name)
{
    if (name.empty())
        return Error(kHostErrorDomain, kHostErrorHostNotFound, Value::dictionary({ { Error::kLocalizedDescriptionKey, "no host name" } }));
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int status = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (status != 0) {
        long code = (status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL) ? kHostErrorHostNotFound : kHostErrorUnknown;
        return Error(kHostErrorDomain, code, Value::dictionary({ { Error::kLocalizedDescriptionKey, std::string(gai_strerror(status)) } }));
    }
    std::vector<Data> addresses;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        auto record = addressRecordFromNative(entry->ai_addr, entry->ai_addrlen);
        if (record && std::find(addresses.begin(), addresses.end(), *record) == addresses.end())
            addresses.push_back(*record);
    }
    freeaddrinfo(list);
    return addresses;
}

void Host::startInfoResolution(Completion completion)
{
    m_threadAffinity.check();
    if (m_pending && *m_pending)
        return;
    // Each run has its own flag, so a cancelled lookup that ends late stays cancelled even when a
    // newer one has begun.
    auto pending = std::make_shared<bool>(true);
    m_pending = pending;
    auto loop = RunLoop::current();
    auto self = shared_from_this();
    auto finish = [self, pending, completion](Result<std::vector<Data>> result) {
        // Runs on the loop's thread, as cancel does, so a plain bool is enough. It is cleared
        // before the completion is called, which may therefore start another resolution.
        if (!*pending)
            return;
        *pending = false;
        if (result.ok()) {
            self->m_addresses = result.value();
            self->m_resolved = true;
        }
        if (completion)
            completion(*self, result.ok() ? result.value() : std::vector<Data>(), result.ok() ? std::nullopt : std::optional<Error>(result.error()));
    };
    if (m_resolved && m_name == (m_addresses.empty() ? std::string() : addressRecordText(m_addresses.front()))) {
        auto addresses = m_addresses;
        loop->perform([finish, addresses] { finish(addresses); });
        return;
    }
    if (auto numeric = addressRecord(m_name, 0)) {
        Data record = *numeric;
        loop->perform([finish, record] { finish(std::vector<Data> { record }); });
        return;
    }
    std::string name = m_name;
    std::thread([loop, finish, name] {
        auto result = resolveNow(name);
        loop->perform([finish, result] { finish(result); });
    }).detach();
}

void Host::cancelInfoResolution()
{
    m_threadAffinity.check();
    if (m_pending)
        *m_pending = false;
    m_pending.reset();
}

} // namespace platform
