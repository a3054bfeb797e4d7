// The cloud storage items on the test adapter: names, visibility and paths
// below the root, preparing a file (download, then metadata checks) and a
// folder (listing), finding children by path, search results and cleaning
// up a downloaded copy.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace cloud_storage_items_test {

using cloud_storage_testing::DatedFile;
using cloud_storage_testing::TestStorage;
using Lines = std::vector<std::string>;

// Takes the notices of both delegate roles into one list, so a test can compare their order as
// well as their content. Errors are dropped; only the item's name is kept.
struct Listener : MPStorageItemDelegate, MPLocalSearchContainerDelegate {
    void storageItemDidStartPreparingForPresentation(MPStorageItem& item) override { lines.push_back("start " + item.name()); }
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override { lines.push_back("done " + item.name()); }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error&) override { lines.push_back("failed " + item.name()); }
    void containerDidStartSearch(MPStorageItemsContainer&) override { lines.push_back("search started"); }
    void containerDidFinishSearch(MPStorageItemsContainer&) override { lines.push_back("search ended"); }
    Lines lines;
};

class CloudStorageItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        storage = std::make_shared<TestStorage>("Files");
        root = std::dynamic_pointer_cast<MPCloudStorageFolder>(storage->rootItem());
    }
    // Removes the connectivity override so that it does not carry over into later tests.
    void TearDown() override { platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt); }
    // The path is appended to the storage's root address as written. The result is dereferenced
    // unchecked, so the path must give a parseable URL.
    platform::URL url(const std::string& path) { return *platform::URL::parse(storage->rootURL + path); }
    // The path counts from the storage root, not from the parent: a folder inside Docs is added as
    // "Docs/2026". The parent must be passed to match, since nothing here compares the two.
    std::shared_ptr<MPCloudStorageFolder> addFolder(const std::shared_ptr<MPCloudStorageFolder>& parent, const std::string& path)
    {
        auto folder = std::make_shared<MPCloudStorageFolder>(storage, url(path), parent);
        parent->mutableChildren().push_back(folder);
        return folder;
    }
    std::shared_ptr<DatedFile> addFile(const std::shared_ptr<MPCloudStorageFolder>& parent, const std::string& path, double date = 0)
    {
        auto file = std::make_shared<DatedFile>(storage, url(path), parent, date);
        // Appending through mutableChildren() does not drop the cached visible children, so add
        // children before the first visibleChildren() call or before a listing ends.
        parent->mutableChildren().push_back(file);
        return file;
    }

    // Declared first and therefore destroyed last, after the storage and the items that may use
    // its directory.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPCloudStorageFolder> root;
    // Items and folders hold their delegates weakly, so the fixture has to keep the listener
    // alive.
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(CloudStorageItems, NamesVisibilityAndPathsBelowTheRoot)
{
    auto docs = addFolder(root, "Docs");
    auto report = addFile(docs, "Docs/report.pdf");
    auto hidden = addFile(root, ".profile");
    EXPECT_EQ(root->humanReadableName(), "Files") << "the root shows the storage's name";
    EXPECT_EQ(report->humanReadableName(), "report.pdf");
    EXPECT_EQ(report->identifier(), "report.pdf");
    EXPECT_EQ(report->URLPartRalativeToParent(), "report.pdf");
    EXPECT_EQ(report->URLPartRalativeToStorageRoot(), "Docs/report.pdf");
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(report->isVisible());
    // Of the root's two children, Docs and .profile, only Docs counts.
    EXPECT_EQ(root->visibleChildren().size(), 1u);
    // A root URL without a final "/" gets one before the comparison.
    auto other = std::make_shared<TestStorage>("Other");
    // The address is changed before the root item is asked for, so that the root's path is "/dav".
    other->rootURL = "https://files.example.com/dav";
    // It has no parent, which shows that the path is worked out from the storage's root item and
    // not by walking up the folders.
    auto deep = std::make_shared<DatedFile>(other, *platform::URL::parse("https://files.example.com/dav/a/b.pdf"), nullptr);
    (void)other->rootItem();
    EXPECT_EQ(deep->URLPartRalativeToStorageRoot(), "a/b.pdf");
    auto outside = std::make_shared<DatedFile>(other, *platform::URL::parse("https://files.example.com/elsewhere/c.pdf"), nullptr);
    // "/elsewhere/c.pdf" does not begin with "/dav/", so the whole path comes back with its
    // leading slash.
    EXPECT_EQ(outside->URLPartRalativeToStorageRoot(), "/elsewhere/c.pdf");
    // An empty name is not visible either.
    struct Unnamed : DatedFile {
        using DatedFile::DatedFile;
        // isVisible() calls the virtual name(), so overriding it is enough to test the empty case
        // whatever the URL says.
        std::string name() const override { return ""; }
    };
    EXPECT_FALSE(std::make_shared<Unnamed>(storage, url("x"), root)->isVisible());
}

