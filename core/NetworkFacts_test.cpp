/*
 * Tests reachability, network settings and the SSID tracker against made-up network facts. The
 * facts are process-wide overrides: a test sets them, asks the code under test and clears them at
 * the end, so that the next test starts from the real ones. Changes reach delegates through the
 * run loop, so tests that wait for one spin it; the first part of the SSID test calls the
 * tracker's handler directly instead.
 */
#include <gtest/gtest.h>
#include <net/if.h>

#include "core/GBNetworkSettings.h"
#include "core/MPNetworkSSIDTracker.h"
#include "core/MPReachability.h"
#include "core/testing/ScopedEnvironment.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/NetworkReachability.h"

using platform::NetworkFacts;

namespace {

constexpr std::uint32_t R = platform::kReachabilityReachable;
constexpr std::uint32_t Required = platform::kReachabilityConnectionRequired;
constexpr std::uint32_t OnTraffic = platform::kReachabilityConnectionOnTraffic;
constexpr std::uint32_t OnDemand = platform::kReachabilityConnectionOnDemand;
constexpr std::uint32_t Intervention = platform::kReachabilityInterventionRequired;
constexpr std::uint32_t Direct = platform::kReachabilityIsDirect;
constexpr std::uint32_t WWAN = platform::kReachabilityIsWWAN;

// Builds an interface that is up, with the address bytes in the form MPIPAddress produces. The
// port is 0, as an interface address has none.
platform::InterfaceAddress interface(const std::string& name, const std::string& address, bool loopback = false)
{
    platform::InterfaceAddress entry;
    entry.interfaceName = name;
    entry.address = MPIPAddress::addressWithString(std::string_view(address), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view(loopback ? "255.0.0.0" : "255.255.255.0"), 0)->data();
    entry.isUp = true;
    entry.isLoopback = loopback;
    return entry;
}

TEST(Reachability, FlagRules)
{
    struct Case {
        std::uint32_t flags;
        bool reachable;
        bool viaWiFi;
        bool localViaWiFi;
    };
    // Each row gives the flags and three answers: reachable, reachable over Wi-Fi, and the same
    // for a local Wi-Fi tracker. The local answer needs the direct flag, so plain R is true, true,
    // false. A required connection counts as reachable if it comes up on demand, but not if the
    // user has to step in. WWAN makes the network reachable even without R, though not over Wi-Fi.
    for (const Case& c : {
             Case { 0, false, false, false },
             Case { R, true, true, false },
             Case { R | Direct, true, true, true },
             Case { R | Required, false, false, false },
             Case { R | Required | OnDemand, true, true, false },
             Case { R | Required | OnTraffic | Intervention, false, false, false },
             Case { WWAN, true, false, false },
             Case { R | WWAN, true, false, false },
         }) {
        // The flags are printed on failure to show which row it was.
        EXPECT_EQ(MPReachability::isReachableWithFlags(c.flags), c.reachable) << c.flags;
        EXPECT_EQ(MPReachability::isReachableViaWiFiWithFlags(c.flags, false), c.viaWiFi) << c.flags;
        EXPECT_EQ(MPReachability::isReachableViaWiFiWithFlags(c.flags, true), c.localViaWiFi) << c.flags;
    }
    EXPECT_TRUE(MPReachability::localAddressFlagWithFlags(platform::kReachabilityIsLocalAddress));
    EXPECT_TRUE(MPReachability::transientConnectionFlagWithFlags(platform::kReachabilityTransientConnection));
}

struct CountingDelegate : MPReachabilityDelegate {
    // Counts the calls, so a test can tell a first change from a later one.
    int changes { 0 };
    void reachabilityDidChange(MPReachability&) override { ++changes; }
};

TEST(Reachability, LocalWiFiTrackerFollowsTheInterfacesAndTellsItsDelegates)
{
    // One Wi-Fi interface with a private address, and `true` for the internet connection.
    NetworkFacts::setConnectivityOverride(platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true });
    auto tracker = MPReachability::reachabilityForLocalWiFiConnection();
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(tracker->isLocalWiFi());
    EXPECT_TRUE(tracker->isReachableViaWiFi());
    auto internet = MPReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(internet);
    EXPECT_TRUE(internet->isReachable());

