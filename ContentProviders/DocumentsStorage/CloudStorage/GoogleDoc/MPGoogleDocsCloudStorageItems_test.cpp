// The Google Drive storage's items made from Drive lists: folders by type,
// local names and types (Google's own documents as PDF), sizes, the root's
// identifier, a failed listing emptying the folder first, search results
// without trashed entries (an error gives none) and a search worker that
// keeps nothing of the main thread's once it hands the results back, a
// refreshed entry's new
// name, and names that cannot be one path component left out.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace google_docs_items_test {

using cloud_storage_testing::TestStorage;
using platform::google::DriveFile;
using platform::google::DriveFileList;

// Counts finished searches, which arrive through two queues, so a test waits for the count to
// reach a number before it reads the results.
struct SearchListener : MPLocalSearchContainerDelegate {
    void containerDidStartSearch(MPStorageItemsContainer&) override { }
    void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
    int finished { 0 };
};

// Size, date and trash flag stay at their defaults for the caller to set. Leaving out `link` makes
// a non-folder entry one that is exported as PDF.
DriveFile entry(std::string id, std::string name, std::optional<std::string> type, std::optional<std::string> link = std::nullopt)
{
    DriveFile file;
    file.identifier = std::move(id);
    file.name = std::move(name);
    file.mimeType = std::move(type);
    file.webContentLink = std::move(link);
    return file;
}

class GoogleDocsItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = std::make_shared<TestStorage>("Google Drive");
        storage->rootURL = "file:///";
        root = std::make_shared<MPGoogleDocsCloudStorageRootFolder>(storage, platform::URL::fileURLWithPath("/", true), nullptr);
    }
    // "F url" for a folder, "f url type size" for a file, in child order.
    static std::vector<std::string> describe(const MPStorageItems& items)
    {
        std::vector<std::string> lines;
        for (const auto& item : items) {
            // Anything that is not a Drive file counts as a folder; "-" marks a file with no type.
            if (auto file = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(item))
                lines.push_back("f " + file->URL().absoluteString() + " " + file->MIMEType().value_or("-") + " " + std::to_string(file->size()));
            else
                lines.push_back("F " + item->URL().absoluteString());
        }
        return lines;
    }

    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPGoogleDocsCloudStorageRootFolder> root;
};

TEST_F(GoogleDocsItems, ChildrenFromALists)
{
    // Asked of the same function the code uses, so the expectation holds whichever extension the
    // system prefers for plain text. An empty answer would leave "notes" unchanged and is ruled
    // out first.
    const std::string textExtension = NSString_MPMIMETypeStringExtension::extensionForMIMEType("text/plain").value_or("");
    ASSERT_FALSE(textExtension.empty());
    auto scan = entry("P1", "scan.pdf", "application/pdf", "https://content.example.com/P1");
    // The one entry with a size; the other files must report -1.
    scan.quotaBytesUsed = 2048;
    DriveFileList list;
    // Eight entries go in and five come out. D1 has no link and turns into a PDF, T1 lacks an
    // extension and gains one, T2 and the scan already match their types, and X1 to X3 are refused
    // for their names.
    list.files = {
        entry("F1", "Reports", "application/vnd.google-apps.folder"),
        entry("D1", "Report", "application/vnd.google-apps.document"),
        scan,
        entry("T1", "notes", "text/plain", "https://content.example.com/T1"),
        entry("T2", "readme.txt", "text/plain", "https://content.example.com/T2"),
        entry("X1", "..", "application/pdf", "https://content.example.com/X1"),
        entry("X2", "a/b.pdf", "application/pdf", "https://content.example.com/X2"),
        entry("X3", "", "application/pdf", "https://content.example.com/X3"),
    };
    root->fillContainerWithDocListFeed(&list);
    std::vector<std::string> lines = describe(root->children());
    // Sorting takes the folder's own order out of the comparison. Capitals sort before small
    // letters, so "F" comes first and "Report.pdf" precedes "notes".
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "F file:///Reports/",
        "f file:///Report.pdf application/pdf -1",
        "f file:///notes." + textExtension + " text/plain -1",
        "f file:///readme.txt text/plain -1",
        "f file:///scan.pdf application/pdf 2048",
    };
    EXPECT_EQ(lines, expected);

    for (const auto& child : root->children()) {
        if (auto folder = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFolder>(child)) {
            EXPECT_EQ(folder->identifier(), std::optional<std::string>("F1"));
            EXPECT_EQ(folder->parent(), root);
        } else if (auto file = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(child); file && file->name() == "Report.pdf") {
            EXPECT_EQ(file->identifier(), std::optional<std::string>("D1"));
            ASSERT_TRUE(file->driveFile());
            // The ".pdf" belongs to the local name only; the kept entry still says "Report".
            EXPECT_EQ(file->driveFile()->name, "Report");
        }
    }
    // The root was given no entry, so this comes from the root's own override.
    EXPECT_EQ(root->identifier(), std::optional<std::string>("root"));

    // A new listing replaces the children; none empties the folder.
    DriveFileList one;
    one.files = { entry("P2", "b.pdf", "application/pdf", "https://content.example.com/P2") };
    root->fillContainerWithDocListFeed(&one);
    EXPECT_EQ(describe(root->children()), (std::vector<std::string> { "f file:///b.pdf application/pdf -1" }));
    root->fillContainerWithDocListFeed(nullptr);
    EXPECT_TRUE(root->children().empty());
}

