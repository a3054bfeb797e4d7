/*
 * Takes one redirector through a restore with nothing saved, a failed redirection, two successful
 * ones and a final restore, all on the test process's real standard error.
 */
#include "core/system/MPSystemLogRedirector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/foundation/testing/TemporaryFolder.h"

namespace {

std::string read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogRedirector, TwoRedirectionsAndOneRestoreBringBackTheOriginalStream)
{
    platform::testing::TemporaryFolder folder;
    // Device and inode numbers together identify the file behind the descriptor, so equal pairs at
    // the end show that the same stream is back.
    struct stat before;
    fstat(STDERR_FILENO, &before);
    MPSystemLogRedirector redirector;
    redirector.restoreLog(); // nothing to restore
    EXPECT_EQ(redirector.originalLogDescriptor(), -1);
    // Opening fails because O_CREAT makes the file but not its missing parent folders.
    EXPECT_FALSE(redirector.redirectLog(folder.file("missing/dir/log.txt")));
    EXPECT_EQ(redirector.originalLogDescriptor(), -1);

    ASSERT_TRUE(redirector.redirectLog(folder.file("a.txt")));
    int saved = redirector.originalLogDescriptor();
    std::fputs("to a\n", stderr);
    ASSERT_TRUE(redirector.redirectLog(folder.file("b.txt")));
    // An unchanged descriptor shows that the second redirection did not save a.txt as the
    // original.
    EXPECT_EQ(redirector.originalLogDescriptor(), saved);
    std::fputs("to b\n", stderr);
    redirector.restoreLog();
    EXPECT_EQ(redirector.originalLogDescriptor(), -1);

    struct stat after;
    fstat(STDERR_FILENO, &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_EQ(read(folder.file("a.txt")), "to a\n");
    EXPECT_EQ(read(folder.file("b.txt")), "to b\n");
}

} // namespace
