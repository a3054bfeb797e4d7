/*
 * Exercises the browser base with a subclass that counts its activity calls, while an override of
 * the network facts switches Wi-Fi on and off. Each test starts its browser on a separate browsing
 * thread and then sends changes, either through the override or by notifying the shared tracker
 * from a deliverer thread. The later tests use a gate to hold a delivery at a chosen moment, so
 * that the browser can go away during it. The override and the tracker are shared by the whole
 * process, so each test removes its override at the end.
 */
#include "discovery/service/MPServiceBrowser.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"

using ::MPDeviceDescriptor;
using ::MPServiceBrowser;
using platform::NetworkConnectivity;
using platform::NetworkFacts;

namespace {

NetworkConnectivity onWiFi()
{
    platform::InterfaceAddress entry;
    entry.interfaceName = "wlan0";
    entry.address = MPIPAddress::addressWithString(std::string_view("192.168.1.20"), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view("255.255.255.0"), 0)->data();
    entry.isUp = true;
    return NetworkConnectivity { { entry }, true };
}

class RecordingBrowser : public MPServiceBrowser {
public:
    RecordingBrowser() : MPServiceBrowser({ "_pdl-datastream._tcp." }) { }
    // The destructor has to stop the browser here, while stopBrowserActivity still resolves to
    // this class; in the base destructor it would be a pure virtual call.
    ~RecordingBrowser() override { stop(); }

    void searchForServiceWithDescriptor(const std::shared_ptr<MPDeviceDescriptor>&, const std::string&) override { }
    void cancelSearch() override { }
    void startBrowserActivity() override
    {
        // The thread is noted before the count that tests wait for.
        startedOnBrowsingThread = browsingThread() && browsingThread() == platform::Thread::current();
        ++starts;
    }
    void stopBrowserActivity() override { ++stops; }

    // Atomic because the browsing thread writes these while the test thread polls them.
    std::atomic<int> starts { 0 };
    std::atomic<int> stops { 0 };
    std::atomic<bool> startedOnBrowsingThread { false };
};

// A browsing thread that runs its run loop until cancelled.
std::shared_ptr<platform::Thread> browsingThread()
{
    // The loop runs in slices of 0.05 seconds, so blocks passed to perform are served and a cancel
    // is noticed within about one slice.
    return platform::Thread::detachNewThread([] {
        auto self = platform::Thread::current();
        while (!self->isCancelled())
            platform::RunLoop::current()->runUntilDate(platform::Date::now().addingTimeInterval(0.05));
    }, "browsing");
}

} // namespace

// Walks one browser through unreachable, reachable, unreachable and stopped, checking the counts
// after each step.
TEST(MPServiceBrowser, ActivityFollowsWiFiReachabilityOnTheBrowsingThread)
{
    // Set before the start, because start() reads the reachability at once to decide whether
    // activity begins.
    NetworkFacts::setConnectivityOverrideForTesting(NetworkConnectivity {});
    auto browser = std::make_shared<RecordingBrowser>();
    auto thread = browsingThread();

    // Passing true makes perform wait for the block, which is why it may capture locals by
    // reference and why the results can be checked on the next line.
    thread->perform([&] { browser->start(); }, true);
    EXPECT_TRUE(browser->isStarted());
    EXPECT_EQ(browser->browsingThread(), thread);
    EXPECT_EQ(browser->starts, 0) << "no activity while Wi-Fi is unreachable";

    thread->perform([&] { browser->start(); }, true); // a second start does nothing
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    // Spins this thread's run loop instead of sleeping, because changes are delivered on the main
    // thread before they are handed to the browsing thread.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->starts == 1; }));
    EXPECT_TRUE(browser->startedOnBrowsingThread);

    NetworkFacts::setConnectivityOverrideForTesting(NetworkConnectivity {});
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->stops == 1; }));

    thread->perform([&] { browser->stop(); }, true);
    EXPECT_FALSE(browser->isStarted());
    EXPECT_EQ(browser->browsingThread(), nullptr);
    // The loss of Wi-Fi made the first call and stop() the second: stop() ends the activity of a
    // started browser without asking whether it is running.
    EXPECT_EQ(browser->stops, 2);

    // Stopped: changes are ignored.
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    // Nothing is expected to happen, so there is no condition to wait for; the loop just runs for
    // 0.2 seconds to let a wrong start show up.
    platform::testing::spinUntil([] { return false; }, 0.2);
    EXPECT_EQ(browser->starts, 1);

    thread->cancel();
    thread->waitUntilFinished();
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

