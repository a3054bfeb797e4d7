#include "platform/net/NetworkFacts.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkReachability.h"
#include "platform/net/SocketAddress.h"

using namespace platform;

namespace {

InterfaceAddress wifiAddress(const std::string& text, const std::string& mask)
{
    return { "wlan0", *ipv4AddressRecord(text, 0), *ipv4AddressRecord(mask, 0), true, false };
}

NetworkConnectivity onWiFi(bool withGateway)
{
    NetworkConnectivity facts;
    facts.interfaces = { { "lo", *ipv4AddressRecord("127.0.0.1", 0), *ipv4AddressRecord("255.0.0.0", 0), true, true },
        wifiAddress("192.168.1.20", "255.255.255.0") };
    facts.hasDefaultRoute = withGateway;
    return facts;
}

TEST(NetworkFacts, InterfacesOfThisMachineIncludeLoopback)
{
    bool sawLoopback = false;
    for (const InterfaceAddress& entry : NetworkFacts::interfaceAddresses()) {
        EXPECT_TRUE(isAddressRecord(entry.address));
        sawLoopback |= entry.isLoopback && addressRecordText(entry.address) == "127.0.0.1";
    }
    EXPECT_TRUE(sawLoopback);
}

TEST(NetworkReachability, FlagsFollowInterfacesAndRoutes)
{
    const Data internet = *ipv4AddressRecord("0.0.0.0", 0);
    const Data localWiFi = *ipv4AddressRecord("169.254.0.0", 0);
    const Data printer = *ipv4AddressRecord("192.168.1.77", 0);
    const Data self = *ipv4AddressRecord("192.168.1.20", 0);
    const Data far = *ipv4AddressRecord("203.0.113.9", 0);
    const std::uint32_t R = kReachabilityReachable, D = kReachabilityIsDirect, L = kReachabilityIsLocalAddress;
    struct Case {
        const char* what;
        Data target;
        bool hostName;
        NetworkConnectivity facts;
        std::uint32_t flags;
    };
    std::vector<Case> cases {
        { "internet, no network", internet, false, {}, 0 },
        { "local Wi-Fi, no network", localWiFi, false, {}, 0 },
        { "internet on Wi-Fi with a gateway", internet, false, onWiFi(true), R },
        { "internet on Wi-Fi without a gateway", internet, false, onWiFi(false), 0 },
        { "local Wi-Fi on Wi-Fi", localWiFi, false, onWiFi(false), R | D },
        { "printer on the subnet", printer, false, onWiFi(false), R | D },
        { "own address", self, false, onWiFi(false), R | D | L },
        { "far address with gateway", far, false, onWiFi(true), R },
        { "far address without gateway", far, false, onWiFi(false), 0 },
        { "host name with gateway", {}, true, onWiFi(true), R },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkReachability::flagsFor(c.target, c.hostName, c.facts), c.flags) << c.what;
    EXPECT_FALSE(NetworkReachability::withAddress(Data { 1, 2, 3 }));
    EXPECT_FALSE(NetworkReachability::withName(""));
}

TEST(NetworkReachability, ChangesReachTheCallbackOnItsRunLoop)
{
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi(true));
    auto reachability = NetworkReachability::withAddress(*ipv4AddressRecord("169.254.0.0", 0));
    std::vector<std::uint32_t> seen;
    reachability->setCallback([&](NetworkReachability&, std::uint32_t flags) { seen.push_back(flags); });
    ASSERT_TRUE(reachability->scheduleWithRunLoop(RunLoop::current(), kDefaultRunLoopMode));
    EXPECT_FALSE(reachability->scheduleWithRunLoop(RunLoop::current(), kDefaultRunLoopMode));
    EXPECT_EQ(reachability->flags(), kReachabilityReachable | kReachabilityIsDirect);

    NetworkFacts::setConnectivityOverrideForTesting(NetworkConnectivity {});
    RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.2);
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi(false));
    RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.2);
    // No change, no call.
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi(true));
    RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.2);
    EXPECT_EQ(seen, (std::vector<std::uint32_t> { 0, kReachabilityReachable | kReachabilityIsDirect }));

    EXPECT_TRUE(reachability->unscheduleFromRunLoop(RunLoop::current(), kDefaultRunLoopMode));
    NetworkFacts::setConnectivityOverrideForTesting(NetworkConnectivity {});
    RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.2);
    EXPECT_EQ(seen.size(), 2u);
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

TEST(NetworkReachability, JoiningAWiFiNetworkTellsEachWatcherOnce)
{
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi(true));
    auto reachability = NetworkReachability::withAddress(*ipv4AddressRecord("169.254.0.0", 0));
    std::vector<std::pair<std::optional<std::string>, std::uint32_t>> seen;
    reachability->setCallback([&](NetworkReachability&, std::uint32_t flags) { seen.emplace_back(NetworkFacts::currentWiFiSSID(), flags); });
    ASSERT_TRUE(reachability->scheduleWithRunLoop(RunLoop::current(), kDefaultRunLoopMode));

    // From one reachable Wi-Fi network to another: the flags read the same,
    // yet the move is told, once, with the new name already in place.
    NetworkFacts::setWiFiNetworkForTesting("VQ-Setup-1234", onWiFi(true));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return seen.size() == 1; }, 30));
    NetworkFacts::setWiFiNetworkForTesting("HomeNet", onWiFi(true));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return seen.size() == 2; }, 30));
    NetworkFacts::setWiFiNetworkForTesting(std::nullopt, NetworkConnectivity {});
    ASSERT_TRUE(platform::testing::spinUntil([&] { return seen.size() == 3; }, 30));
    const std::uint32_t onNetwork = kReachabilityReachable | kReachabilityIsDirect;
    EXPECT_EQ(seen, (std::vector<std::pair<std::optional<std::string>, std::uint32_t>> {
                        { "VQ-Setup-1234", onNetwork }, { "HomeNet", onNetwork }, { std::nullopt, 0 } }));

    EXPECT_TRUE(reachability->unscheduleFromRunLoop(RunLoop::current(), kDefaultRunLoopMode));
    NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

