// Availability of a port that accepts, one that refuses, and one that never
// answers (a listener whose backlog is full and which never accepts).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "discovery/service/MPServiceAvailability.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ChildProcess.h"


namespace service_availability_test {

// Counts the two callbacks separately, so a test can show which of the two paths a result took.
struct Recorder : MPServiceAvailabilityDelegate {
    int tests = 0, changes = 0;
    void serviceAvailabilityTrackerDidTestAvailability(MPServiceAvailability&) override { ++tests; }
    void serviceAvailabilityTrackerDidTrackAvailabilityChange(MPServiceAvailability&) override { ++changes; }
};

// Leaves the change callback to the empty default, which exercises a delegate that implements one
// operation.
struct OnlyTests : MPServiceAvailabilityDelegate {
    int tests = 0;
    void serviceAvailabilityTrackerDidTestAvailability(MPServiceAvailability&) override { ++tests; }
};

// A loopback listener; with `full` it never accepts and its queue is filled.
class Listener {
public:
    explicit Listener(bool full)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address has port 0, so the kernel picks a free port and getsockname reads it back
        // for the tests to connect to.
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Nothing here calls accept: with a backlog of 16 the kernel completes handshakes by
        // itself, which is enough for a connection to count as available.
        listen(m_fd, full ? 0 : 16);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (!full)
            return;
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, because a blocking connect would hang the constructor as soon as the
            // queue is full.
            int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(c);
        }
        // The queue is full once a filler's handshake has completed; the
        // kernel drops the others' attempts from then on.
        filled = testsupport::waitUntil([&] {
            for (int c : m_fillers) {
                pollfd p { c, POLLOUT, 0 };
                int error = 0;
                socklen_t size = sizeof error;
                // A socket also becomes writable when its connection fails, so SO_ERROR must be 0
                // before the filler counts as connected.
                if (poll(&p, 1, 0) == 1 && getsockopt(c, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                    return true;
            }
            return false;
        }, 30);
    }
    ~Listener()
    {
        for (int c : m_fillers)
            close(c);
        close(m_fd);
    }
    unsigned port = 0;
    bool filled = false;

private:
    int m_fd = -1;
    std::vector<int> m_fillers;
};

std::shared_ptr<MPIPAddress> loopback(unsigned port) { return MPIPAddress::addressWithString(std::string_view("127.0.0.1"), port); }

// Checks both outcomes of a single test: status 0 for the listening port and a non-zero status for
// the refusing one, each reported once.
TEST(MPServiceAvailability, OneShotTests)
{
    Listener open(false);
    auto up = std::make_shared<MPServiceAvailability>(loopback(open.port));
    auto recorder = std::make_shared<Recorder>();
    up->setDelegate(recorder);
    up->testServiceAvailability();
    platform::testing::spinUntil([&] { return recorder->tests > 0; }, 30);
    EXPECT_EQ(recorder->tests, 1);
    EXPECT_TRUE(up->isAvailable());
    // The run loop and facade are dropped after the delegate call, within the same handler, so
    // both are gone once the spin returns.
    EXPECT_FALSE(up->runLoop());
    EXPECT_FALSE(up->socketFacade());

    auto down = std::make_shared<MPServiceAvailability>(loopback(static_cast<unsigned>(testsupport::freeLoopbackPort())));
    auto other = std::make_shared<Recorder>();
    down->setDelegate(other);
    down->testServiceAvailability();
    platform::testing::spinUntil([&] { return other->tests > 0; }, 30);
    EXPECT_EQ(other->tests, 1);
    EXPECT_FALSE(down->isAvailable());
    // The condition never holds, so this runs the loop for the whole 0.3 and gives a repeated
    // report the chance to appear.
    platform::testing::spinUntil([] { return false; }, 0.3);
    EXPECT_EQ(other->tests, 1);
}

// Follows a tracker through its first change, an ignored second start and both kinds of stop, then
// tracks a port that refuses.
TEST(MPServiceAvailability, TrackingReportsOnlyChanges)
{
    Listener open(false);
    auto loop = platform::RunLoop::current();
    auto tracker = std::make_shared<MPServiceAvailability>(loopback(open.port));
    auto recorder = std::make_shared<Recorder>();
    tracker->setDelegate(recorder);
    tracker->startTrackingInRunLoop(loop, platform::kDefaultRunLoopMode);
    tracker->startTrackingInRunLoop(loop, "other-mode"); // ignored
    platform::testing::spinUntil([&] { return recorder->changes > 0; }, 30);
    EXPECT_EQ(recorder->changes, 1);
    EXPECT_TRUE(tracker->isAvailable());
    // The timer is armed after the change is reported, so it shows that the next attempt is
    // already planned.
    EXPECT_TRUE(tracker->hasPollingTimerForTesting());
    // Still the first mode: the second start returned before storing anything.
    EXPECT_EQ(tracker->runLoopMode(), platform::kDefaultRunLoopMode);
    EXPECT_EQ(recorder->tests, 0);

    // Another run loop or mode leaves the tracker running; the right one stops it.
    tracker->stopTrackingInRunLoop(loop, "other-mode");
    // The tracking flag is cleared whatever loop and mode are passed, whereas the timer, facade
    // and availability are touched when both match.
    EXPECT_FALSE(tracker->isTracking());
    EXPECT_TRUE(tracker->hasPollingTimerForTesting());
    tracker->stopTrackingInRunLoop(loop, platform::kDefaultRunLoopMode);
    EXPECT_FALSE(tracker->hasPollingTimerForTesting());
    EXPECT_FALSE(tracker->isAvailable());

    // A printer that refuses is never reported while tracking.
    auto down = std::make_shared<MPServiceAvailability>(loopback(static_cast<unsigned>(testsupport::freeLoopbackPort())));
    auto onlyTests = std::make_shared<OnlyTests>();
    down->setDelegate(onlyTests);
    down->startTrackingInRunLoop(loop, platform::kDefaultRunLoopMode);
    platform::testing::spinUntil([] { return false; }, 1);
    // While tracking, a result goes to the change path, so the test callback stays at 0 even
    // though an attempt has finished.
    EXPECT_EQ(onlyTests->tests, 0);
    // In tracking, the timer is armed once a result has arrived, so its presence proves that the
    // refusal was handled and the silence above is not just a slow connection.
    EXPECT_TRUE(down->hasPollingTimerForTesting());
}

// With the queue full the kernel drops the handshake, so the connection neither succeeds nor fails
// and the test stays pending.
TEST(MPServiceAvailability, NeverAnsweringAddressReportsNothingAndStopDiscardsTheTest)
{
    Listener full(true);
    // Without a full queue the connection would succeed and the checks below would fail for the
    // wrong reason.
    ASSERT_TRUE(full.filled);
    auto tracker = std::make_shared<MPServiceAvailability>(loopback(full.port));
    auto recorder = std::make_shared<Recorder>();
    tracker->setDelegate(recorder);
    tracker->testServiceAvailability();
    platform::testing::spinUntil([] { return false; }, 1.5);
    EXPECT_EQ(recorder->tests, 0);
    // The facade is released when a result is handled, so one still held means the attempt is
    // open.
    EXPECT_TRUE(tracker->socketFacade());
    // Releasing the tracker during the test: no late result.
    tracker.reset();
    // The connect handler holds the tracker weakly; running the loop here would bring out a result
    // delivered after its release.
    platform::testing::spinUntil([] { return false; }, 0.5);
    EXPECT_EQ(recorder->tests, 0);
}

} // namespace service_availability_test
