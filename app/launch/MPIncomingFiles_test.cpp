/*
 * Checks the way from a command-line argument to the URL the application receives, using real
 * files in temporary folders. The tests that copy files first point the container root at a folder
 * of their own, so the inbox starts there, and reset the root at the end. Most checks are tables
 * of cases; in the request table the rows share one inbox and therefore depend on their order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/launch/MPIncomingFiles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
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
    // The same file is taken twice so that the second copy meets an occupied name and has to
    // become "report-1.pdf".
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
    // Removing the permission bits does not stop a superuser from reading. The test asks access()
    // what this user can do and then expects either a successful copy (code 0) or the unreadable
    // error.
    const bool rootReadsAll = ::access(unreadable.c_str(), R_OK) == 0;
    const Case cases[] = {
        { outside.file("album"), kMPIncomingFileIsNotARegularFile },
        { outside.file("missing.pdf"), kMPIncomingFileIsNotARegularFile },
        { "/dev/null", kMPIncomingFileIsNotARegularFile },
        { unreadable, rootReadsAll ? 0 : kMPIncomingFileIsUnreadable },
    };
    for (const auto& c : cases) {
        auto copy = MPCopyIntoPlatformInbox(c.path);
        // Code 0 stands for success here, since the error codes start at 1.
        EXPECT_EQ(copy.ok(), c.code == 0) << c.path;
        if (!copy.ok()) {
            EXPECT_EQ(copy.error().code(), c.code) << c.path;
        }
    }
    // The root is shared by the whole process; it must not keep pointing at this test's folder
    // once the test has ended.
    platform::Container::setRoot("");
}

// The application as the platform reaches it: it records what it is handed.
class RecordingDelegate : public platform::ApplicationDelegate {
public:
    std::vector<std::string> opened;
    bool openURL(platform::Application&, const std::string& url, const std::string&, const platform::Value&) override
    {
        opened.push_back(url);
        // Accepts whatever arrives, so the errors expected in the table below do not come from the
        // delegate.
        return true;
    }
};

// A file, by path or by "file:" URL, reaches the application as a copy in
// the platform's inbox; a file URL of another host, a folder or a missing
// file never reaches it; other URLs pass as they are.
TEST(IncomingFiles, RequestsReachTheApplicationAsThePlatformHandsThem)
{
    platform::testing::TemporaryFolder container;
    platform::testing::TemporaryFolder home;
    platform::Container::setRoot(container.path());
    auto application = platform::Application::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    application->setDelegate(delegate);
    // The zero byte and 0xff would expose a copy that treats the content as text or stops at a
    // NUL.
    const platform::Data bytes { '%', 'P', 'D', 'F', 0x00, 0xff };
    ASSERT_TRUE(platform::FileManager::writeAtomically(home.file("my thesis.pdf"), bytes).ok());
    ::mkdir(home.file("album").c_str(), 0700);
    struct Case {
        std::string request;
        int error; // 0: handed over
        const char* copyName; // the copy in the platform's inbox, if any
    };
    // The first three rows name the same file in three ways, and each leaves a copy behind, hence
    // the plain name, then "-1", then "-2". Moving or adding a successful row changes the names
    // expected after it.
    const Case cases[] = {
        { home.file("my thesis.pdf"), 0, "my thesis.pdf" },
        { "file://" + home.path() + "/my%20thesis.pdf", 0, "my thesis-1.pdf" },
        { "file://localhost" + home.path() + "/my%20thesis.pdf", 0, "my thesis-2.pdf" },
        { "file://files.example.com" + home.path() + "/my%20thesis.pdf", kMPIncomingFileIsNotARegularFile, nullptr },
        { "file://" + home.path() + "/album", kMPIncomingFileIsNotARegularFile, nullptr },
        { "file://" + home.path() + "/missing.pdf", kMPIncomingFileIsNotARegularFile, nullptr },
        { "wexmoor://scan", 0, nullptr },
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the size check below counts the URLs of this request alone.
        delegate->opened.clear();
        auto status = MPOpenRequest(*application, c.request);
        EXPECT_EQ(status.ok() ? 0 : status.error().code(), c.error) << c.request;
        if (c.error) {
            // A refused request must fail before the application hears of it, not only return an
            // error.
            EXPECT_TRUE(delegate->opened.empty()) << c.request;
            continue;
        }
        ASSERT_EQ(delegate->opened.size(), 1u) << c.request;
        // No copy name means the request is no file, and the URL must arrive exactly as it was
        // given.
        if (!c.copyName) {
            EXPECT_EQ(delegate->opened.front(), c.request);
            continue;
        }
        const auto copy = MPPlatformInboxPath() + "/" + c.copyName;
        // The expected text is built with fileURLWithPath too, so the space in the name is escaped
        // the same way on both sides.
        EXPECT_EQ(delegate->opened.front(), platform::URL::fileURLWithPath(copy).absoluteString()) << c.request;
        EXPECT_EQ(*platform::FileManager::contentsOfFile(copy), bytes) << c.request;
    }
    // After three copies the source must still hold the bytes it started with.
    EXPECT_EQ(*platform::FileManager::contentsOfFile(home.file("my thesis.pdf")), bytes);
    platform::Container::setRoot("");
}

TEST(IncomingFiles, ArgumentsAreURLsOrPaths)
{
    struct Case {
        const char* argument;
        const char* request;
    };
    // Only the last plain name and the one starting with a digit are joined to the directory.
    // "notes:v2.txt" could be a file name as well, but "notes" is a well-formed scheme, so it
    // passes as a URL.
    const Case cases[] = {
        { "wexmoor://scan?bonjour_name=Office", "wexmoor://scan?bonjour_name=Office" },
        { "file:///tmp/a.pdf", "file:///tmp/a.pdf" },
        { "file:///tmp/my%20thesis.pdf", "file:///tmp/my%20thesis.pdf" },
        { "file:///tmp/raw name.pdf", "file:///tmp/raw name.pdf" },
        { "/tmp/a.pdf", "/tmp/a.pdf" },
        { "a.pdf", "/home/user/a.pdf" },
        { "notes:v2.txt", "notes:v2.txt" },
        { "2024:report.pdf", "/home/user/2024:report.pdf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPRequestFromArgument(c.argument, "/home/user"), c.request) << c.argument;
}

} // namespace incoming_files_test