TEST(NetworkFacts, WiFiNameComesFromTheSeamOrTheSetting)
{
    NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("VQ-Setup-1234"));
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "VQ-Setup-1234");
    NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>());
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), std::nullopt);
    NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);

    platform::environment::set("STEWARD_WIFI_SSID", "Home Network");
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
    platform::environment::set("STEWARD_WIFI_SSID", "");
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), std::nullopt);
    platform::environment::unset("STEWARD_WIFI_SSID");
}

// Runs the body on a thread in a network namespace of its own, where no
// other program's changes reach the routing socket; false when the system
// gives none.
bool runInOwnNetworkNamespace(const std::function<void()>& body)
{
    bool entered = false;
    std::thread thread([&] {
        entered = unshare(CLONE_NEWNET) == 0;
        if (entered)
            body();
    });
    thread.join();
    return entered;
}

// NetworkManager is asked once, then again only after the network changed.
void expectWiFiNameAskedOnceUntilConnectivityChanges()
{
    int asked = 0;
    NetworkFacts::setWiFiSourceForTesting([&asked]() -> std::optional<WiFiNetwork> {
        ++asked;
        return WiFiNetwork { asked == 1 ? "Home Network" : "Office", "wlan0" };
    });
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
    EXPECT_EQ(NetworkFacts::wifiInterfaceName(), "wlan0");
    EXPECT_EQ(asked, 1);

    NetworkFacts::setConnectivityOverrideForTesting(onWiFi(true));
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Office");
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Office");
    EXPECT_EQ(asked, 2);
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Office");
    EXPECT_EQ(asked, 3);
    NetworkFacts::setWiFiSourceForTesting(nullptr);
}

TEST(NetworkFacts, WiFiNameIsAskedOnceUntilTheNetworkChanges)
{
    if (!runInOwnNetworkNamespace(expectWiFiNameAskedOnceUntilConnectivityChanges))
        expectWiFiNameAskedOnceUntilConnectivityChanges();
}

// A real change: an interface brought up, which the kernel's routing socket
// reports.
TEST(NetworkFacts, WiFiNameIsAskedAgainWhenAnInterfaceComesUp)
{
    bool entered = runInOwnNetworkNamespace([] {
        int asked = 0;
        NetworkFacts::setWiFiSourceForTesting([&asked]() -> std::optional<WiFiNetwork> {
            ++asked;
            return WiFiNetwork { "Home Network", "wlan0" };
        });
        EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
        EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
        EXPECT_EQ(asked, 1);

        int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(control, 0);
        ifreq request {};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        ASSERT_EQ(::ioctl(control, SIOCGIFFLAGS, &request), 0);
        request.ifr_flags |= IFF_UP;
        ASSERT_EQ(::ioctl(control, SIOCSIFFLAGS, &request), 0) << std::strerror(errno);
        ::close(control);

        EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(NetworkFacts::currentWiFiSSID(), "Home Network");
        EXPECT_EQ(asked, 2);
        NetworkFacts::setWiFiSourceForTesting(nullptr);
    });
    if (!entered)
        GTEST_SKIP() << "the system gives no network namespace";
}

TEST(NetworkFacts, ProxySettingsComeFromTheEnvironmentWithoutCredentials)
{
    platform::environment::set("http_proxy", "http://user:secret@proxy.example:3128/");
    platform::environment::unset("https_proxy");
    platform::environment::unset("HTTPS_PROXY");
    platform::environment::set("no_proxy", "localhost,127.0.0.1");
    Value settings = NetworkFacts::systemProxySettings();
    EXPECT_EQ(settings["HTTPEnable"].integerValue(), 1);
    EXPECT_EQ(settings["HTTPProxy"].stringValue(), "proxy.example");
    EXPECT_EQ(settings["HTTPPort"].integerValue(), 3128);
    EXPECT_EQ(settings["HTTPSEnable"].integerValue(), 0);
    EXPECT_EQ(settings["ExceptionsList"].count(), 2u);
    EXPECT_EQ(settings.description().find("secret"), std::string::npos);
    platform::environment::unset("http_proxy");
    platform::environment::unset("no_proxy");

    NetworkFacts::setProxySettingsOverrideForTesting(Value::dictionary({ { "HTTPEnable", 0 } }));
    EXPECT_EQ(NetworkFacts::systemProxySettings().count(), 1u);
    NetworkFacts::setProxySettingsOverrideForTesting(std::nullopt);
}

} // namespace
