/*
 * Drives the tracker with made-up network names, first by calling the poll directly so that each
 * step is exact, then through a real timer on the run loop.
 */
#include "core/network/MPNetworkSSIDTracker.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"

using platform::NetworkFacts;

namespace {

struct SSIDRecorder : IMPNetworkSSIDTrackerDelegate {
    std::vector<std::optional<std::string>> changes;
    void trackerDidTrackSSIDChange(MPNetworkSSIDTracker&, const std::optional<std::string>& ssid) override
    {
        changes.push_back(ssid);
    }
};

TEST(SSIDTracker, ReportsLeavingAndJoiningButNotStayingOff)
{
    // The outer optional says whether an override is set, and the inner one is the name. An empty
    // inner value therefore means the device is off Wi-Fi, not that the override is gone.
    auto set = [](std::optional<std::string> ssid) { NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::optional<std::string>>(ssid)); };
    set("Home");
    // An interval of 0 is not positive, so it becomes 1 second.
    auto tracker = MPNetworkSSIDTracker::initWithTrackingInterval(0);
    EXPECT_EQ(tracker->trackingInterval(), 1.0);
    auto recorder = std::make_shared<SSIDRecorder>();
    tracker->setDelegate(recorder);
    tracker->start();
    EXPECT_EQ(tracker->previousNetworkSSID(), "Home");
    tracker->fetchSSIDHandler();
    set(std::nullopt);
    tracker->fetchSSIDHandler();
    tracker->fetchSSIDHandler();
    set("VQ-Setup-1");
    tracker->fetchSSIDHandler();
    set("Office");
    tracker->fetchSSIDHandler();
    // Five polls give three reports: the first still sees Home, and the third finds Wi-Fi still
    // off.
    EXPECT_EQ(recorder->changes, (std::vector<std::optional<std::string>> { std::nullopt, "VQ-Setup-1", "Office" }));
    tracker->stop();
    EXPECT_FALSE(tracker->isRunning());

    auto fast = MPNetworkSSIDTracker::initWithTrackingInterval(0.05);
    auto timed = std::make_shared<SSIDRecorder>();
    fast->setDelegate(timed);
    fast->start();
    set("Cafe");
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !timed->changes.empty(); }));
    EXPECT_EQ(timed->changes.front(), "Cafe");
    // This is the last strong reference, because the timer callback holds a weak one.
    fast.reset(); // stops its timer
    // Clears the outer optional, which removes the override for later tests.
    NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
}

} // namespace
