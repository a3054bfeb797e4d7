/*
 * Checks the order of callbacks around a write and the cancelling of a coordination that cannot
 * get its turn. The first test runs on one thread, since the callbacks come on the coordinating
 * thread. The second keeps a writer inside its accessor on one thread while a reader asks for the
 * same path on another.
 */
#include "platform/files/FileCoordinator.h"

#include <gtest/gtest.h>

#include <thread>

namespace file_coordinator_test {

// Counts the callbacks. It hands over a reacquirer, so the test can tell letting go from taking
// back.
class Presenter : public platform::FilePresenter {
public:
    explicit Presenter(std::string path) : m_path(std::move(path)) { }
    std::string presentedItemPath() const override { return m_path; }
    void relinquishPresentedItemToWriter(std::function<void(std::function<void()>)> writer) override
    {
        ++relinquished;
        writer([this] { ++reacquired; });
    }
    void presentedItemDidMoveToPath(const std::string& newPath) override { moved = newPath; }
    void presentedItemDidChange() override { ++changes; }
    int relinquished { 0 };
    int reacquired { 0 };
    int changes { 0 };
    std::string moved;

private:
    std::string m_path;
};

} // namespace file_coordinator_test

using file_coordinator_test::Presenter;
using platform::FileCoordinator;

TEST(FileCoordinator, AWriterAsksPresentersToLetGoAndTellsThemOfMoves)
{
    auto presenter = std::make_shared<Presenter>("/tmp/example/a.txt");
    FileCoordinator::addFilePresenter(presenter);
    FileCoordinator coordinator;
    bool ran = false;
    // The trailing slash is deliberate input: the presenter is registered without it and is still
    // found through the trimmed path.
    auto status = coordinator.coordinateWriting("/tmp/example/a.txt/", FileCoordinator::kWritingForMoving, [&](const std::string&) {
        ran = true;
        EXPECT_EQ(presenter->relinquished, 1);
        EXPECT_EQ(presenter->reacquired, 0);
        coordinator.itemAtPathDidMoveToPath("/tmp/example/a.txt", "/tmp/example/b.txt");
    });
    EXPECT_TRUE(status.ok());
    EXPECT_TRUE(ran);
    EXPECT_EQ(presenter->reacquired, 1);
    // The presenter records the move but keeps reporting its old path, so the lookup after the
    // accessor still finds it.
    EXPECT_EQ(presenter->changes, 1);
    EXPECT_EQ(presenter->moved, "/tmp/example/b.txt");
    FileCoordinator::removeFilePresenter(presenter.get());
}

TEST(FileCoordinator, AWaitingCoordinationCanBeCancelled)
{
    FileCoordinator holder;
    FileCoordinator waiter;
    std::atomic<bool> holding { false };
    std::atomic<bool> release { false };
    std::thread first([&] {
        auto status = holder.coordinateWriting("/tmp/example/c", 0, [&](const std::string&) {
            holding = true;
            while (!release)
                std::this_thread::yield();
        });
        EXPECT_TRUE(status.ok());
    });
    // The reader starts only once the writer has its turn; otherwise it could read first and
    // succeed.
    while (!holding)
        std::this_thread::yield();
    std::thread second([&] {
        bool ran = false;
        auto status = waiter.coordinateReading("/tmp/example/c", 0, [&](const std::string&) { ran = true; });
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.error().code(), FileCoordinator::kUserCancelledError);
        EXPECT_FALSE(ran);
    });
    // This may come before the reader has begun to wait. The flag stays set, so the reading then
    // fails at its first check.
    waiter.cancel();
    // Joined before the writer is released, so the reader's failure comes from the cancel while
    // the path is still taken.
    second.join();
    release = true;
    first.join();
}
