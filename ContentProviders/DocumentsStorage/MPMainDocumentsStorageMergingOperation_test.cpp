#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageMergingOperation.h"

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "platform/files/Ubiquity.h"
#include "tests/support/UbiquitySimulator.h"

namespace merging_operation_test {

using namespace documents_storage_testing;

struct Places {
    platform::testing::TemporaryFolder folder;
    testsupport::UbiquitySimulator cloud { folder.path() };
    std::string sandbox = folder.path() + "/sandbox";
    std::string container = cloud.documents();
    Places()
    {
        std::filesystem::create_directories(sandbox);
        cloud.signIn("user-a");
    }
};

// Runs a merge on the calling thread; answers whether its finish block ran.
bool runMerge(MPMergingOperationType type, const Places& places)
{
    MPMainDocumentsStorageMergingOperation operation(type, places.sandbox, places.container);
    bool finished = false;
    operation.setFinishBlock([&](MPMergingOperationType finishedType) {
        finished = true;
        EXPECT_EQ(finishedType, type);
    });
    operation.start();
    return finished;
}


TEST(MPMainDocumentsStorageMergingOperation, MergingIntoTheContainer)
{
    Places places;
    writeFile(places.sandbox + "/Inbox/handed.pdf", "inbox");
    writeFile(places.sandbox + "/Deep/Inbox/kept.pdf", "deep inbox");
    writeFile(places.sandbox + "/Report.pdf", "file vs folder");
    std::filesystem::create_directories(places.container + "/Report.pdf");
    writeFile(places.sandbox + "/newer.txt", "sandbox");
    writeFile(places.container + "/newer.txt", "container");
    setDate(places.container + "/newer.txt", 1000);
    setDate(places.sandbox + "/newer.txt", 2000);
    writeFile(places.sandbox + "/Scans/a.jpg", "a");
    std::filesystem::create_directories(places.container + "/Scans");

    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    EXPECT_TRUE(exists(places.sandbox + "/Inbox/handed.pdf")) << "the sandbox Inbox stays";
    EXPECT_EQ(readFile(places.container + "/Deep/Inbox/kept.pdf"), "deep inbox");
    EXPECT_EQ(readFile(places.container + "/Report_1.pdf"), "file vs folder");
    EXPECT_EQ(readFile(places.container + "/newer.txt"), "sandbox");
    EXPECT_FALSE(exists(places.sandbox + "/newer.txt"));
    EXPECT_EQ(readFile(places.container + "/Scans/a.jpg"), "a");
    EXPECT_FALSE(exists(places.sandbox + "/Scans")) << "an emptied folder goes";
}

TEST(MPMainDocumentsStorageMergingOperation, AnOlderSandboxDocumentIsKeptWhenItDiffers)
{
    Places places;
    writeFile(places.sandbox + "/same.txt", "same");
    writeFile(places.container + "/same.txt", "same");
    writeFile(places.sandbox + "/differs.txt", "sandbox words");
    writeFile(places.container + "/differs.txt", "container words");
    for (const char* name : { "/same.txt", "/differs.txt" }) {
        setDate(places.sandbox + name, 1000);
        setDate(places.container + name, 1000); // equally old
    }
    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    EXPECT_FALSE(exists(places.sandbox + "/same.txt")) << "an identical copy goes";
    EXPECT_EQ(readFile(places.container + "/differs.txt"), "container words");
    EXPECT_EQ(readFile(places.container + "/differs_1.txt"), "sandbox words") << "nothing is lost";
    EXPECT_FALSE(exists(places.sandbox + "/differs.txt"));
}

TEST(MPMainDocumentsStorageMergingOperation, AFolderWithEntriesLeftStays)
{
    Places places;
    writeFile(places.sandbox + "/Scans/a.jpg", "a");
    std::filesystem::create_directories(places.container + "/Scans/Stuck");
    writeFile(places.sandbox + "/Scans/Stuck/b.jpg", "b");
    {
        // Nothing can enter the container's Stuck folder: b.jpg stays behind.
        Immutable guard(places.container + "/Scans/Stuck");
        if (!guard.holds())
            GTEST_SKIP() << "this file system cannot make a folder immutable";
        EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    }
    EXPECT_EQ(readFile(places.container + "/Scans/a.jpg"), "a");
    EXPECT_EQ(readFile(places.sandbox + "/Scans/Stuck/b.jpg"), "b") << "an entry that did not move stays with its folders";
    // The next merge picks it up.
    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    EXPECT_EQ(readFile(places.container + "/Scans/Stuck/b.jpg"), "b");
    EXPECT_FALSE(exists(places.sandbox + "/Scans"));
}

TEST(MPMainDocumentsStorageMergingOperation, BringingBackKeepsWhatTheSandboxHolds)
{
    for (auto type : { MPMergingOperationTypeRestoreAll, MPMergingOperationTypeRestoreNotUploaded }) {
        Places places;
        writeFile(places.sandbox + "/saved-meanwhile.pdf", "mine");
        writeFile(places.sandbox + "/Inbox/handed.pdf", "inbox");
        writeFile(places.sandbox + "/clash.txt", "sandbox version");
        writeFile(places.container + "/uploaded.txt", "up");
        writeFile(places.container + "/Sub/pending.txt", "pending");
        writeFile(places.container + "/clash.txt", "container version");
        places.cloud.uploadNow();
        writeFile(places.container + "/Sub/pending.txt", "pending, changed"); // not uploaded now
        writeFile(places.sandbox + "/uploaded.txt", "up"); // an identical local copy
        EXPECT_TRUE(runMerge(type, places));

        EXPECT_EQ(readFile(places.sandbox + "/saved-meanwhile.pdf"), "mine") << type;
        EXPECT_EQ(readFile(places.sandbox + "/Inbox/handed.pdf"), "inbox") << type;
        EXPECT_EQ(readFile(places.sandbox + "/clash.txt"), "sandbox version") << type;
        EXPECT_EQ(readFile(places.sandbox + "/Sub/pending.txt"), "pending, changed") << type;
        EXPECT_FALSE(exists(places.container + "/Sub/pending.txt")) << "moved, not copied";
        if (type == MPMergingOperationTypeRestoreAll) {
            EXPECT_EQ(readFile(places.sandbox + "/uploaded.txt"), "up");
            EXPECT_EQ(readFile(places.sandbox + "/clash_1.txt"), "container version");
        } else {
            EXPECT_FALSE(exists(places.sandbox + "/uploaded.txt")) << "the identical copy of an iCloud document goes";
            EXPECT_FALSE(exists(places.sandbox + "/clash_1.txt"));
        }
        EXPECT_FALSE(exists(places.container + "/uploaded.txt")) << "evicted";
        EXPECT_TRUE(exists(places.cloud.cloud() + "/Documents/uploaded.txt"));
    }
}

TEST(MPMainDocumentsStorageMergingOperation, NotDownloadedDocumentsStayInICloud)
{
    Places places;
    places.cloud.addRemoteDocument("remote.pdf", "remote");
    EXPECT_TRUE(runMerge(MPMergingOperationTypeRestoreAll, places));
    EXPECT_FALSE(exists(places.sandbox + "/remote.pdf"));
}

TEST(MPMainDocumentsStorageMergingOperation, ACancelledMergeNeverFinishes)
{
    Places places;
    writeFile(places.sandbox + "/a.txt", "a");
    MPMainDocumentsStorageMergingOperation operation(MPMergingOperationTypeMergeIntoContainer, places.sandbox, places.container);
    bool finished = false;
    operation.setFinishBlock([&](MPMergingOperationType) { finished = true; });
    operation.cancel();
    operation.start();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(exists(places.sandbox + "/a.txt"));
}

TEST(MPMainDocumentsStorageMergingOperation, AContainerGoneMidwayLosesNothing)
{
    Places places;
    for (int i = 0; i < 50; ++i)
        writeFile(places.sandbox + "/f" + std::to_string(i) + ".txt", std::to_string(i));
    places.cloud.removeContainer();
    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(readFile(places.sandbox + "/f" + std::to_string(i) + ".txt"), std::to_string(i));
    EXPECT_TRUE(runMerge(MPMergingOperationTypeRestoreAll, places));
    EXPECT_EQ(readFile(places.sandbox + "/f0.txt"), "0");
}

} // namespace merging_operation_test