    auto delegate = std::make_shared<CountingDelegate>();
    tracker->addDelegate(delegate);
    ASSERT_TRUE(tracker->startTracking());
    EXPECT_TRUE(tracker->isTracking());
    // An empty connectivity has no interface and no internet, so both objects must change their
    // answers.
    NetworkFacts::setConnectivityOverride(platform::NetworkConnectivity {});
    // The call arrives through the run loop, so the count cannot be checked right after the
    // override.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return delegate->changes > 0; }));
    EXPECT_FALSE(tracker->isReachableViaWiFi());
    // This object never started tracking, yet it gives the new answer: it does not depend on
    // notifications to be up to date.
    EXPECT_FALSE(internet->isReachable());

    tracker->stopTracking();
    EXPECT_FALSE(tracker->isTracking());
    // The connection comes back after tracking has stopped, which would be a change worth
    // reporting; the count must stay as it is.
    int seen = delegate->changes;
    NetworkFacts::setConnectivityOverride(platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true });
    // The condition is never true, so this lets the run loop turn for the whole time and gives a
    // late call the chance to show up.
    platform::testing::spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate->changes, seen) << "no calls after stopTracking";
    NetworkFacts::setConnectivityOverride(std::nullopt);

    EXPECT_FALSE(MPReachability::initWithHostName(""));
    // Three bytes are too few for a socket address.
    EXPECT_FALSE(MPReachability::initWithAddress(platform::Data { 1, 2, 3 }));
}

TEST(NetworkSettings, SetupAndDirectNetworkNames)
{
    struct Case {
        std::optional<std::string> ssid;
        bool setup;
        bool direct;
    };
    // The setup prefix is matched with its exact case, while "direct-" is accepted in either case.
    // Both must stand at the start of the name, so "My Direct-Printer" is neither. The last row
    // has no network at all.
    for (const Case& c : { Case { "VQ-Setup-1234", true, false }, Case { "vq-setup-1234", false, false },
             Case { "direct-ab-Printer", false, true }, Case { "DIRECT-xy", false, true }, Case { "VQ-Print 5", false, true },
             Case { "My Direct-Printer", false, false }, Case { "Home", false, false }, Case { std::nullopt, false, false } }) {
        // The outer optional says whether there is an override, the inner one whether there is a
        // network. Wrapping an empty `ssid` explicitly keeps "no network" apart from "no
        // override".
        NetworkFacts::setWiFiSSIDOverride(std::optional<std::optional<std::string>>(c.ssid));
        EXPECT_EQ(GBNetworkSettings::currentWiFiSSID(), c.ssid);
        EXPECT_EQ(GBNetworkSettings::isCurrentNetworkDirectSetupNetwork(), c.setup) << c.ssid.value_or("(none)");
        EXPECT_EQ(GBNetworkSettings::isCurrentNetworkVQDirectNetwork(), c.direct) << c.ssid.value_or("(none)");
    }
    // A bare nullopt is the empty outer optional and removes the override.
    NetworkFacts::setWiFiSSIDOverride(std::nullopt);
}

TEST(NetworkSettings, TheWiFiInterfaceIsNamedByTheNetworkFacts)
{
    {
        // The loopback interface stands in for Wi-Fi here, so the index can be compared with what
        // the system reports for the same name.
        ScopedEnvironment setting("STEWARD_WIFI_INTERFACE", "lo");
        auto wifi = GBNetworkSettings::WiFiInterface();
        ASSERT_TRUE(wifi);
        EXPECT_EQ(wifi->name, "lo");
        EXPECT_EQ(wifi->index, if_nametoindex("lo"));
    }
    {
        ScopedEnvironment setting("STEWARD_WIFI_INTERFACE", "wlan7");
        // The Wi-Fi interface has two entries, one for IPv4 and one for IPv6. Both must be
        // returned, in this order, and the address of eth0 must not.
        NetworkFacts::setConnectivityOverride(platform::NetworkConnectivity {
            { interface("eth0", "192.168.1.5"), interface("wlan7", "192.168.2.5"), interface("wlan7", "fe80::5") }, true });
        auto wifi = GBNetworkSettings::WiFiInterface();
        ASSERT_TRUE(wifi);
        EXPECT_EQ(wifi->name, "wlan7");
        auto addresses = GBNetworkSettings::WiFiInterfaceIPAddress();
        ASSERT_EQ(addresses.size(), 2u);
        EXPECT_EQ(addresses[0]->addressString(), "192.168.2.5");
        EXPECT_EQ(addresses[1]->addressString(), "fe80::5");
        NetworkFacts::setConnectivityOverride(std::nullopt);
    }
    // An empty setting names no interface, so there are no addresses either.
    ScopedEnvironment none("STEWARD_WIFI_INTERFACE", "");
    EXPECT_FALSE(GBNetworkSettings::WiFiInterface());
    EXPECT_TRUE(GBNetworkSettings::WiFiInterfaceIPAddress().empty());
}

