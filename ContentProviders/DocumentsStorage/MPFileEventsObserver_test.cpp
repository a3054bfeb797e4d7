/*
 * Runs the observer on temporary folders, with a listener that records reports and when they came.
 * Each test sets the delegate before run, then changes the tree or simulates a kernel condition,
 * and waits with spinUntil for a report or a state. The reports arrive on the main thread, which
 * is also the one the tests wait on. The simulated overflow and the monitor limit are static calls
 * on DirectoryWatch, so they are not tied to one observer.
 */
#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "platform/files/DirectoryWatch.h"

namespace file_events_observer_test {

using namespace documents_storage_testing;

// Keeps the paths and the arrival time of a report at the same index in both lists, so
// times.front() belongs to calls.front().
class Listener : public MPFileEventsObserverDelegate {
public:
    void fileEventsObserverDidGetEventForPaths(MPFileEventsObserver&, const std::vector<std::string>& paths) override
    {
        calls.push_back(paths);
        times.push_back(platform::Date::now());
    }
    std::vector<std::vector<std::string>> calls;
    std::vector<platform::Date> times;
};


TEST(MPFileEventsObserver, ABurstIsReportedOnceASecondAfterItsLastEvent)
{
    platform::testing::TemporaryFolder folder;
    auto observer = MPFileEventsObserver::create({ folder.path() });
    auto listener = std::make_shared<Listener>();
    observer->setDelegate(listener);
    observer->run();
    observer->run(); // running already: nothing more
    EXPECT_FALSE(observer->isWalking());
    platform::Date last;
    // The writes are about 0.02 s apart, far less than the 1 s settle delay, so the ten of them
    // count as one burst.
    for (int i = 0; i < 10; ++i) {
        writeFile(folder.file("f" + std::to_string(i)), "x");
        last = platform::Date::now();
        // Let each event reach the main thread, as a slow writer's would.
        platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.02));
    }
    ASSERT_TRUE(spinUntil([&] { return !listener->calls.empty(); }));
    EXPECT_EQ(listener->calls.front(), (std::vector<std::string> { folder.path() }));
    // last is read after the write has returned, so the event can be slightly older than it; with
    // the slack, a measured delay of 0.95 s already passes.
    EXPECT_GE(listener->times.front().timeIntervalSince(last), MPFileEventsObserver::kSettleDelay - 0.05);
    // Nothing else is pending: a marker event is the next one told.
    writeFile(folder.file("marker"), "x");
    ASSERT_TRUE(spinUntil([&] { return listener->calls.size() >= 2; }));
    // A wait left over from the burst would have been reported before the marker and made this 3.
    EXPECT_EQ(listener->calls.size(), 2u);
}

TEST(MPFileEventsObserver, AChangeDeepInTheTreeIsReported)
{
    platform::testing::TemporaryFolder folder;
    // The file exists before the observer runs, so the later write changes a file two folders down
    // and creates no folder.
    writeFile(folder.file("a/b/deep.txt"), "1");
    auto observer = MPFileEventsObserver::create({ folder.path() });
    auto listener = std::make_shared<Listener>();
    observer->setDelegate(listener);
    observer->run();
    writeFile(folder.file("a/b/deep.txt"), "2");
    ASSERT_TRUE(spinUntil([&] { return !listener->calls.empty(); }));
    EXPECT_EQ(listener->calls.front(), (std::vector<std::string> { folder.path() }));
}

TEST(MPFileEventsObserver, AfterStopNobodyIsTold)
{
    platform::testing::TemporaryFolder folder;
    auto observer = MPFileEventsObserver::create({ folder.path() });
    auto listener = std::make_shared<Listener>();
    observer->setDelegate(listener);
    observer->run();
    writeFile(folder.file("one"), "x");
    // Wait for the event to reach the main thread (the wait is armed), then stop.
    ASSERT_TRUE(spinUntil([&] { return observer->hasPendingWait(); }));
    // Stopping while a wait is armed is the point here; stopping earlier would not show that a
    // pending wait is dropped.
    observer->stop();
    EXPECT_FALSE(observer->isRunning());
    // The pending wait still runs out, but tells nobody.
    ASSERT_TRUE(spinUntil([&] { return !observer->hasPendingWait(); }));
    EXPECT_TRUE(listener->calls.empty());
}

TEST(MPFileEventsObserver, AnOverflowReportsEveryWatchedPath)
{
    platform::testing::TemporaryFolder one;
    platform::testing::TemporaryFolder two;
    auto observer = MPFileEventsObserver::create({ one.path(), two.path() });
    auto listener = std::make_shared<Listener>();
    observer->setDelegate(listener);
    observer->run();
    platform::DirectoryWatch::simulateOverflowForTesting();
    ASSERT_TRUE(spinUntil([&] { return !listener->calls.empty(); }));
    // Both paths are expected in a single report, in the order given to create.
    EXPECT_EQ(listener->calls.back(), (std::vector<std::string> { one.path(), two.path() }));
}

TEST(MPFileEventsObserver, WhereTheKernelWillNotWatchTheTreeIsWalked)
{
    platform::testing::TemporaryFolder folder;
    writeFile(folder.file("a/b/deep.txt"), "1");
    // Room for one more monitor only: the tree's three folders do not fit.
    platform::DirectoryWatch::setMonitorLimitForTesting(platform::DirectoryWatch::monitorCountForTesting() + 1);
    auto observer = MPFileEventsObserver::create({ folder.path() });
    auto listener = std::make_shared<Listener>();
    observer->setDelegate(listener);
    observer->run();
    // The limit has to hold only while run sets up its watches; the largest size_t then lifts it
    // for the tests that follow.
    platform::DirectoryWatch::setMonitorLimitForTesting(static_cast<std::size_t>(-1));
    EXPECT_TRUE(observer->isWalking());
    writeFile(folder.file("a/b/deep.txt"), "changed");
    ASSERT_TRUE(spinUntil([&] { return !listener->calls.empty(); }));
    EXPECT_EQ(listener->calls.front(), (std::vector<std::string> { folder.path() }));
}

} // namespace file_events_observer_test