TEST_F(GoogleDocsItems, VisibilityAndDates)
{
    auto trashed = entry("T", "old.pdf", "application/pdf", "https://content.example.com/T");
    trashed.explicitlyTrashed = true;
    trashed.modifiedTime = platform::Date(1000);
    auto kept = entry("K", "new.pdf", "application/pdf", "https://content.example.com/K");
    kept.modifiedTime = platform::Date(2000);
    DriveFileList list;
    list.files = { trashed, kept };
    root->fillContainerWithDocListFeed(&list);
    // The trashed file is still a child; only isVisible and visibleChildren leave it out.
    ASSERT_EQ(root->children().size(), 2u);
    // Newest first.
    EXPECT_EQ(root->children()[0]->name(), "new.pdf");
    EXPECT_EQ(root->children()[0]->modificationDate(), platform::Date(2000));
    auto old = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(root->children()[1]);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->isVisible());
    EXPECT_TRUE(std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(root->children()[0])->isVisible());
    EXPECT_EQ(root->visibleChildren().size(), 1u);
}

TEST_F(GoogleDocsItems, AFailedListingEmptiesTheFolderFirst)
{
    DriveFileList list;
    list.files = { entry("P", "a.pdf", "application/pdf", "https://content.example.com/P") };
    root->fillContainerWithDocListFeed(&list);
    // The folder has to be filled first: starting empty, the check below would pass even if
    // nothing were cleared.
    ASSERT_EQ(root->children().size(), 1u);
    root->cloudStorageDidFailLoadingOfContentsWithError(*storage, platform::Error("DriveTest", 500));
    EXPECT_TRUE(root->children().empty());
}

TEST_F(GoogleDocsItems, SearchResults)
{
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    auto trashed = entry("T", "report-old.pdf", "application/pdf", "https://content.example.com/T");
    trashed.explicitlyTrashed = true;
    auto list = std::make_shared<DriveFileList>();
    // One of each case: a spreadsheet without a link that becomes "report.pdf", a trashed file
    // that must not show up, and a folder.
    list->files = { entry("D", "report", "application/vnd.google-apps.spreadsheet"), trashed, entry("F", "reports", "application/vnd.google-apps.folder") };
    root->fillSearchResultWithDocListFeed(list);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished == 1; }));
    auto found = describe(root->storageItemsFound());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> { "F file:///reports/", "f file:///report.pdf application/pdf -1" }));
    // Results hang below the root by URL without becoming its children.
    EXPECT_TRUE(root->children().empty());

    // An error: an empty result, not a failure.
    root->fillSearchResultWithDocListFeed(nullptr);
    // The count must reach 2, as the first search already left it at 1.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished == 2; }));
    EXPECT_TRUE(root->storageItemsFound().empty());
}

TEST_F(GoogleDocsItems, TheSearchWorkerKeepsNothingOfTheMainThreadsOnceItHandsTheResultsBack)
{
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    auto list = std::make_shared<DriveFileList>();
    list->files = { entry("P", "report.pdf", "application/pdf", "https://content.example.com/P") };
    // The worker stays right after handing the results to the main thread.
    platform::testing::HandOffHold hold("MPGoogleDocsCloudStorageFolder.cpp");
    root->fillSearchResultWithDocListFeed(list);
    // First the worker is known to be held, then the main queue delivers the results; what still
    // refers to the folder after that is the fixture, or a worker that kept too much.
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished == 1; }));
    ASSERT_EQ(root->storageItemsFound().size(), 1u);
    std::weak_ptr<MPCloudStorage> weakStorage = storage;
    std::weak_ptr<MPGoogleDocsCloudStorageRootFolder> weakRoot = root;
    // Let go here, the folder and the storage go here, while the worker
    // still waits.
    root.reset();
    storage.reset();
    // Expired means no strong reference is left anywhere, the held worker's lambda included. Had
    // that lambda copied `self` instead of moving it, the folder would still be alive.
    EXPECT_TRUE(weakStorage.expired());
    EXPECT_TRUE(weakRoot.expired());
    // Released only after the checks, since a worker that runs on destroys its lambda and would
    // hide a reference it had kept.
    hold.release();
}

TEST_F(GoogleDocsItems, ARefreshedEntryRenamesTheFile)
{
    DriveFileList list;
    // No content link, so the listing exports it as PDF and names it "Plan.pdf".
    list.files = { entry("D", "Plan", "application/vnd.google-apps.document") };
    root->fillContainerWithDocListFeed(&list);
    auto file = std::dynamic_pointer_cast<MPGoogleDocsCloudStorageFile>(root->children().front());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->URL().absoluteString(), "file:///Plan.pdf");
    auto fresh = entry("D", "Plan 2", "application/vnd.google-apps.document");
    fresh.modifiedTime = platform::Date(5000);
    file->updateWithDriveFile(fresh);
    // The space is percent-encoded: "Plan 2" reads "Plan%202".
    EXPECT_EQ(file->URL().absoluteString(), "file:///Plan%202");
    EXPECT_EQ(file->modificationDate(), platform::Date(5000));
    // A name that cannot be a path component keeps the URL.
    file->updateWithDriveFile(entry("D", "../x", "application/vnd.google-apps.document"));
    // The slash in "../x" makes isUsableName refuse it; used as it is, the name would lead out of
    // the parent's folder. The entry is replaced all the same.
    EXPECT_EQ(file->URL().absoluteString(), "file:///Plan%202");
}

} // namespace google_docs_items_test
