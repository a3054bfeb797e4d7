/*
 * Checks the name tests, the choice of the Wi-Fi interface and the filtering of addresses against
 * facts that the tests put in place themselves. Overrides on NetworkFacts and a scoped environment
 * setting replace the real network, and GBNetworkSettings is then asked through its public
 * operations. Each override is cleared with nullopt when its checks are done, so that later tests
 * do not see it.
 */
#include "core/network/GBNetworkSettings.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include "core/testing/InterfaceAddresses.h"
#include "core/testing/ScopedEnvironment.h"
#include "platform/net/NetworkFacts.h"

using platform::NetworkFacts;

namespace {

TEST(NetworkSettings, SetupAndDirectNetworkNames)
{
    struct Case {
        std::optional<std::string> ssid;
        bool setup;
        bool direct;
    };
    // The near misses mark the limits: "vq-setup-1234" fails because the set-up test minds case,
    // "Direct" because it lacks the hyphen, and "My Direct-Printer" because the prefix is not at
    // the start.
    for (const Case& c : { Case { "VQ-Setup-1234", true, false }, Case { "vq-setup-1234", false, false },
             Case { "direct-ab-Printer", false, true }, Case { "DIRECT-xy", false, true }, Case { "VQ-Print 5", false, true },
             Case { "My Direct-Printer", false, false }, Case { "Home", false, false }, Case { std::nullopt, false, false },
             Case { "vQ-pRiNt", false, true }, Case { "Direct", false, false }, Case { "Direct-a\nb", false, false } }) {
        // The outer optional says that an override is in force and the inner one is the name
        // itself, so the nullopt case simulates a device on no Wi-Fi network.
        NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::optional<std::string>>(c.ssid));
        EXPECT_EQ(GBNetworkSettings::currentWiFiSSID(), c.ssid);
        EXPECT_EQ(GBNetworkSettings::isCurrentNetworkDirectSetupNetwork(), c.setup) << c.ssid.value_or("(none)");
        EXPECT_EQ(GBNetworkSettings::isCurrentNetworkVQDirectNetwork(), c.direct) << c.ssid.value_or("(none)");
    }
    NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
}

TEST(NetworkSettings, TheWiFiInterfaceIsNamedByTheNetworkFacts)
{
    {
        // The loopback interface is named so that the index can be compared with what the system
        // itself reports for that name.
        ScopedEnvironment setting("STEWARD_WIFI_INTERFACE", "lo");
        auto wifi = GBNetworkSettings::WiFiInterface();
        ASSERT_TRUE(wifi);
        EXPECT_EQ(wifi->name, "lo");
        EXPECT_EQ(wifi->index, if_nametoindex("lo"));
    }
    {
        ScopedEnvironment setting("STEWARD_WIFI_INTERFACE", "wlan7");
        // Two entries share the name "wlan7", so both must come back in list order, and the "eth0"
        // entry must not.
        NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {
            { interface("eth0", "192.168.1.5"), interface("wlan7", "192.168.2.5"), interface("wlan7", "fe80::5") }, true });
        auto wifi = GBNetworkSettings::WiFiInterface();
        ASSERT_TRUE(wifi);
        EXPECT_EQ(wifi->name, "wlan7");
        auto addresses = GBNetworkSettings::WiFiInterfaceIPAddress();
        ASSERT_EQ(addresses.size(), 2u);
        EXPECT_EQ(addresses[0]->addressString(), "192.168.2.5");
        EXPECT_EQ(addresses[1]->addressString(), "fe80::5");
        NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    ScopedEnvironment none("STEWARD_WIFI_INTERFACE", "");
    EXPECT_FALSE(GBNetworkSettings::WiFiInterface());
    EXPECT_TRUE(GBNetworkSettings::WiFiInterfaceIPAddress().empty());
}

TEST(NetworkSettings, SystemAddressesPreferWiredAndWirelessAndNeverListLoopback)
{
    // No name here counts as Ethernet or Wi-Fi ("wwan0" does not begin with "wl"), so the fallback
    // pass runs and drops only the loopback entry.
    NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {
        { interface("lo", "127.0.0.1", true), interface("wwan0", "10.64.0.2") }, true });
    auto cellularOnly = GBNetworkSettings::systemIPAddresses();
    ASSERT_EQ(cellularOnly.size(), 1u);
    EXPECT_EQ(cellularOnly[0]->addressString(), "10.64.0.2");

    // Once "eth0" and "wlan0" are present the first pass succeeds, and "wwan0", listed before
    // them, disappears from the answer.
    NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {
        { interface("lo", "127.0.0.1", true), interface("wwan0", "10.64.0.2"), interface("eth0", "192.168.1.5"),
            interface("wlan0", "192.168.2.5") },
        true });
    auto wired = GBNetworkSettings::systemIPAddresses();
    ASSERT_EQ(wired.size(), 2u);
    EXPECT_EQ(wired[0]->addressString(), "192.168.1.5");
    EXPECT_EQ(wired[1]->addressString(), "192.168.2.5");

    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    NetworkFacts::setProxySettingsOverrideForTesting(platform::Value::dictionary({ { "HTTPEnable", 1 } }));
    EXPECT_EQ(GBNetworkSettings::systemProxySettings()["HTTPEnable"].integerValue(), 1);
    NetworkFacts::setProxySettingsOverrideForTesting(std::nullopt);
}

} // namespace
