/*
 * Runs real merges over a temporary sandbox and a simulated iCloud container, then reads both
 * trees to see where each document ended up. The tests prepare files with chosen contents and
 * dates, run the operation on their own thread and check the result directly, with no waiting.
 * They cover both directions, name clashes, entries that cannot move, cancellation and a container
 * that has disappeared. A common thread is that contents found in one place only must still be
 * readable somewhere after the run.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageMergingOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "platform/files/Ubiquity.h"
#include "tests/support/UbiquitySimulator.h"

namespace merging_operation_test {

using namespace documents_storage_testing;

// The order of the members matters: they are initialised from top to bottom, and the simulator and
// both paths are built from the ones above them. Signing in comes last, in the constructor's body.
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
    // The operation lives only inside this call, so the finish block can hold `finished` and
    // `type` by reference.
    MPMainDocumentsStorageMergingOperation operation(type, places.sandbox, places.container);
    bool finished = false;
    operation.setFinishBlock([&](MPMergingOperationType finishedType) {
        finished = true;
        EXPECT_EQ(finishedType, type);
    });
    // `start` does the work before it returns, which is why the callers can look at the files
    // straight away.
    operation.start();
    return finished;
}


TEST(MPMainDocumentsStorageMergingOperation, MergingIntoTheContainer)
{
    Places places;
    writeFile(places.sandbox + "/Inbox/handed.pdf", "inbox");
    // An Inbox below the top level is an ordinary folder and has to be merged, in contrast to the
    // one above.
    writeFile(places.sandbox + "/Deep/Inbox/kept.pdf", "deep inbox");
    writeFile(places.sandbox + "/Report.pdf", "file vs folder");
    // A folder named like a document forces the clash of kinds that sends the document to
    // "Report_1.pdf".
    std::filesystem::create_directories(places.container + "/Report.pdf");
    writeFile(places.sandbox + "/newer.txt", "sandbox");
    writeFile(places.container + "/newer.txt", "container");
    // Dates are set after both files are written, as writing would change them again. With 2000
    // against 1000 the sandbox copy is the newer one and replaces the container's.
    setDate(places.container + "/newer.txt", 1000);
    setDate(places.sandbox + "/newer.txt", 2000);
    writeFile(places.sandbox + "/Scans/a.jpg", "a");
    // With a folder on both sides the entries are merged one by one, and the sandbox folder is
    // removed only afterwards; without this line it would simply be moved whole.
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
    // Equal dates are the edge of the rule: 1000 is not greater than 1000, so the container's copy
    // keeps the name and the contents decide what becomes of the sandbox's.
    for (const char* name : { "/same.txt", "/differs.txt" }) {
        setDate(places.sandbox + name, 1000);
        setDate(places.container + name, 1000); // equally old
    }
    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    EXPECT_FALSE(exists(places.sandbox + "/same.txt")) << "an identical copy goes";
    EXPECT_EQ(readFile(places.container + "/differs.txt"), "container words");
    // The texts have 13 and 15 bytes, so the difference already shows in the sizes. The sandbox
    // text then moves to the first free name.
    EXPECT_EQ(readFile(places.container + "/differs_1.txt"), "sandbox words") << "nothing is lost";
    EXPECT_FALSE(exists(places.sandbox + "/differs.txt"));
}

// A sandbox item that cannot take its name in the container (a namesake of
// the other kind, or a different, newer document) goes beside it under
// "_1". Whatever already holds that name, older or newer, a file or a
// folder, stays as it is: the item takes the next free name instead.
TEST(MPMainDocumentsStorageMergingOperation, AFallbackNameNeverReplacesWhatIsThere)
{
    // The first enumeration says what holds the item's own name in the container, the second what
    // already holds its fallback names. `landsAt` is the name that should be free after both.
    enum class Namesake { Folder, NewerDifferentFile, File };
    enum class Taken { OlderFile, NewerFile, Folder, OlderFileAndNext };
    struct Case {
        const char* label;
        bool sourceIsFolder;
        Namesake namesake;
        Taken taken;
        const char* landsAt;
    };
    const Case cases[] = {
        { "file vs folder, _1 an older file", false, Namesake::Folder, Taken::OlderFile, "Report_1_1.pdf" },
        { "file vs folder, _1 a newer file", false, Namesake::Folder, Taken::NewerFile, "Report_1_1.pdf" },
        { "file vs folder, _1 a folder", false, Namesake::Folder, Taken::Folder, "Report_1_1.pdf" },
        { "file vs folder, _1 and _1_1 older files", false, Namesake::Folder, Taken::OlderFileAndNext, "Report_1_1_1.pdf" },
        { "older file, _1 an older file", false, Namesake::NewerDifferentFile, Taken::OlderFile, "Report_1_1.pdf" },
        { "older file, _1 a newer file", false, Namesake::NewerDifferentFile, Taken::NewerFile, "Report_1_1.pdf" },
        { "older file, _1 a folder", false, Namesake::NewerDifferentFile, Taken::Folder, "Report_1_1.pdf" },
        { "folder vs file, _1 an older file", true, Namesake::File, Taken::OlderFile, "Scans_1_1" },
        { "folder vs file, _1 a newer file", true, Namesake::File, Taken::NewerFile, "Scans_1_1" },
        { "folder vs file, _1 a folder", true, Namesake::File, Taken::Folder, "Scans_1_1" },
        { "folder vs file, _1 and _1_1 older files", true, Namesake::File, Taken::OlderFileAndNext, "Scans_1_1_1" },
    };
    constexpr long older = 1000;
    // The source's date lies between the other two, so the fallback name is held once by an older
    // and once by a newer file. Were dates compared there as well, the older one would be
    // replaced.
    constexpr long sourceDate = 2000;
    constexpr long newer = 3000;
    for (const auto& c : cases) {
        // Each case gets fresh folders, so nothing left by an earlier one can take a name.
        Places places;
        const std::string name = c.sourceIsFolder ? "Scans" : "Report.pdf";
        const std::string firstFallback = c.sourceIsFolder ? "Scans_1" : "Report_1.pdf";
        const std::string secondFallback = c.sourceIsFolder ? "Scans_1_1" : "Report_1_1.pdf";
        // Every file the container holds before the merge, with its contents.
        std::vector<std::pair<std::string, std::string>> before;
        // Writes a container file, dates it and records it in `before`, so that the check after
        // the merge covers each file placed this way without a list of its own.
        auto containerFile = [&](const std::string& path, const std::string& contents, long date) {
            writeFile(places.container + "/" + path, contents);
            setDate(places.container + "/" + path, date);
            before.emplace_back(path, contents);
        };
        if (c.sourceIsFolder) {
            writeFile(places.sandbox + "/Scans/page.jpg", "sandbox page");
            setDate(places.sandbox + "/Scans/page.jpg", sourceDate);
        } else {
            writeFile(places.sandbox + "/Report.pdf", "sandbox report");
            setDate(places.sandbox + "/Report.pdf", sourceDate);
        }
        // A namesake document is dated 3000 against the source's 2000, so it wins its name and the
        // sandbox document needs a fallback. A namesake folder does that by its kind alone.
        if (c.namesake == Namesake::Folder)
            containerFile(name + "/inside.txt", "entry of the container's folder", older);
        else
            containerFile(name, "container's document", newer);
        switch (c.taken) {
        case Taken::OlderFile:
            containerFile(firstFallback, "an older document", older);
            break;
        case Taken::NewerFile:
            containerFile(firstFallback, "a newer document", newer);
            break;
        case Taken::Folder:
            // Holds an older entry named like the sandbox folder's.
            containerFile(firstFallback + "/page.jpg", "an older page", older);
            // Were the sandbox folder merged into this one, its page dated 2000 would replace the
            // page dated 1000, and the check of `before` would show it.
            break;
        case Taken::OlderFileAndNext:
            containerFile(firstFallback, "an older document", older);
            // With "_1" and "_1_1" both taken the search needs a third step, so "Report.pdf" lands
            // at "Report_1_1_1.pdf" and "Scans" at "Scans_1_1_1".
            containerFile(secondFallback, "another older document", older);
            break;
        }

        EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places)) << c.label;

        // Looks at the bystanders first: files that were in the container must keep both their
        // place and their contents.
        for (const auto& [path, contents] : before)
            EXPECT_EQ(readFile(places.container + "/" + path), contents) << c.label << ": " << path << " was replaced";
        const std::string landed = places.container + "/" + c.landsAt;
        if (c.sourceIsFolder)
            EXPECT_EQ(readFile(landed + "/page.jpg"), "sandbox page") << c.label;
        else
            EXPECT_EQ(readFile(landed), "sandbox report") << c.label;
        // The item must have been moved and not copied, or the next merge would find it again and
        // add another "_1".
        EXPECT_FALSE(exists(places.sandbox + "/" + name)) << c.label;
    }
}

TEST(MPMainDocumentsStorageMergingOperation, AFolderWithEntriesLeftStays)
{
    Places places;
    writeFile(places.sandbox + "/Scans/a.jpg", "a");
    // Stuck exists on both sides, so the merge goes into it and tries to move b.jpg alone;
    // otherwise the folder would be moved whole and the guard would not be met.
    std::filesystem::create_directories(places.container + "/Scans/Stuck");
    writeFile(places.sandbox + "/Scans/Stuck/b.jpg", "b");
    {
        // Nothing can enter the container's Stuck folder: b.jpg stays behind.
        Immutable guard(places.container + "/Scans/Stuck");
        // Without a folder that really refuses entries b.jpg would move and the test would prove
        // nothing, so it is skipped.
        if (!guard.holds())
            GTEST_SKIP() << "this file system cannot make a folder immutable";
        // The finish block is expected although one entry fails, since a failed move does not stop
        // the run. The guard ends with this block, which opens the folder for the second merge.
        EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    }
    EXPECT_EQ(readFile(places.container + "/Scans/a.jpg"), "a");
    EXPECT_EQ(readFile(places.sandbox + "/Scans/Stuck/b.jpg"), "b") << "an entry that did not move stays with its folders";
    // The next merge picks it up.
    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    EXPECT_EQ(readFile(places.container + "/Scans/Stuck/b.jpg"), "b");
    // Folders are emptied from the inside out: Stuck goes once b.jpg has left, and only then is
    // Scans empty as well.
    EXPECT_FALSE(exists(places.sandbox + "/Scans"));
}

TEST(MPMainDocumentsStorageMergingOperation, BringingBackKeepsWhatTheSandboxHolds)
{
    // Both ways of bringing documents back start from the same files, so the branches further down
    // show exactly where they differ.
    for (auto type : { MPMergingOperationTypeRestoreAll, MPMergingOperationTypeRestoreNotUploaded }) {
        Places places;
        writeFile(places.sandbox + "/saved-meanwhile.pdf", "mine");
        writeFile(places.sandbox + "/Inbox/handed.pdf", "inbox");
        writeFile(places.sandbox + "/clash.txt", "sandbox version");
        writeFile(places.container + "/uploaded.txt", "up");
        writeFile(places.container + "/Sub/pending.txt", "pending");
        writeFile(places.container + "/clash.txt", "container version");
        places.cloud.uploadNow();
        // Changing the file after the upload makes it the one document that iCloud does not have
        // in its present form. Both types must therefore move it into the sandbox.
        writeFile(places.container + "/Sub/pending.txt", "pending, changed"); // not uploaded now
        // Written with the same contents as the uploaded document, to see what happens to a
        // duplicate.
        writeFile(places.sandbox + "/uploaded.txt", "up"); // an identical local copy
        EXPECT_TRUE(runMerge(type, places));

        EXPECT_EQ(readFile(places.sandbox + "/saved-meanwhile.pdf"), "mine") << type;
        EXPECT_EQ(readFile(places.sandbox + "/Inbox/handed.pdf"), "inbox") << type;
        EXPECT_EQ(readFile(places.sandbox + "/clash.txt"), "sandbox version") << type;
        EXPECT_EQ(readFile(places.sandbox + "/Sub/pending.txt"), "pending, changed") << type;
        EXPECT_FALSE(exists(places.container + "/Sub/pending.txt")) << "moved, not copied";
        if (type == MPMergingOperationTypeRestoreAll) {
            // Here the identical copy makes room for the container's document, so the name is
            // still filled at the end. The two versions of clash.txt differ, so the container's
            // comes in beside the sandbox's.
            EXPECT_EQ(readFile(places.sandbox + "/uploaded.txt"), "up");
            EXPECT_EQ(readFile(places.sandbox + "/clash_1.txt"), "container version");
        } else {
            // Here an uploaded document is not brought back; only its identical sandbox copy is
            // removed. The differing clash.txt is left alone, so no "_1" appears.
            EXPECT_FALSE(exists(places.sandbox + "/uploaded.txt")) << "the identical copy of an iCloud document goes";
            EXPECT_FALSE(exists(places.sandbox + "/clash_1.txt"));
        }
        EXPECT_FALSE(exists(places.container + "/uploaded.txt")) << "evicted";
        // Eviction removes the local copy only, so the document must still be found on the cloud's
        // side.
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
    // Cancelling before the start makes the outcome certain, with no race between the merge and
    // the cancellation: no file may move and the finish block may not run.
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
    // The container goes after the operation's inputs are prepared but before it runs, so the
    // moves have no folder to enter and each file has to stay in the sandbox.
    places.cloud.removeContainer();
    EXPECT_TRUE(runMerge(MPMergingOperationTypeMergeIntoContainer, places));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(readFile(places.sandbox + "/f" + std::to_string(i) + ".txt"), std::to_string(i));
    // Bringing documents back from a container that is gone must end normally as well, and must
    // not touch what the sandbox holds.
    EXPECT_TRUE(runMerge(MPMergingOperationTypeRestoreAll, places));
    EXPECT_EQ(readFile(places.sandbox + "/f0.txt"), "0");
}

} // namespace merging_operation_test
