// The Dropbox items: a listing fills a folder with folders and files in
// newest-first order, their URLs the entries' Dropbox paths; a failed
// listing empties a folder but keeps its own path and date; search results
// in subfolders become children of the searched folder with their own
// paths, and the worker that made them keeps none of them, nor the folder
// or the storage, once it has handed them back; and the free name an upload takes, as a table of clashes.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxFreeName.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace dropbox_items_test {

using cloud_storage_testing::TestStorage;
using platform::dropbox::DropboxMetadata;

// Builds the record a listing or search would deliver, with only the four fields the tests vary.
// Contents stay unset unless a test fills them, and a larger date means a newer entry.
DropboxMetadata entry(const std::string& path, bool directory, double date, std::int64_t bytes = 0)
{
    DropboxMetadata metadata;
    metadata.path = path;
    metadata.isDirectory = directory;
    metadata.lastModifiedDate = platform::Date(date);
    metadata.totalBytes = bytes;
    return metadata;
}

// "F path" for a folder, "f path" for a file.
std::vector<std::string> describe(const MPStorageItems& items)
{
    std::vector<std::string> lines;
    for (const auto& item : items) {
        // The letter comes from the class of the item that was built, not from its metadata, so a
        // folder entry turned into a file item would show up as "f".
        const bool folder = std::dynamic_pointer_cast<MPDropboxCloudStorageFolder>(item) != nullptr;
        lines.push_back(std::string(folder ? "F " : "f ") + item->URL().path());
    }
    return lines;
}

// Each test starts with its own storage and a root folder that has had no listing. The fixture's
// two pointers are the test's own hold on them, which the worker test relies on when it resets
// both.
class DropboxItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = std::make_shared<TestStorage>("Dropbox");
        root = std::make_shared<MPDropboxCloudStorageFolder>(storage);
    }
    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPDropboxCloudStorageFolder> root;
};

TEST_F(DropboxItems, TheRootIsSlashWithoutMetadata)
{
    EXPECT_EQ(root->dropboxPath(), "/");
    EXPECT_FALSE(root->metadata());
    EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(DropboxItems, AListingFillsFoldersAndFilesNewestFirst)
{
    DropboxMetadata listing = entry("/", true, 50);
    // Given in the order 100, 300, 200, so neither keeping nor reversing the input would pass. The
    // folder is also the newest here; the search test below has the folder oldest, and last.
    listing.contents = std::vector<DropboxMetadata> { entry("/old.pdf", false, 100, 10), entry("/Photos", true, 300), entry("/new.pdf", false, 200, 2048) };
    root->fillContainerWithMetadata(listing);
    EXPECT_EQ(describe(root->children()), (std::vector<std::string> { "F /Photos", "f /new.pdf", "f /old.pdf" }));
    // Index 1 is the newer of the two files, after the folder dated 300. The cast doubles as a
    // check of the item's class, and the assertion stops the test before a null pointer is used.
    auto file = std::dynamic_pointer_cast<MPDropboxCloudStorageFile>(root->children()[1]);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name(), "new.pdf");
    EXPECT_EQ(file->size(), 2048);
    // The entry carries no MIME type of its own; the test sets only path, kind, date and size.
    EXPECT_EQ(file->MIMEType(), "application/pdf");
    EXPECT_EQ(file->modificationDate(), platform::Date(200));
    EXPECT_EQ(file->parent(), root);
    EXPECT_EQ(root->dropboxPath(), "/");
    ASSERT_TRUE(root->metadata());
    EXPECT_FALSE(root->metadata()->contents) << "the folder keeps its own entry, not its children's";

    // A new listing replaces the children.
    DropboxMetadata again = entry("/", true, 60);
    again.contents = std::vector<DropboxMetadata> { entry("/only.txt", false, 1) };
    root->fillContainerWithMetadata(again);
    EXPECT_EQ(describe(root->children()), (std::vector<std::string> { "f /only.txt" }));
}

