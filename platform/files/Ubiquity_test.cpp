/*
 * Runs the container queries against real folders in a temporary directory, writing the cloud's
 * side by hand. Each test sets the override on the shared instance first, since that state lasts
 * for the whole process.
 */
#include "platform/files/Ubiquity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace ubiquity_test {

void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next check.
    std::ofstream(path) << text;
}

} // namespace ubiquity_test

using platform::Ubiquity;
using ubiquity_test::writeText;

TEST(Ubiquity, NoSettingMeansNoICloud)
{
    auto& ubiquity = Ubiquity::shared();
    ubiquity.setConfiguredContainerForTesting(std::nullopt);
    platform::environment::unset("STEWARD_UBIQUITY_CONTAINER");
    EXPECT_FALSE(ubiquity.containerPath());
    EXPECT_FALSE(ubiquity.identityToken());
    EXPECT_FALSE(ubiquity.isUbiquitousItem("/tmp/a"));
}

TEST(Ubiquity, DownloadAndUploadStateFollowTheCloudFolder)
{
    platform::testing::TemporaryFolder folder;
    auto& ubiquity = Ubiquity::shared();
    std::string container = folder.file("container");
    ubiquity.setConfiguredContainerForTesting(container);
    std::filesystem::create_directories(container + "/Documents");
    EXPECT_FALSE(ubiquity.containerPath()) << "nobody signed in";
    // The container folder already exists here, so the identity file alone turns containerPath()
    // from none into a path.
    writeText(container + ".cloud/.identity", "user-a");
    ASSERT_EQ(ubiquity.containerPath(), container);
    EXPECT_EQ(ubiquity.identityToken(), "user-a");

    writeText(container + ".cloud/Documents/remote.pdf", "remote");
    std::string remote = container + "/Documents/remote.pdf";
    EXPECT_EQ(ubiquity.downloadingStatus(remote), Ubiquity::DownloadingStatus::NotDownloaded);
    EXPECT_TRUE(ubiquity.startDownloading(remote).ok());
    EXPECT_EQ(ubiquity.downloadingStatus(remote), Ubiquity::DownloadingStatus::Current);
    // Holds only because the download also copies the modification time; equal sizes would not be
    // enough.
    EXPECT_EQ(ubiquity.isUploaded(remote), true);

    writeText(container + "/Documents/local.pdf", "local");
    // The cloud has no such file, so the comparison fails and the answer is false, which is what
    // spares the file from the eviction below.
    EXPECT_EQ(ubiquity.isUploaded(container + "/Documents/local.pdf"), false);
    EXPECT_TRUE(ubiquity.evict(container + "/Documents").ok());
    EXPECT_FALSE(std::filesystem::exists(remote)) << "uploaded copies are evicted";
    EXPECT_TRUE(std::filesystem::exists(container + "/Documents/local.pdf")) << "what is not uploaded stays";
    // Leaves no container configured, so later tests do not inherit a path into the deleted
    // folder.
    ubiquity.setConfiguredContainerForTesting(std::nullopt);
}
