#include "core/http/NSURLRequest+MPRequestCompatibility.h"

#include <mutex>

#include "core/http/IMPURLRequest.h"
#include "platform/net/URLResponse.h"

namespace NSURLRequest_MPRequestCompatibility {

namespace {

struct HostTable {
    std::mutex mutex;
    std::map<std::string, bool> hosts;
    std::map<std::string, int> grants; // host → live HTTPSCertificateAcceptance count
};

HostTable& hostTable()
{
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
    std::string key = lowercased(host);
    if (auto granted = table.grants.find(key); granted != table.grants.end() && granted->second > 0)
        return true;
    auto found = table.hosts.find(key);
    return found != table.hosts.end() && found->second;
}

HTTPSCertificateAcceptance::HTTPSCertificateAcceptance(const std::vector<std::string>& hosts)
{
    for (const auto& host : hosts)
        if (!host.empty())
            m_hosts.push_back(lowercased(host));
    auto& table = hostTable();
    std::lock_guard lock(table.mutex);
    for (const auto& host : m_hosts)
        ++table.grants[host];
}

HTTPSCertificateAcceptance::~HTTPSCertificateAcceptance()
{
    auto& table = hostTable();
    std::lock_guard lock(table.mutex);
    for (const auto& host : m_hosts) {
        auto found = table.grants.find(host);
        if (found != table.grants.end() && --found->second <= 0)
            table.grants.erase(found);
    }
}

std::map<std::string, bool> allowedHosts()
{
    auto& table = hostTable();
    std::lock_guard lock(table.mutex);
    return table.hosts;
}

} // namespace NSURLRequest_MPRequestCompatibility