TEST_F(DropboxItems, AFileTakesNewMetadataAndItsPath)
{
    auto file = std::make_shared<MPDropboxCloudStorageFile>(entry("/a.pdf", false, 1, 5), storage, root);
    // Everything read below must follow the second entry; a URL fixed at construction would still
    // say "/a.pdf".
    file->updateWithMetadata(entry("/b.pdf", false, 2, 7));
    EXPECT_EQ(file->URL().path(), "/b.pdf");
    EXPECT_EQ(file->dropboxPath(), "/b.pdf");
    EXPECT_EQ(file->size(), 7);
    EXPECT_EQ(file->modificationDate(), platform::Date(2));
}

TEST_F(DropboxItems, AFailedListingEmptiesTheFolderButKeepsItsPathAndDate)
{
    auto folder = std::make_shared<MPDropboxCloudStorageFolder>(entry("/Work", true, 400), storage, root);
    DropboxMetadata listing = entry("/Work", true, 400);
    listing.contents = std::vector<DropboxMetadata> { entry("/Work/a.pdf", false, 1) };
    folder->fillContainerWithMetadata(listing);
    // Makes sure there is a child to lose, otherwise the emptiness checked after the failure would
    // prove nothing.
    ASSERT_EQ(folder->children().size(), 1u);
    folder->cloudStorageDidFailLoadingOfContentsWithError(*storage, platform::Error("dropbox.com", 500));
    EXPECT_TRUE(folder->children().empty());
    EXPECT_EQ(folder->dropboxPath(), "/Work");
    EXPECT_EQ(folder->modificationDate(), platform::Date(400));
    EXPECT_TRUE(folder->metadata()->isDirectory);

    // The root without metadata just fails.
    root->cloudStorageDidFailLoadingOfContentsWithError(*storage, std::nullopt);
    // A failure must not invent an entry for a folder that never had one.
    EXPECT_FALSE(root->metadata());
}

TEST_F(DropboxItems, SearchResultsInSubfoldersAreChildrenOfTheSearchedFolderWithTheirOwnPaths)
{
    // Dates 10, 20 and 5 put "/r2.pdf" first and the folder last, so a folder gets no precedence
    // over newer files. The deep path must survive even though the item's parent is the searched
    // root.
    root->fillContainerWithFoundItems({ entry("/A/deep/r1.pdf", false, 10), entry("/r2.pdf", false, 20), entry("/Reports", true, 5) });
    // The items are made on a worker and handed to the main thread, so the results are not there
    // when the call returns. The run loop has to turn until they arrive.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return root->storageItemsFound().size() == 3; }));
    EXPECT_EQ(describe(root->storageItemsFound()), (std::vector<std::string> { "f /r2.pdf", "f /A/deep/r1.pdf", "F /Reports" }));
    for (const auto& found : root->storageItemsFound())
        EXPECT_EQ(found->parent(), root);

    auto empty = std::make_shared<MPDropboxCloudStorageFolder>(entry("/E", true, 1), storage, root);
    // One result is put in first on purpose: a fresh folder has no found items, so waiting for an
    // empty list would succeed at once, before the second search had done anything.
    empty->fillContainerWithFoundItems({ entry("/E/x.pdf", false, 1) });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return empty->storageItemsFound().size() == 1; }));
    empty->fillContainerWithFoundItems({});
    ASSERT_TRUE(platform::testing::spinUntil([&] { return empty->storageItemsFound().empty(); }));
}

