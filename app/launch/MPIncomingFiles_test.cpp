#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/launch/MPIncomingFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace incoming_files_test {

TEST(IncomingFiles, CopiesRegularFilesAndLeavesTheOriginal)
{
    platform::testing::TemporaryFolder container;
    platform::testing::TemporaryFolder outside;
    platform::Container::setRoot(container.path());
    const auto original = outside.file("report.pdf");
    ASSERT_TRUE(platform::FileManager::writeAtomically(original, platform::Data { '%', 'P', 'D', 'F' }).ok());
    auto first = MPCopyIntoPlatformInbox(original);
    auto second = MPCopyIntoPlatformInbox(original);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first->lastPathComponent(), "report.pdf");
    EXPECT_EQ(second->lastPathComponent(), "report-1.pdf");
    EXPECT_TRUE(platform::FileManager::fileExists(original));
    EXPECT_EQ(*platform::FileManager::contentsOfFile(first->path()), (platform::Data { '%', 'P', 'D', 'F' }));

    ::mkdir(outside.file("album").c_str(), 0700);
    const auto unreadable = outside.file("secret.pdf");
    ASSERT_TRUE(platform::FileManager::writeAtomically(unreadable, platform::Data { 'x' }).ok());
    ::chmod(unreadable.c_str(), 0);
    struct Case {
        std::string path;
        int code;
    };
    const bool rootReadsAll = ::access(unreadable.c_str(), R_OK) == 0;
    const Case cases[] = {
        { outside.file("album"), kMPIncomingFileIsNotARegularFile },
        { outside.file("missing.pdf"), kMPIncomingFileIsNotARegularFile },
        { "/dev/null", kMPIncomingFileIsNotARegularFile },
        { unreadable, rootReadsAll ? 0 : kMPIncomingFileIsUnreadable },
    };
    for (const auto& c : cases) {
        auto copy = MPCopyIntoPlatformInbox(c.path);
        EXPECT_EQ(copy.ok(), c.code == 0) << c.path;
        if (!copy.ok()) {
            EXPECT_EQ(copy.error().code(), c.code) << c.path;
        }
    }
    platform::Container::setRoot("");
}

TEST(IncomingFiles, ArgumentsAreURLsOrPaths)
{
    struct Case {
        const char* argument;
        const char* request;
    };
    const Case cases[] = {
        { "wexmoor://scan?bonjour_name=Office", "wexmoor://scan?bonjour_name=Office" },
        { "file:///tmp/a.pdf", "file:///tmp/a.pdf" },
        { "/tmp/a.pdf", "/tmp/a.pdf" },
        { "a.pdf", "/home/user/a.pdf" },
        { "notes:v2.txt", "notes:v2.txt" },
        { "2024:report.pdf", "/home/user/2024:report.pdf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPRequestFromArgument(c.argument, "/home/user"), c.request) << c.argument;
}

} // namespace incoming_files_test
