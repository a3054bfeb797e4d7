// The phone's Wi-Fi as NetworkManager tells it, against python3-dbusmock's
// NetworkManager stand-in on the service-discovery fixture's private system
// bus (run through tests/support/netns-avahi.sh): a change of the Wi-Fi
// device's access point reaches every reachability watcher once, with the
// new network's name already in place, although no route changed.

#include <gtest/gtest.h>

#include <regex>

#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/NetworkReachability.h"
#include "platform/net/SocketAddress.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServiceDiscoveryFixture.h"

namespace network_manager_facts_test {

using namespace platform;

constexpr const char* kPython = "/usr/bin/python3";

// A call to the stand-in's control interface on an object (by default
// NetworkManager's own); its reply as gdbus prints it.
std::string mockCall(const std::string& method, const std::string& arguments,
    const std::string& object = "/org/freedesktop/NetworkManager")
{
    return platform::testing::commandOutput("gdbus call --system --dest org.freedesktop.NetworkManager --object-path " + object
        + " --method org.freedesktop.DBus.Mock." + method + " " + arguments + " 2>&1");
}

// The object path in a reply like "('/org/freedesktop/NetworkManager/Devices/mock',)".
std::string objectPath(const std::string& reply)
{
    std::smatch match;
    return std::regex_search(reply, match, std::regex("'(/[^']*)'")) ? match[1].str() : std::string();
}

bool networkManagerIsOnTheBus()
{
    return platform::testing::commandOutput("gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                                  "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.NetworkManager 2>&1")
               .find("true")
        != std::string::npos;
}

TEST(NetworkManagerFacts, AnAccessPointChangeTellsReachabilityOnce)
{
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
        GTEST_SKIP() << *reason;
    if (testsupport::runCommand({ kPython, "-c", "import dbusmock" }) != 0)
        GTEST_SKIP() << "python3-dbusmock is not installed";
    testsupport::ChildProcess networkManager;
    ASSERT_TRUE(networkManager.start({ kPython, "-m", "dbusmock", "--system", "--template", "networkmanager" }));
    ASSERT_TRUE(platform::testing::spinUntil([] { return networkManagerIsOnTheBus(); }, 60));

    const auto device = objectPath(mockCall("AddWiFiDevice", "mock_wlan wlan0 100"));
    ASSERT_FALSE(device.empty());
    const auto setup = objectPath(mockCall("AddAccessPoint", device + " ap_setup VQ-Setup-1234 02:00:5E:10:00:01 2 2437 54000 80 0"));
    const auto home = objectPath(mockCall("AddAccessPoint", device + " ap_home HomeNet 02:00:5E:10:00:02 2 2412 54000 60 1"));
    ASSERT_FALSE(setup.empty());
    ASSERT_FALSE(home.empty());
    // The stand-in's Wi-Fi device has no access point property of its own.
    const std::string iface = "org.freedesktop.NetworkManager.Device.Wireless";
    EXPECT_EQ(mockCall("AddProperty", iface + " ActiveAccessPoint \"<objectpath '/'>\"", device), "()\n");

    // NetworkManager itself answers; the connectivity is fixed, so only the
    // access point changes.
    NetworkFacts::setWiFiSourceForTesting(nullptr);
    NetworkConnectivity facts;
    facts.interfaces = { { "wlan0", *ipv4AddressRecord("192.0.2.20", 0), *ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    NetworkFacts::setConnectivityOverrideForTesting(facts);
    auto reachability = NetworkReachability::withAddress(*ipv4AddressRecord("169.254.0.0", 0));
    std::vector<std::optional<std::string>> seen;
    reachability->setCallback([&](NetworkReachability&, std::uint32_t) { seen.push_back(NetworkFacts::currentWiFiSSID()); });
    ASSERT_TRUE(reachability->scheduleWithRunLoop(RunLoop::current(), kDefaultRunLoopMode));
    EXPECT_EQ(NetworkFacts::currentWiFiSSID(), std::nullopt) << "no access point yet";

    for (const auto& [path, ssid] : { std::pair { setup, "VQ-Setup-1234" }, std::pair { home, "HomeNet" } }) {
        SCOPED_TRACE(ssid);
        const auto before = seen.size();
        const auto reply = mockCall("SetProperty", device + " " + iface + " ActiveAccessPoint \"<objectpath '" + path + "'>\"");
        EXPECT_EQ(reply, "()\n");
        ASSERT_TRUE(platform::testing::spinUntil([&] { return seen.size() > before; }, 60));
        EXPECT_EQ(seen.back(), ssid);
        EXPECT_EQ(seen.size(), before + 1) << "told once";
    }

    EXPECT_TRUE(reachability->unscheduleFromRunLoop(RunLoop::current(), kDefaultRunLoopMode));
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

} // namespace network_manager_facts_test
