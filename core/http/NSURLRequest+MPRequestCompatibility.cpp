/*
 * Keeps a process-wide table of host names behind one mutex, holding stored yes/no answers beside
 * counted exemptions, and answers two questions about a request by asking the request itself when
 * it implements IMPURLRequest. Names are lower-cased both on entry and on lookup, so the two sides
 * meet on the same key. A certificate query tries the exemptions first and then the stored answer,
 * and the snapshot merges them with the same precedence.
 */
#include "core/http/NSURLRequest+MPRequestCompatibility.h"

#include <mutex>

#include "core/http/IMPURLRequest.h"
#include "platform/net/URLResponse.h"

namespace NSURLRequest_MPRequestCompatibility {

namespace {

struct HostTable {
    std::mutex mutex;
    std::map<std::string, bool> hosts;
    std::map<std::string, int> exemptions; // host → exemptions held
};

HostTable& hostTable()
{
    // Never deleted, so an exemption released during static destruction still finds a live mutex
    // and live maps.
    static HostTable* table = new HostTable(); // lives for the whole process
    return *table;
}

std::string lowercased(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

} // namespace

const platform::ClassObject& prefferedResponseClass(const platform::URLRequest& request)
{
    if (auto* own = dynamic_cast<const IMPURLRequest*>(&request))
        return own->prefferedResponseClass();
    return platform::HTTPURLResponse::staticClass();
}

std::optional<platform::URL> requestedURL(const platform::URLRequest& request)
{
    if (auto* own = dynamic_cast<const IMPURLRequest*>(&request))
        return own->requestedURL();
    return request.url();
}

void setAllowsAnyHTTPSCertificates(bool allows, const std::vector<std::string>& hosts)
{
    auto& table = hostTable();
    std::lock_guard lock(table.mutex);
    for (const auto& host : hosts)
        if (!host.empty())
            table.hosts[lowercased(host)] = allows;
}

bool allowsAnyHTTPSCertificatesForHost(std::string_view host)
{
    if (host.empty())
        return false;
    auto& table = hostTable();
    std::lock_guard lock(table.mutex);
    const std::string key = lowercased(host);
    // Entries are erased when their count reaches zero, so presence alone means an exemption is
    // held; it wins even over a stored false.
    if (table.exemptions.count(key))
        return true;
    auto found = table.hosts.find(key);
    return found != table.hosts.end() && found->second;
}

std::map<std::string, bool> allowedHosts()
{
    auto& table = hostTable();
    std::lock_guard lock(table.mutex);
    auto snapshot = table.hosts;
    for (const auto& [host, count] : table.exemptions)
        snapshot[host] = true;
    return snapshot;
}

std::shared_ptr<const void> exemptFromHTTPSCertificateEvaluation(const std::vector<std::string>& hosts)
{
    auto exempted = std::make_shared<std::vector<std::string>>();
    for (const auto& host : hosts)
        if (!host.empty())
            exempted->push_back(lowercased(host));
    {
        auto& table = hostTable();
        std::lock_guard lock(table.mutex);
        for (const auto& host : *exempted)
            ++table.exemptions[host];
    }
    // The deleter frees nothing: it keeps the lower-cased list alive and undoes exactly the
    // increments made above. A host listed twice was counted twice, so its count goes 2, 1, 0 and
    // is erased at 0.
    return std::shared_ptr<const void>(exempted.get(), [exempted](const void*) {
        auto& table = hostTable();
        std::lock_guard lock(table.mutex);
        for (const auto& host : *exempted)
            if (--table.exemptions[host] <= 0)
                table.exemptions.erase(host);
    });
}

} // namespace NSURLRequest_MPRequestCompatibility
