/*
 * Checks that an event sent through the print path's static sink leaves the client as an ordinary
 * event hit, with the stored identifier and only while opted in.
 */
#include "app/analytics/MPGANPrintSink.h"

#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/MPGANEnvironment.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace mpgan_print_sink_test {

TEST(AnalyticsPrintSink, PrintEventsTakeTheCommonSendPathWithTheIdentifier)
{
    platform::testing::TemporaryContainer container;
    // The identifier cache outlives the temporary container, so it is cleared before user-9 is
    // stored and again at the end, or a later test could pick up user-9.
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
    MPGANInstallPrintAnalyticsSink(environment);

    TRUXPrintAnalyticsEvent event { "Wi-Fi print job with pages count", std::string("3"), std::nullopt, 3 };
    TRUXPrintAnalytics::send(event); // opted out: dropped
    environment.enableGATracking(true);
    {
        // Drops the launch events that opting in sends, so the one hit expected below is the print
        // event.
        std::lock_guard lock(mutex);
        hits.clear();
    }
    TRUXPrintAnalytics::send(event);
    // The sink is static and refers to the local environment, so it has to be removed before that
    // goes out of scope.
    TRUXPrintAnalytics::setSink(nullptr);

    std::lock_guard lock(mutex);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&ec"), "Wi-Fi print job with pages count");
    EXPECT_EQ(hits[0].at("&ea"), "3");
    EXPECT_EQ(hits[0].at("&ev"), "3");
    EXPECT_EQ(hits[0].count("&el"), 0u);
    EXPECT_EQ(hits[0].at("&cd1"), "user-9");
    EXPECT_EQ(hits[0].count("&cd2"), 0u) << "no other dimension";

    MPGANResetUniqueUserIdentifierCacheForTesting();
}

} // namespace mpgan_print_sink_test
