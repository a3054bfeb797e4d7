/*
 * Checks that a device event sent through the installed sink reaches the client's transport as a
 * single hit, with its own dimensions 2 and 3 beside the user identifier in dimension 1.
 */
#include "app/analytics/MPGANDevicesSink.h"

#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevicesAnalytics.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace mpgan_devices_sink_test {

TEST(AnalyticsDevicesSink, DeviceEventsTakeTheCommonSendPathWithTheIdentifier)
{
    platform::testing::TemporaryContainer container;
    // The identifier is cached for the process, so one left by an earlier test would win over
    // "user-9".
    MPGANResetUniqueUserIdentifierCacheForTesting();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-9")), kMPUniqueUserIdentifierKey);

    std::mutex mutex;
    std::vector<MPGANHit> hits;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts {}; });
    MPGANInstallDevicesAnalyticsSink(environment);

    MPDevicesAnalyticsEvent event { "Printer", std::string("Printer-changed"), std::nullopt, 0, { { 2, "Wifi" }, { 3, "Model X" } } };
    MPDevicesAnalytics::send(event); // opted out: dropped
    environment.enableGATracking(true);
    {
        std::lock_guard lock(mutex);
        // Switching tracking on sends the four launch facts as events; they are cleared so that
        // the count below covers just the device event.
        hits.clear();
    }
    MPDevicesAnalytics::send(event);
    // Uninstalled before the environment is destroyed, as the sink refers to it.
    MPDevicesAnalytics::setSink(nullptr);

    std::lock_guard lock(mutex);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&ec"), "Printer");
    EXPECT_EQ(hits[0].at("&ea"), "Printer-changed");
    // A missing label leaves the key out instead of sending it empty.
    EXPECT_EQ(hits[0].count("&el"), 0u);
    EXPECT_EQ(hits[0].at("&cd1"), "user-9");
    EXPECT_EQ(hits[0].at("&cd2"), "Wifi");
    EXPECT_EQ(hits[0].at("&cd3"), "Model X");

    MPGANResetUniqueUserIdentifierCacheForTesting();
}

} // namespace mpgan_devices_sink_test
