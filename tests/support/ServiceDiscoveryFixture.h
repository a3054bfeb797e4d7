#pragma once
// The private service-discovery daemon for tests. A test that needs it is
// declared with steward_dnssd_test() (tests/support/net.cmake), which runs
// it through tests/support/netns-avahi.sh: inside a network namespace of its
// own, with its own D-Bus system bus and avahi-daemon. These helpers tell
// whether the daemon is there and announce services through it with
// avahi-publish-service, as a printer on the network would.

#include <optional>
#include <string>
#include <vector>

#include "platform/net/NetworkFacts.h"
#include "tests/support/ChildProcess.h"

namespace testsupport {

// The namespace's own address (tests/support/netns-avahi.sh).
inline constexpr const char* kNamespaceAddress = "10.213.7.1";

// The namespace's network as reachability sees a phone on Wi-Fi: its
// interface up at kNamespaceAddress/24, with a default route.
platform::NetworkConnectivity namespaceWiFi();

// Why the private daemon is not available (to pass to GTEST_SKIP), or
// nothing when it is.
std::optional<std::string> serviceDiscoveryUnavailableReason();

// One service announced by a separate process; withdrawn when stopped or
// destroyed. By default it is announced on the daemon's own host name (the
// namespace's address 10.213.7.1); with a host it is announced on that host
// name, whose address record (`host` at `address`, no reverse record) a
// second process announces first.
class PublishedService {
public:
    struct Host {
        std::string name; // "vq-printer-home.local"
        std::string address; // "10.213.8.1"; empty: no address record at all
    };
    PublishedService(std::string name, std::string type, int port, std::vector<std::string> txt, std::optional<Host> host = std::nullopt);
    ~PublishedService() { withdraw(); }
    // Starts the announcement and waits until the daemon has established it.
    bool publish(double seconds = 10);
    void withdraw()
    {
        m_process.stop();
        m_addressProcess.stop();
    }

private:
    std::string m_name;
    std::string m_type;
    int m_port;
    std::vector<std::string> m_txt;
    std::optional<Host> m_host;
    TemporaryDirectory m_dir { "publish" };
    ChildProcess m_addressProcess;
    ChildProcess m_process;
};

} // namespace testsupport
