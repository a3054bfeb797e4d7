#include "tests/support/ServiceDiscoveryFixture.h"

#include <cstdlib>

namespace testsupport {

std::optional<std::string> serviceDiscoveryUnavailableReason()
{
    if (const char* skip = std::getenv("STEWARD_DNSSD_SKIP"); skip && *skip)
        return std::string(skip);
    if (!std::getenv("STEWARD_DNSSD_FIXTURE"))
        return std::string("not run through tests/support/netns-avahi.sh, so there is no private avahi-daemon");
    return std::nullopt;
}

PublishedService::PublishedService(std::string name, std::string type, int port, std::vector<std::string> txt)
    : m_name(std::move(name))
    , m_type(std::move(type))
    , m_port(port)
    , m_txt(std::move(txt))
{
}

bool PublishedService::publish(double seconds)
{
    std::vector<std::string> argv { "avahi-publish-service", "-s", m_name, m_type, std::to_string(m_port) };
    argv.insert(argv.end(), m_txt.begin(), m_txt.end());
    std::string log = m_dir.file("publish.log");
    if (!m_process.start(argv, log))
        return false;
    bool established = false;
    // Ends early when the announcement fails and the process exits.
    (void)waitUntil([&] {
        established = readFile(log).find("Established") != std::string::npos;
        return established || !m_process.isRunning();
    }, seconds);
    return established;
}

} // namespace testsupport
