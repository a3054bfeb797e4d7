// The consent-source reader with a printer reading of the test's own.

#include <atomic>
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "app/agreements/MPUserConsentSourceRetriever.h"
#include "devices/MPDevicesAnalytics.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace consent_source_test {

// Checks which answer reaches the caller, and on which run loop, with the printer reading replaced
// by a lambda given to setSourceReader(). The reading runs on the retriever's queue and the answer
// is delivered by the main run loop, so each test that expects one has to run that loop while it
// waits. The installed reader is shared by the whole process, so the fixture removes it after each
// test.
struct Answer {
    bool fromMobileApp { false };
    unsigned source { 0 };
    bool onMainThread { false };
};

// Asks and then runs the main loop in short slices of 0.05 seconds until the callback has filled
// the answer. After 20 seconds it gives up and returns an empty optional, so a lost answer fails
// the caller's assertion instead of hanging the run.
std::optional<Answer> ask(MPUserConsentSourceRetriever& retriever, const std::shared_ptr<MPDevice>& device)
{
    std::optional<Answer> answer;
    auto main = platform::RunLoop::main();
    retriever.retrieveUserConsentSourceForDevice(device, [&](bool fromMobileApp, unsigned source) {
        answer = Answer { fromMobileApp, source, platform::RunLoop::current() == main };
    });
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < limit)
        main->runInMode(platform::kDefaultRunLoopMode, 0.05, true);
    return answer;
}

class ConsentSource : public ::testing::Test {
protected:
    // Some readers capture locals of their test by reference and must not stay installed once it
    // ends. The test without a reading also relies on finding none.
    void TearDown() override { MPUserConsentSourceRetriever::setSourceReader(nullptr); }
    std::shared_ptr<MPDevice> device = MPDevice::initWithModelName("Inkjet", "Office", "SN-consent");
};

TEST_F(ConsentSource, OnlyTheMobileApplicationSourceAnswersYes)
{
    struct Case {
        std::optional<unsigned> source; // none: the reading fails
        bool fromMobileApp;
        unsigned reported;
    };
    // Source 4 alone gives yes; 0 and 3 give no but are still reported as read. When the reading
    // fails, the retriever's starting values stand: no, with kUnknownSource.
    for (const Case& c : { Case { 4u, true, 4u }, Case { 0u, false, 0u }, Case { 3u, false, 3u },
             Case { std::nullopt, false, MPUserConsentSourceRetriever::kUnknownSource } }) {
        MPUserConsentSourceRetriever::setSourceReader(
            [c](const std::shared_ptr<MPDevice>&, std::function<void(unsigned)> success, std::function<void()> failure) {
                if (c.source)
                    success(*c.source);
                else
                    failure();
            });
        // The reader is looked up when the queued operation runs, not when the question is asked,
        // so it has to stay installed until ask() returns.
        MPUserConsentSourceRetriever retriever;
        auto answer = ask(retriever, device);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->fromMobileApp, c.fromMobileApp);
        EXPECT_EQ(answer->source, c.reported);
        EXPECT_TRUE(answer->onMainThread);
    }
}

TEST_F(ConsentSource, WithoutAReadingTheAnswerIsNo)
{
    MPUserConsentSourceRetriever retriever;
    auto answer = ask(retriever, device);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->fromMobileApp);
    EXPECT_EQ(answer->source, MPUserConsentSourceRetriever::kUnknownSource);
}

TEST_F(ConsentSource, DestroyingTheRetrieverDropsWhatIsStillQueued)
{
    // Atomic because the reader would count on the queue's thread; the answered flag can be plain,
    // as completions run on the main one.
    std::atomic<int> reads { 0 };
    MPUserConsentSourceRetriever::setSourceReader(
        [&](const std::shared_ptr<MPDevice>&, std::function<void(unsigned)> success, std::function<void()>) {
            ++reads;
            success(4);
        });
    bool answered = false;
    {
        MPUserConsentSourceRetriever retriever;
        // A suspended queue keeps the operation from starting, so it is still waiting when the
        // block ends and the destructor cancels it.
        retriever.operationQueue()->setSuspended(true);
        retriever.retrieveUserConsentSourceForDevice(device, [&](bool, unsigned) { answered = true; });
    }
    // Gives a stray answer 0.2 seconds to arrive; without running the loop the flag would stay
    // false even if one had been posted.
    platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.2);
    EXPECT_EQ(reads.load(), 0);
    EXPECT_FALSE(answered);
}

// The device lives on the main thread: the queue hands it back with the
// answer and keeps no reference of its own, so a device the caller lets go
// of once answered goes at once, here.
TEST_F(ConsentSource, TheQueueKeepsNoDeviceOnceItHasAnswered)
{
    MPUserConsentSourceRetriever::setSourceReader(
        [](const std::shared_ptr<MPDevice>&, std::function<void(unsigned)> success, std::function<void()>) { success(4); });
    MPUserConsentSourceRetriever retriever;
    platform::testing::HandOffHold hold("MPUserConsentSourceRetriever.cpp");
    std::optional<bool> answer;
    retriever.retrieveUserConsentSourceForDevice(device, [&](bool fromMobileApp, unsigned) { answer = fromMobileApp; });
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, std::optional<bool>(true));
    // The weak pointer watches without owning. After the fixture's own reference is reset, it
    // expires only if neither the operation nor the block posted to the main loop still holds the
    // device.
    std::weak_ptr<MPDevice> weakDevice = device;
    device.reset();
    EXPECT_TRUE(weakDevice.expired());
}

// Goes through the hook that the retriever's source file installs in MPDevicesAnalytics at
// start-up. The hook makes its own retriever, keeps it until it has answered and passes on only
// the yes or no, so the test runs the loop itself instead of using ask().
TEST_F(ConsentSource, TheDeviceModelAsksThroughThisReader)
{
    MPUserConsentSourceRetriever::setSourceReader(
        [](const std::shared_ptr<MPDevice>&, std::function<void(unsigned)> success, std::function<void()>) { success(4); });
    std::optional<bool> answer;
    MPDevicesAnalytics::retrieveUserConsentSourceForDevice(device, [&](bool fromApplication) { answer = fromApplication; });
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < limit)
        platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.05, true);
    EXPECT_EQ(answer, std::optional<bool>(true));
}

} // namespace consent_source_test
