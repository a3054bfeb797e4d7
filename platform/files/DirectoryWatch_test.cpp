/*
 * Runs real watches on temporary folders and checks which paths reach the handler, how many
 * monitors are held and when a tree counts as not fully watched. File events arrive later on the
 * watch thread, so those checks spin until the path is seen. Monitor counts are compared with a
 * count taken beforehand, because the hub is shared by the whole process.
 */
#include "platform/files/DirectoryWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace directory_watch_test {

// Filled by the handler on the watch thread and read by the test thread, hence the mutex and the
// atomic counter.
struct Seen {
    std::mutex mutex;
    std::set<std::string> paths;
    std::atomic<int> overflows { 0 };
    bool saw(const std::string& path)
    {
        std::lock_guard lock(mutex);
        return paths.contains(path);
    }
};

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

using platform::DirectoryWatch;

TEST(DirectoryWatch, ReportsChangesDeepInTheTreeAndInFoldersMadeLater)
{
    platform::testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.file("a/b"));
    // Declared before the watch and so destroyed after it; the watch's destructor stops the
    // handler before this goes away.
    Seen seen;
    auto watch = DirectoryWatch::start(folder.path(), [&](const std::vector<std::string>& paths, bool overflow) {
        std::lock_guard lock(seen.mutex);
        seen.paths.insert(paths.begin(), paths.end());
        if (overflow)
            ++seen.overflows;
    });
    EXPECT_TRUE(watch->isFullyWatched());
    touch(folder.file("a/b/deep.txt"));
    EXPECT_TRUE(platform::testing::spinUntil([&] { return seen.saw(folder.file("a/b/deep.txt")); }));

    std::filesystem::create_directories(folder.file("new"));
    EXPECT_TRUE(platform::testing::spinUntil([&] { return seen.saw(folder.file("new")); }));
    // The new folder is watched once its creation was seen.
    touch(folder.file("new/inside.txt"));
    EXPECT_TRUE(platform::testing::spinUntil([&] { return seen.saw(folder.file("new/inside.txt")); }));

    DirectoryWatch::simulateOverflowForTesting();
    // No spinning is needed: the simulated overflow returns only after the handlers have run on
    // the watch thread.
    EXPECT_EQ(seen.overflows.load(), 1);
}

TEST(DirectoryWatch, SharesOneMonitorPerFolderAndReleasesIt)
{
    platform::testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.file("a/b"));
    auto before = DirectoryWatch::monitorCountForTesting();
    auto one = DirectoryWatch::start(folder.path(), [](const auto&, bool) { });
    auto two = DirectoryWatch::start(folder.file("a"), [](const auto&, bool) { });
    // The first watch covers the folder, "a" and "a/b", which makes three. The second covers "a"
    // and "a/b" again and adds only references.
    EXPECT_EQ(DirectoryWatch::monitorCountForTesting(), before + 3);
    one.reset();
    // Only the top folder loses its last reference; "a" and "a/b" are still held by the second
    // watch.
    EXPECT_EQ(DirectoryWatch::monitorCountForTesting(), before + 2);
    two.reset();
    EXPECT_EQ(DirectoryWatch::monitorCountForTesting(), before);
}

TEST(DirectoryWatch, SymbolicLinkLoopsAreNotFollowed)
{
    platform::testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.file("a"));
    std::filesystem::create_directory_symlink(folder.path(), folder.file("a/loop"));
    auto before = DirectoryWatch::monitorCountForTesting();
    auto watch = DirectoryWatch::start(folder.path(), [](const auto&, bool) { });
    // The two are the folder and "a". The link "a/loop" is not a folder to lstat and gets no
    // monitor.
    EXPECT_EQ(DirectoryWatch::monitorCountForTesting(), before + 2);
}

TEST(DirectoryWatch, AnUnreadableFolderIsReportedAsNotWatched)
{
    // For root the access check succeeds whatever the permissions are, so the watch would not be
    // degraded.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    platform::testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.file("closed"));
    std::filesystem::permissions(folder.file("closed"), std::filesystem::perms::none);
    auto watch = DirectoryWatch::start(folder.path(), [](const auto&, bool) { });
    EXPECT_FALSE(watch->isFullyWatched());
    std::filesystem::permissions(folder.file("closed"), std::filesystem::perms::owner_all);
}

} // namespace directory_watch_test