// The hold is set up before the search starts, so the worker is caught at its hand-off and stays
// there during the checks. Anything it still owned would then keep an object alive and fail an
// expectation, instead of depending on which thread happens to finish first.
TEST_F(DropboxItems, TheSearchWorkerKeepsNothingOfTheMainThreadsOnceItHandsTheResultsBack)
{
    // The worker stays right after handing the results to the main thread.
    platform::testing::HandOffHold hold("MPDropboxCloudStorageFolder.cpp");
    root->fillContainerWithFoundItems({ entry("/A/r1.pdf", false, 10), entry("/Reports", true, 5) });
    ASSERT_TRUE(hold.waitUntilHeld());
    // The results reach the main thread although the worker is still held, so from here on only
    // leftovers on the worker's side could prolong a lifetime.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return root->storageItemsFound().size() == 2; }));
    std::weak_ptr<MPCloudStorage> weakStorage = storage;
    std::weak_ptr<MPDropboxCloudStorageFolder> weakRoot = root;
    // The front item is "/A/r1.pdf", dated 10 against 5. A weak pointer observes it without adding
    // an owner of its own.
    std::weak_ptr<MPStorageItem> weakFound = root->storageItemsFound().front();
    // Let go here, they all go here, while the worker still waits.
    root.reset();
    // Checked right away, without turning the run loop. This also requires that the found items do
    // not own their parent, since such a cycle would keep the root alive after the reset.
    storage.reset();
    EXPECT_TRUE(weakStorage.expired());
    EXPECT_TRUE(weakRoot.expired());
    EXPECT_TRUE(weakFound.expired());
    // Released only after the checks; earlier, the worker could drop a leftover pointer in time
    // and hide it.
    hold.release();
}

// Only the last dot counts, and not when it begins or ends the name, so "archive.tar.gz" is
// numbered before ".gz" and "notes." after its dot. A number already in the name is plain stem: "a
// (1).pdf" becomes "a (1) (1).pdf" rather than "a (2).pdf".
TEST(DropboxFreeName, NamesThatClashAreNumberedFromOne)
{
    struct Case {
        const char* wanted;
        std::vector<std::string> taken;
        const char* expected;
    } cases[] = {
        { "a.pdf", {}, "a.pdf" },
        { "a.pdf", { "b.pdf" }, "a.pdf" },
        { "a.pdf", { "a.pdf", "a (1).pdf" }, "a (2).pdf" },
        // The counter never goes back: a gap below is not reused.
        { "report.pdf", { "report (1).pdf", "report.pdf", "report (3).pdf", "report (2).pdf" }, "report (4).pdf" },
        { "report.pdf", { "report.pdf", "report (2).pdf" }, "report (1).pdf" },
        // Case matters.
        { "a.pdf", { "A.pdf" }, "a.pdf" },
        // No extension, no trailing dot.
        { "notes", { "notes" }, "notes (1)" },
        { "notes.", { "notes." }, "notes. (1)" },
        { ".hidden", { ".hidden" }, ".hidden (1)" },
        { "archive.tar.gz", { "archive.tar.gz" }, "archive.tar (1).gz" },
        { "a (1).pdf", { "a (1).pdf" }, "a (1) (1).pdf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPDropboxFreeName(c.wanted, c.taken), c.expected) << c.wanted;
}

// A false answer for a real candidate would be the harmful mistake, as a scan would skip a taken
// name. The shortest numbered form adds four characters: "report (1).pdf" has 6 + 4 + 4 = 14,
// while "report ().pdf" has 13 and is refused by length alone.
TEST(DropboxFreeName, OnlyTheWantedNameAndItsNumberedFormsCanClash)
{
    struct Case {
        const char* wanted;
        const char* name;
        bool mayClash;
    } cases[] = {
        { "report.pdf", "report.pdf", true },
        { "report.pdf", "report (1).pdf", true },
        { "report.pdf", "report (12).pdf", true },
        { "report.pdf", "report.txt", false },
        { "report.pdf", "report (1).txt", false },
        { "report.pdf", "report(1).pdf", false },
        { "report.pdf", "Report (1).pdf", false },
        { "report.pdf", "report ().pdf", false },
        { "report.pdf", "other.pdf", false },
        { "notes", "notes", true },
        { "notes", "notes (3)", true },
        { "notes", "notes (3).pdf", false },
        { ".hidden", ".hidden (1)", true },
        { "archive.tar.gz", "archive.tar (2).gz", true },
        { "archive.tar.gz", "archive (2).tar.gz", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPDropboxNameMayClash(c.wanted, c.name), c.mayClash) << c.wanted << " / " << c.name;
}

} // namespace dropbox_items_test
