/*
 * Checks the flag rules as pure functions on fixed inputs, then a live tracker against simulated
 * interfaces. The live part changes the connectivity override and spins the run loop, since
 * changes reach the delegates through callbacks there.
 */
#include "core/network/MPReachability.h"

#include <gtest/gtest.h>

#include "core/testing/InterfaceAddresses.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/NetworkReachability.h"

using platform::NetworkFacts;

namespace {

// The rules test fixed bit positions while these names come from the platform, so a disagreement
// between the two fails the table below.
constexpr std::uint32_t R = platform::kReachabilityReachable;
constexpr std::uint32_t Required = platform::kReachabilityConnectionRequired;
constexpr std::uint32_t OnTraffic = platform::kReachabilityConnectionOnTraffic;
constexpr std::uint32_t OnDemand = platform::kReachabilityConnectionOnDemand;
constexpr std::uint32_t Intervention = platform::kReachabilityInterventionRequired;
constexpr std::uint32_t Direct = platform::kReachabilityIsDirect;
constexpr std::uint32_t WWAN = platform::kReachabilityIsWWAN;

TEST(Reachability, FlagRules)
{
    struct Case {
        std::uint32_t flags;
        bool reachable;
        bool viaWiFi;
        bool localViaWiFi;
    };
    // The rows cover each branch: a plain route, a direct one, a connection still to be made with
    // and without a way to start by itself, and cellular. Only the direct row passes the local
    // Wi-Fi rule, and both cellular rows are reachable but not over Wi-Fi.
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
        EXPECT_EQ(MPReachability::isReachableWithFlags(c.flags), c.reachable) << c.flags;
        EXPECT_EQ(MPReachability::isReachableViaWiFiWithFlags(c.flags, false), c.viaWiFi) << c.flags;
        EXPECT_EQ(MPReachability::isReachableViaWiFiWithFlags(c.flags, true), c.localViaWiFi) << c.flags;
    }
    EXPECT_TRUE(MPReachability::localAddressFlagWithFlags(platform::kReachabilityIsLocalAddress));
    EXPECT_TRUE(MPReachability::transientConnectionFlagWithFlags(platform::kReachabilityTransientConnection));
}

struct CountingDelegate : MPReachabilityDelegate {
    int changes { 0 };
    void reachabilityDidChange(MPReachability&) override { ++changes; }
};

TEST(Reachability, LocalWiFiTrackerFollowsTheInterfacesAndTellsItsDelegates)
{
    NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true });
    auto tracker = MPReachability::reachabilityForLocalWiFiConnection();
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(tracker->isLocalWiFi());
    EXPECT_TRUE(tracker->isReachableViaWiFi());
    auto internet = MPReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(internet);
    EXPECT_TRUE(internet->isReachable());

    auto delegate = std::make_shared<CountingDelegate>();
    // The test keeps its own shared pointer to the delegate, so the counter can be read at any
    // point below.
    tracker->addDelegate(delegate);
    ASSERT_TRUE(tracker->startTracking());
    EXPECT_TRUE(tracker->isTracking());
    NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {});
    // The change arrives from the run loop and not from the override call, so the test has to spin
    // until it is counted.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return delegate->changes > 0; }));
    EXPECT_FALSE(tracker->isReachableViaWiFi());
    // The internet tracker was never started. It still sees the loss because each query reads the
    // flags at that moment.
    EXPECT_FALSE(internet->isReachable());

    tracker->stopTracking();
    EXPECT_FALSE(tracker->isTracking());
    // Counted after the stop, so changes delivered earlier do not disturb the comparison.
    int seen = delegate->changes;
    NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity { { interface("wlan0", "192.168.1.20") }, true });
    // The condition never becomes true, so this spins for the whole time limit and gives a stray
    // callback the chance to show itself.
    platform::testing::spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate->changes, seen) << "no calls after stopTracking";
    // The override is shared by the process and must be removed before other tests run.
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);

    EXPECT_FALSE(MPReachability::initWithHostName(""));
    // Three bytes cannot hold a socket address record, so no tracker is made.
    EXPECT_FALSE(MPReachability::initWithAddress(platform::Data { 1, 2, 3 }));
}

} // namespace