// Follows one file through its states: not downloaded, downloading, downloaded, being checked, and
// cleaned up again.
TEST_F(CloudStorageItems, AFileDownloadsOnceAndIsThenOnlyChecked)
{
    auto report = addFile(root, "report.pdf");
    report->setDelegate(listener);
    report->setMIMEType(std::string("application/pdf"));
    report->prepareForPresentation();
    EXPECT_TRUE(report->isPreparingForPresentation());
    EXPECT_EQ(storage->calls, (Lines { "download report.pdf" }));
    // The test storage answers only when told to, which lets the lines above look at the file
    // while it is still downloading.
    storage->finishDownload();
    EXPECT_FALSE(report->isPreparingForPresentation());
    ASSERT_TRUE(report->isDownloaded());
    // With a copy present, document() gives the downloaded file instead of the cloud item.
    EXPECT_EQ(report->document(), report->downloadedFile());
    EXPECT_EQ(listener->lines, (Lines { "start report.pdf", "done report.pdf" }));

    // Prepared again: only the metadata is checked.
    listener->lines.clear();
    report->prepareForPresentation();
    EXPECT_TRUE(report->isUpdating());
    // Here the updating flag alone makes the file count as preparing, because the download has
    // already ended.
    EXPECT_TRUE(report->isPreparingForPresentation());
    EXPECT_EQ(storage->calls.back(), "check report.pdf");
    storage->finishUpdate();
    EXPECT_FALSE(report->isPreparingForPresentation());
    // A check sends no start notice, so only the finish appears.
    EXPECT_EQ(listener->lines, (Lines { "done report.pdf" }));
    EXPECT_TRUE(report->thumbnail());

    // Cleaning up deletes the copy and starts over.
    const std::string copy = *report->downloadedFilePath();
    // The path is copied beforehand because cleaning up may clear the file's own record of it.
    report->cleanUp();
    EXPECT_FALSE(report->isDownloaded());
    // The copy is removed on a background queue, so the test runs the loop until the file is gone
    // instead of checking at once.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !platform::FileManager::fileExists(copy); }));
    // Without a copy the file serves as its own document again.
    EXPECT_EQ(report->document().get(), static_cast<MPStoredDocumentItem*>(report.get()));
}

// Puts a directory into the storage's temporary folder and checks that it survives: a file without
// a downloaded path must not cause anything there to be deleted.
TEST_F(CloudStorageItems, CleaningUpAFileNeverDownloadedTouchesNothing)
{
    const std::string marker = storage->tempStorageRootPath() + "/keep";
    ASSERT_TRUE(platform::FileManager::createDirectory(storage->tempStorageRootPath(), true).ok());
    ASSERT_TRUE(platform::FileManager::createDirectory(marker, false).ok());
    auto report = addFile(root, "report.pdf");
    report->cleanUp();
    EXPECT_TRUE(platform::FileManager::isDirectory(marker));
    EXPECT_FALSE(report->isDownloaded());
}