// Covers the start that needs no change event, then a change that arrives after the browsing
// thread has finished.
TEST(MPServiceBrowser, StartWhileReachableStartsAtOnceAndEndedThreadsAreIgnored)
{
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    auto browser = std::make_shared<RecordingBrowser>();
    auto thread = browsingThread();
    thread->perform([&] { browser->start(); }, true);
    // No spin is needed: start() calls startBrowserActivity directly, inside the block that
    // perform waited for.
    EXPECT_EQ(browser->starts, 1);
    EXPECT_TRUE(browser->startedOnBrowsingThread);

    thread->cancel();
    thread->waitUntilFinished();
    NetworkFacts::setConnectivityOverrideForTesting(NetworkConnectivity {});
    platform::testing::spinUntil([] { return false; }, 0.2);
    // The browser is still started and still refers to its thread; the isExecuting() check is what
    // drops the change.
    EXPECT_EQ(browser->stops, 0) << "a browser whose thread has ended ignores changes";
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

namespace {

// A delegate of the shared tracker, added before a browser's own listener:
// when told of a change it lets the test destroy the browser and waits for
// that, so the browser's listener is called later in the same delivery,
// after the browser has gone.
class DestroyingGate : public MPReachabilityDelegate {
public:
    void reachabilityDidChange(MPReachability&) override
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        // The predicate makes the order harmless: if release() came first, the wait returns at
        // once. The flags are not reset, so a gate holds back deliveries until its one release and
        // lets later ones through.
        m_changed.wait(lock, [&] { return m_released; });
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered { false };
    bool m_released { false };
};

} // namespace

// Destroys the browser after a delivery has begun but before it reaches the browser's listener.
// The forwarder must then find an expired reference and return.
TEST(MPServiceBrowser, ADeliveryInFlightFindsNoDestroyedBrowser)
{
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    auto tracker = MPReachability::sharedReachabilityForLocalWiFiConnection();
    ASSERT_TRUE(tracker);
    auto thread = browsingThread();
    for (int round = 0; round < 5; ++round) {
        // A new gate for each round, since a released one no longer blocks. It is added before the
        // browser is built, because the browser's constructor adds its own listener and that one
        // must come later in the delivery.
        auto gate = std::make_shared<DestroyingGate>();
        tracker->addDelegate(gate);
        auto browser = std::make_shared<RecordingBrowser>();
        thread->perform([&] { browser->start(); }, true);
        // Read now, as the browser no longer exists when the count is checked.
        auto starts = browser->starts.load();

        std::thread deliverer([&] { tracker->notifyReachabilityChanged(); });
        gate->waitUntilEntered();
        // A started browser is stopped on its browsing thread; once stopped
        // it may go on any thread.
        thread->perform([&] { browser->stop(); }, true);
        std::weak_ptr<RecordingBrowser> gone = browser;
        browser.reset();
        // Holds because the delivery is still waiting in the gate and has not yet taken a strong
        // reference through the browser's listener.
        ASSERT_TRUE(gone.expired());
        gate->release();
        deliverer.join();
        tracker->removeDelegate(gate.get());
        EXPECT_EQ(starts, 1);
    }
    thread->cancel();
    thread->waitUntilFinished();
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

// Runs deliveries without pause while 300 browsers are created, started and dropped, alternating
// the thread that drops the last reference held by the test.
TEST(MPServiceBrowser, BrowsersComeAndGoWhileChangesAreDelivered)
{
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    auto tracker = MPReachability::sharedReachabilityForLocalWiFiConnection();
    ASSERT_TRUE(tracker);
    auto thread = browsingThread();
    std::atomic<bool> done { false };
    std::atomic<int> deliveries { 0 };
    std::thread deliverer([&] {
        while (!done) {
            tracker->notifyReachabilityChanged();
            ++deliveries;
        }
    });
    int activities = 0;
    for (int round = 0; round < 300; ++round) {
        auto browser = std::make_shared<RecordingBrowser>();
        thread->perform([&] { browser->start(); }, true);
        // Let changes reach this browser before it goes, on either thread.
        const int seen = deliveries;
        // Waits for two more, because the next one may have taken its snapshot before this browser
        // was added. With seen at 7, delivery 8 may miss the browser, but delivery 9 begins after
        // it was added.
        while (deliveries < seen + 2)
            std::this_thread::yield();
        // Each browser contributes at least 1 from its own start, and deliveries that find Wi-Fi
        // reachable can add more, hence the lower bound of 300 below.
        activities += browser->starts;
        // Odd rounds stop on the browsing thread and release here, which is allowed once the
        // browser is stopped. Even rounds do both on the browsing thread through the destructor.
        if (round % 2) {
            thread->perform([&] { browser->stop(); }, true);
            browser.reset();
        } else {
            // The last reference goes on the browsing thread, which stops it.
            thread->perform([&] { browser.reset(); }, true);
        }
    }
    done = true;
    deliverer.join();
    EXPECT_GE(activities, 300);
    thread->cancel();
    thread->waitUntilFinished();
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

namespace {

// A browser whose reachability delivery waits at a gate while the delivery
// holds it, and that notes the thread it is destroyed on.
class GatedBrowser : public RecordingBrowser {
public:
    GatedBrowser(std::shared_ptr<DestroyingGate> gate, std::atomic<std::thread::id>& destroyedOn)
        : m_gate(std::move(gate)), m_destroyedOn(destroyedOn) { }
    // Runs before the base destructor that calls stop(), on the same thread, so the noted id is
    // also that of the thread doing the stopping.
    ~GatedBrowser() override { m_destroyedOn = std::this_thread::get_id(); }

    // The forwarder takes its strong reference before calling this, so while the gate is closed
    // the delivery keeps the browser alive.
    void reachabilityDidChange(MPReachability& reachability) override
    {
        m_gate->reachabilityDidChange(reachability);
        RecordingBrowser::reachabilityDidChange(reachability);
    }

private:
    std::shared_ptr<DestroyingGate> m_gate;
    std::atomic<std::thread::id>& m_destroyedOn;
};

} // namespace

// Makes a delivery the last owner of a started browser and checks that the forwarder passes that
// reference to the browsing thread instead of destroying the browser on the deliverer.
TEST(MPServiceBrowser, ABrowserLastHeldByADeliveryGoesOnItsBrowsingThread)
{
    NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
    auto tracker = MPReachability::sharedReachabilityForLocalWiFiConnection();
    ASSERT_TRUE(tracker);
    auto thread = browsingThread();
    std::thread::id browsingId;
    thread->perform([&] { browsingId = std::this_thread::get_id(); }, true);

    auto gate = std::make_shared<DestroyingGate>();
    // A default id belongs to no thread and stands for not yet destroyed. The browser keeps a
    // reference to this variable, so it must outlive the browser.
    std::atomic<std::thread::id> destroyedOn {};
    auto browser = std::make_shared<GatedBrowser>(gate, destroyedOn);
    thread->perform([&] { browser->start(); }, true);

    std::thread deliverer([&] { tracker->notifyReachabilityChanged(); });
    gate->waitUntilEntered();
    browser.reset(); // the delivery now holds the last reference
    gate->release();
    deliverer.join();
    // The final release is queued on the browsing thread and may run after the deliverer has been
    // joined, so the test waits for the id to change.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return destroyedOn.load() != std::thread::id(); }));
    EXPECT_EQ(destroyedOn.load(), browsingId) << "a started browser is stopped and destroyed where it browses";

    thread->cancel();
    thread->waitUntilFinished();
    NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}
