// Feedback leaves whatever the opt-in, and an opted-out user stays opted out.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/home/feedback/MPFeedbackSender.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace feedback_sender_test {

// Collects the hits that reach the client's transport. The transport closures append under the
// same mutex that taken() locks. In both tests it is declared before the client, so it outlives
// the closure that refers to it.
struct Recorder {
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    // Hands over the collected hits and leaves the list empty, so each call returns just what
    // arrived since the last one.
    std::vector<MPGANHit> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(hits, {});
    }
};

// Opts the user out, sends feedback and checks that the hit left complete while the opt-out stayed
// on. The print transaction at the end shows that the switch still holds back other hits.
TEST(MPFeedbackSender, AnOptedOutUserStaysOptedOutAfterSendingFeedback)
{
    platform::testing::TemporaryContainer container;
    // The identifier is cached, so the cache is cleared before the stored "user-7" is set up, and
    // again at the end so that this value does not reach later tests.
    MPGANResetUniqueUserIdentifierCacheForTesting();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-7")), kMPUniqueUserIdentifierKey);

    Recorder recorder;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(recorder.mutex);
        recorder.hits.push_back(hit);
    });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts {}; });
    // The user switched analytics off: opt-in off, the client's opt-out on.
    environment.enableGATracking(true);
    // Switched on and then off, so that the opt-out comes from a real change; the assertion below
    // confirms the starting state. Hits sent by the switching are then discarded, leaving the
    // feedback as the single one counted.
    environment.enableGATracking(false);
    ASSERT_TRUE(client->optOut());
    (void)recorder.taken();

    MPFeedbackSender sender(environment);
    sender.sendFeedbackMessage("The scan tile is hard to find", std::string("en-GB"));
    auto sent = recorder.taken();
    ASSERT_EQ(sent.size(), 1u) << "feedback is always sent";
    EXPECT_EQ(sent[0].at("&t"), "event");
    EXPECT_EQ(sent[0].at("&ec"), "Feedback");
    EXPECT_EQ(sent[0].at("&ea"), "en-GB");
    EXPECT_EQ(sent[0].at("&el"), "The scan tile is hard to find");
    EXPECT_EQ(sent[0].at("&ev"), "0");
    EXPECT_EQ(sent[0].at("&cd1"), "user-7");
    EXPECT_EQ(sent[0].count("&cd2"), 0u);

    // The switch is untouched: a print transaction, which only the switch
    // decides on, still does not leave.
    EXPECT_TRUE(client->optOut());
    environment.trackPrintFileTransaction("pdf", 2, std::string("color"), "Documents", "Example printer");
    EXPECT_TRUE(recorder.taken().empty());

    MPGANResetUniqueUserIdentifierCacheForTesting();
}

// Starts with no default tracker, so sending has to configure one through sender(). The "&aip"
// value and the dispatch interval of 10 show that the configuration took place.
TEST(MPFeedbackSender, FeedbackLeavesWithoutTrackingEverStarted)
{
    platform::testing::TemporaryContainer container;
    Recorder recorder;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(recorder.mutex);
        recorder.hits.push_back(hit);
    });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts {}; });
    ASSERT_FALSE(client->defaultTracker());
    MPFeedbackSender sender(environment);
    sender.sendFeedbackMessage("Hello", std::nullopt);
    auto sent = recorder.taken();
    ASSERT_EQ(sent.size(), 1u);
    // With no input language the "&ea" field is left out, not sent empty.
    EXPECT_EQ(sent[0].count("&ea"), 0u);
    EXPECT_EQ(sent[0].at("&aip"), "1");
    EXPECT_DOUBLE_EQ(client->dispatchInterval(), 10);
    EXPECT_FALSE(client->optOut());
}

} // namespace feedback_sender_test