TEST_F(CloudStorageItems, AFolderIsListedAndARefreshDoesNotWait)
{
    root->setDelegate(listener);
    bool completed = false;
    root->recursiveRefreshChildrenWithCompletion([&] { completed = true; });
    // Nothing has ended the listing yet, so the completion cannot have waited for it.
    EXPECT_TRUE(completed) << "before the listing ends";
    EXPECT_FALSE(root->isDownloaded());
    EXPECT_EQ(storage->calls, (Lines { "list dav" }));
    // Plays the adapter's part by adding a child while the listing is still open. Ending it then
    // marks the folder as listed and makes the child show up.
    addFile(root, "new.pdf");
    storage->finishDownload();
    EXPECT_TRUE(root->isDownloaded());
    EXPECT_EQ(root->visibleChildren().size(), 1u);
    EXPECT_EQ(listener->lines, (Lines { "start dav", "done dav" }));
    EXPECT_TRUE(root->supportLiveSearch());
    EXPECT_EQ(root->container().get(), static_cast<MPStorageItemsContainer*>(root.get()));
}

TEST_F(CloudStorageItems, ChildrenByPath)
{
    auto docs = addFolder(root, "Docs");
    auto year = addFolder(docs, "Docs/2026");
    auto report = addFile(year, "Docs/2026/report.pdf");
    auto note = addFile(root, "note.txt");
    // The expected item is compared by pointer, so a different item with the same name would not
    // pass.
    struct Case {
        const char* path;
        MPStorageItemRef expected;
    };
    // The null cases fail for different reasons: "note.txt/x" goes through a file, which has no
    // container, "/note.txt" starts with a "/" component, and "Docs/missing/report.pdf" names an
    // absent folder.
    const Case relative[] = {
        { "", root },
        { "note.txt", note },
        { "Docs/2026/report.pdf", report },
        { "Docs/2026", year },
        { "note.txt/x", nullptr },
        { "/note.txt", nullptr },
        { "Docs/missing/report.pdf", nullptr },
    };
    for (const auto& c : relative)
        EXPECT_EQ(root->childWithPath(c.path), c.expected) << c.path;
    const Case absolute[] = {
        { "/dav/Docs/2026/report.pdf", report },
        { "/dav/note.txt", note },
        { "/other/note.txt", nullptr },
        { "", nullptr },
    };
    // Asked from the folder two levels down, so the lookup has to climb through Docs to the root
    // before it descends.
    for (const auto& c : absolute)
        EXPECT_EQ(year->childWithAbsolutePath(c.path), c.expected) << c.path;
    // An empty name finds nothing, whereas the empty path above gives the folder itself.
    EXPECT_EQ(root->childWithName(""), nullptr);
}

TEST_F(CloudStorageItems, SearchResultsComeNewestFirst)
{
    root->setSearchDelegate(listener);
    root->searchItemsWithText("report", true);
    EXPECT_EQ(storage->calls, (Lines { "search dav report" }));
    EXPECT_EQ(storage->currentlySearchedContainer().get(), static_cast<MPStorageItemsContainer*>(root.get()));
    // These items are never added to the root's children; search results are kept in a list of
    // their own.
    auto older = std::make_shared<DatedFile>(storage, url("old.pdf"), root, 100);
    auto newest = std::make_shared<DatedFile>(storage, url("new.pdf"), root, 300);
    auto middle = std::make_shared<DatedFile>(storage, url("mid.pdf"), root, 200);
    // Dates 100, 300 and 200 go in and must come out as 300, 200, 100.
    root->finishSearchItemsWithResults({ older, newest, middle });
    EXPECT_EQ(root->storageItemsFound(), (MPStorageItems { newest, middle, older }));
    EXPECT_EQ(listener->lines, (Lines { "search started", "search ended" }));
}

} // namespace cloud_storage_items_test
