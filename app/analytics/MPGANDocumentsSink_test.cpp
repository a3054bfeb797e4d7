/*
 * Tests the documents sinks from the storage's send calls through to the client's transport. Each
 * test builds an environment on a client of its own, collects the hits that arrive, and uninstalls
 * the sinks it used before the environment goes out of scope. The cached user identifier is reset
 * at both ends, so no test sees the identifier of another.
 */
#include "app/analytics/MPGANDocumentsSink.h"

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace mpgan_documents_sink_test {

TEST(AnalyticsDocumentsSink, SyncEventsTakeTheCommonSendPathWithTheIdentifier)
{
    platform::testing::TemporaryContainer container;
    // Must come before the first hit, which reads the identifier from user defaults and caches it.
    MPGANResetUniqueUserIdentifierCacheForTesting();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-7")), kMPUniqueUserIdentifierKey);

    std::mutex mutex;
    std::vector<MPGANHit> hits;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        // The lambda refers to the local mutex and vector, so nothing may send through this client
        // after the test returns.
        hits.push_back(hit);
    });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts {}; });
    MPGANInstallDocumentsAnalyticsSink(environment);

    MPDocumentsStorageAnalytics::send("Enable to use iCloud"); // opted out: dropped
    environment.enableGATracking(true);
    {
        std::lock_guard lock(mutex);
        // Removes the launch-fact events that enabling has just sent, leaving the two categories
        // below as the only hits counted.
        hits.clear();
    }
    for (const char* category : { "Enable to use iCloud", "Disable to use iCloud" })
        MPDocumentsStorageAnalytics::send(category);
    MPDocumentsStorageAnalytics::setSink(nullptr);

    std::lock_guard lock(mutex);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].at("&ec"), "Enable to use iCloud");
    EXPECT_EQ(hits[1].at("&ec"), "Disable to use iCloud");
    for (const auto& hit : hits) {
        // The sink passes neither action nor label, and the keys must be absent, not empty.
        EXPECT_EQ(hit.count("&ea"), 0u);
        EXPECT_EQ(hit.count("&el"), 0u);
        EXPECT_EQ(hit.at("&cd1"), "user-7");
    }
    MPGANResetUniqueUserIdentifierCacheForTesting();
}

TEST(AnalyticsDocumentsSink, ScreenEventsAndViewsTakeTheCommonSendPathWithTheIdentifier)
{
    platform::testing::TemporaryContainer container;
    MPGANResetUniqueUserIdentifierCacheForTesting();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-8")), kMPUniqueUserIdentifierKey);

    std::mutex mutex;
    std::vector<MPGANHit> hits;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts {}; });
    MPGANInstallDocumentsAnalyticsSink(environment);
    // Sinks may be installed before tracking is on, because the opt-in is checked for each event
    // and not at installation.
    environment.enableGATracking(true);
    {
        std::lock_guard lock(mutex);
        hits.clear();
    }
    MPDocumentsStorageAnalytics::sendEvent("Access to photo library", std::string("Allow"));
    MPDocumentsStorageAnalytics::sendScreenView("/print-share/photos");
    // Writes the flag directly instead of calling enableGATracking(false), so the client's opt-out
    // switch stays off. The next event can then be stopped only by trackEvent reading the flag
    // afresh.
    platform::UserDefaults::standardUserDefaults()->setBool(false, "MPGANEnable");
    MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", std::string("email")); // switched off: dropped
    MPDocumentsStorageAnalytics::setSink(nullptr);
    // The screens sink is installed by a call of its own and needs its own removal.
    MPDocumentsStorageAnalytics::setScreensSink({});

    std::lock_guard lock(mutex);
    // Three calls were made, but the last came after the flag was cleared.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].at("&ec"), "Access to photo library");
    EXPECT_EQ(hits[0].at("&ea"), "Allow");
    // "&cd" without a number is the screen name, a different field from dimension 1 in "&cd1".
    EXPECT_EQ(hits[1].at("&cd"), "/print-share/photos");
    for (const auto& hit : hits)
        EXPECT_EQ(hit.at("&cd1"), "user-8");
    MPGANResetUniqueUserIdentifierCacheForTesting();
}

} // namespace mpgan_documents_sink_test