TEST(NetworkSettings, SystemAddressesPreferWiredAndWirelessAndNeverListLoopback)
{
    // Without a wired or wireless interface, the cellular address is used, and loopback is still
    // left out.
    NetworkFacts::setConnectivityOverride(platform::NetworkConnectivity {
        { interface("lo", "127.0.0.1", true), interface("wwan0", "10.64.0.2") }, true });
    auto cellularOnly = GBNetworkSettings::systemIPAddresses();
    ASSERT_EQ(cellularOnly.size(), 1u);
    EXPECT_EQ(cellularOnly[0]->addressString(), "10.64.0.2");

    // As soon as eth0 and wlan0 are there, the cellular address is dropped: two of the four
    // entries remain, in the order given.
    NetworkFacts::setConnectivityOverride(platform::NetworkConnectivity {
        { interface("lo", "127.0.0.1", true), interface("wwan0", "10.64.0.2"), interface("eth0", "192.168.1.5"),
            interface("wlan0", "192.168.2.5") },
        true });
    auto wired = GBNetworkSettings::systemIPAddresses();
    ASSERT_EQ(wired.size(), 2u);
    EXPECT_EQ(wired[0]->addressString(), "192.168.1.5");
    EXPECT_EQ(wired[1]->addressString(), "192.168.2.5");

    NetworkFacts::setConnectivityOverride(std::nullopt);
    // Proxy settings have an override of their own, apart from the connectivity.
    NetworkFacts::setProxySettingsOverride(platform::Value::dictionary({ { "HTTPEnable", 1 } }));
    EXPECT_EQ(GBNetworkSettings::systemProxySettings()["HTTPEnable"].integerValue(), 1);
    NetworkFacts::setProxySettingsOverride(std::nullopt);
}

struct SSIDRecorder : IMPNetworkSSIDTrackerDelegate {
    // Keeps each reported SSID in order; an empty entry stands for leaving a network.
    std::vector<std::optional<std::string>> changes;
    void trackerDidTrackSSIDChange(MPNetworkSSIDTracker&, const std::optional<std::string>& ssid) override
    {
        changes.push_back(ssid);
    }
};

TEST(SSIDTracker, ReportsLeavingAndJoiningButNotStayingOff)
{
    // The explicit outer optional makes `set(std::nullopt)` mean "no network" instead of removing
    // the override.
    auto set = [](std::optional<std::string> ssid) { NetworkFacts::setWiFiSSIDOverride(std::optional<std::optional<std::string>>(ssid)); };
    set("Home");
    // An interval of 0 is replaced by 1 second.
    auto tracker = MPNetworkSSIDTracker::initWithTrackingInterval(0);
    EXPECT_EQ(tracker->trackingInterval(), 1.0);
    auto recorder = std::make_shared<SSIDRecorder>();
    tracker->setDelegate(recorder);
    tracker->start();
    EXPECT_EQ(tracker->previousNetworkSSID(), "Home");
    // The network is still the one recorded at the start, so this call must report nothing.
    tracker->fetchSSIDHandler();
    set(std::nullopt);
    // The first call reports leaving the network. The second finds it still gone and must stay
    // silent.
    tracker->fetchSSIDHandler();
    tracker->fetchSSIDHandler();
    set("VQ-Setup-1");
    tracker->fetchSSIDHandler();
    set("Office");
    tracker->fetchSSIDHandler();
    // Five calls to the handler give three reports, one for each real change.
    EXPECT_EQ(recorder->changes, (std::vector<std::optional<std::string>> { std::nullopt, "VQ-Setup-1", "Office" }));
    tracker->stop();
    EXPECT_FALSE(tracker->isRunning());

    // A short positive interval is kept, so this tracker finds the change with its own timer while
    // the run loop spins.
    auto fast = MPNetworkSSIDTracker::initWithTrackingInterval(0.05);
    auto timed = std::make_shared<SSIDRecorder>();
    fast->setDelegate(timed);
    fast->start();
    set("Cafe");
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !timed->changes.empty(); }));
    EXPECT_EQ(timed->changes.front(), "Cafe");
    fast.reset(); // stops its timer
    // Both trackers have stopped by now, so removing the override cannot trigger another report.
    NetworkFacts::setWiFiSSIDOverride(std::nullopt);
}

} // namespace
