/*
 * Announces test services through avahi's command-line tools, run as child processes, and tells
 * from two environment variables whether the private daemon is there. publish() works in order:
 * the host's address record first, if one is given, then the service that refers to it. Each step
 * must see "Established" in its process's log before the next begins. The processes have to stay
 * alive afterwards, because an avahi record lasts only as long as the client that registered it.
 */
#include "tests/support/ServiceDiscoveryFixture.h"

#include <cstdlib>

#include "platform/net/SocketAddress.h"

namespace testsupport {

std::optional<std::string> serviceDiscoveryUnavailableReason()
{
    // Checked first, so a non-empty value wins even inside the namespace and becomes the skip
    // reason itself; an empty value counts as unset.
    if (const char* skip = std::getenv("STEWARD_DNSSD_SKIP"); skip && *skip)
        return std::string(skip);
    if (!std::getenv("STEWARD_DNSSD_FIXTURE"))
        return std::string("not run through tests/support/netns-avahi.sh, so there is no private avahi-daemon");
    return std::nullopt;
}

platform::NetworkConnectivity namespaceWiFi()
{
    platform::InterfaceAddress entry;
    entry.interfaceName = "stw0";
    entry.address = platform::addressRecord(kNamespaceAddress, 0).value();
    entry.netmask = platform::addressRecord("255.255.255.0", 0).value();
    entry.isUp = true;
    return platform::NetworkConnectivity { { entry }, true };
}

PublishedService::PublishedService(std::string name, std::string type, int port, std::vector<std::string> txt, std::optional<Host> host)
    : m_name(std::move(name))
    , m_type(std::move(type))
    , m_port(port)
    , m_txt(std::move(txt))
    , m_host(std::move(host))
{
}

namespace {

// Starts one avahi-publish and waits until the daemon has established its
// record; ends early when the announcement fails and the process exits.
bool publishWith(ChildProcess& process, const std::vector<std::string>& argv, const std::string& log, double seconds)
{
    if (!process.start(argv, log))
        return false;
    // Kept apart from the wait's own result, because the wait also ends when the process has died
    // without announcing anything.
    bool established = false;
    (void)waitUntil([&] {
        established = readFile(log).find("Established") != std::string::npos;
        return established || !process.isRunning();
    }, seconds);
    return established;
}

} // namespace

// `seconds` applies to each process separately: with a host and an address, the default of 10 can
// add up to 20.
bool PublishedService::publish(double seconds)
{
    std::vector<std::string> argv { "avahi-publish-service", "-s" };
    if (m_host) {
        // Without an address the host is one nobody answers for.
        if (!m_host->address.empty() && !publishWith(m_addressProcess, { "avahi-publish-address", "-R", m_host->name, m_host->address }, m_dir.file("address.log"), seconds))
            return false;
        argv.insert(argv.end(), { "-H", m_host->name });
    }
    // Options come before this point; name, type, port and then the TXT strings are positional, so
    // their order is fixed.
    argv.insert(argv.end(), { m_name, m_type, std::to_string(m_port) });
    argv.insert(argv.end(), m_txt.begin(), m_txt.end());
    return publishWith(m_process, argv, m_dir.file("publish.log"), seconds);
}

} // namespace testsupport
