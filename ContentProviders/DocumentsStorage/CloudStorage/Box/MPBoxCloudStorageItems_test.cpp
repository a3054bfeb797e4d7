// The Box storage's folders and files made from the client's records:
// URLs from names below the root "/", kinds, MIME types and sizes, the
// root's id "0", a record without a name, search results made below the
// searched folder on a worker and handed back on the main thread (the
// worker keeps none of them once it has), and a failed listing that
// empties the folder.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxTestingClient.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace box_storage_items_test {

using box_testing::file;
using box_testing::folder;
using cloud_storage_testing::TestStorage;

// "F /path" for a folder, "f /path type size" for a file, one line per child.
std::vector<std::string> describe(const MPStorageItems& children)
{
    std::vector<std::string> lines;
    for (const auto& child : children) {
        if (auto made = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(child)) {
            lines.push_back("F " + made->URL().path());
        } else if (auto made = std::dynamic_pointer_cast<MPBoxCloudStorageFile>(child)) {
            lines.push_back("f " + made->URL().path() + " " + made->MIMEType().value_or("-") + " " + std::to_string(made->size()));
        }
    }
    return lines;
}

struct SearchListener : MPLocalSearchContainerDelegate {
    void containerDidFinishSearch(MPStorageItemsContainer&) override
    {
        ++finished;
        onMainThread = platform::Thread::isMainThread();
    }
    int finished { 0 };
    bool onMainThread { false };
};

class BoxStorageItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = std::make_shared<TestStorage>("Box");
        root = std::make_shared<MPBoxCloudStorageFolder>(storage, platform::URL::fileURLWithPath("/", true), nullptr);
    }
    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPBoxCloudStorageFolder> root;
};

TEST_F(BoxStorageItems, ListingsMakeItemsBelowTheirFolder)
{
    EXPECT_EQ(root->identifier(), "0");
    EXPECT_EQ(root->URL().path(), "/");
    root->fillContainerWithItems(std::vector<platform::box::Item> {
        folder("11", "Docs", 100), file("12", "a.pdf", 300, 4096), file("13", std::nullopt, 200), file("14", "photo.JPG", 50, 7) });
    // Newest first; the record without a name is left out.
    EXPECT_EQ(describe(root->children()),
        (std::vector<std::string> { "f /a.pdf application/pdf 4096", "F /Docs", "f /photo.JPG image/jpeg 7" }));
    auto docs = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(root->childWithName("Docs"));
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->identifier(), "11");
    EXPECT_EQ(docs->modificationDate(), platform::Date(100));
    EXPECT_EQ(docs->parent(), root);
    docs->fillContainerWithItems(std::vector<platform::box::Item> { file("21", "a.pdf", 1, 1), folder("22", "Sub, with #?%") });
    EXPECT_EQ(describe(docs->children()), (std::vector<std::string> { "f /Docs/a.pdf application/pdf 1", "F /Docs/Sub, with #?%" }));
    EXPECT_EQ(docs->children()[1]->name(), "Sub, with #?%");
    // Filled again: the old children are gone; none: no children.
    docs->fillContainerWithItems(std::nullopt);
    EXPECT_TRUE(docs->children().empty());
}

TEST_F(BoxStorageItems, RecordsSetAgainMoveTheURL)
{
    root->fillContainerWithItems(std::vector<platform::box::Item> { file("12", "a.pdf", 1, 10), folder("11", "Docs") });
    auto a = std::dynamic_pointer_cast<MPBoxCloudStorageFile>(root->childWithName("a.pdf"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->identifier(), "12");
    a->setBoxFile(file("12", "b.pdf", 2, 20));
    EXPECT_EQ(a->URL().path(), "/b.pdf");
    EXPECT_EQ(a->modificationDate(), platform::Date(2));
    EXPECT_EQ(a->size(), 20);
    // A record without a name leaves the file without a URL of its own.
    a->setBoxFile(file("12", std::nullopt, 3));
    EXPECT_EQ(a->name(), "");
    EXPECT_FALSE(a->isVisible());
    auto docs = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(root->childWithName("Docs"));
    ASSERT_NE(docs, nullptr);
    docs->setBoxFolder(folder("11", "Renamed"));
    EXPECT_EQ(docs->URL().path(), "/Renamed");
    docs->setBoxFolder(folder("11", std::nullopt));
    EXPECT_EQ(docs->URL().path(), "/");
    // Without a parent a folder is the root whatever its record says.
    root->setBoxFolder(folder("99", "Top"));
    EXPECT_EQ(root->URL().path(), "/");
    EXPECT_EQ(root->identifier(), "99");
}

TEST_F(BoxStorageItems, SearchResultsComeBelowTheSearchedFolderOnTheMainThread)
{
    root->fillContainerWithItems(std::vector<platform::box::Item> { folder("11", "Docs") });
    auto docs = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(root->childWithName("Docs"));
    auto listener = std::make_shared<SearchListener>();
    docs->setSearchDelegate(listener);
    // Found in /Other, shown in /Docs.
    docs->fillContainerWithSearchedItems(std::vector<platform::box::Item> { file("31", "b.pdf", 5, 3), folder("32", "Deep") });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished == 1; }));
    EXPECT_TRUE(listener->onMainThread);
    auto found = docs->storageItemsFound();
    std::vector<std::string> paths;
    for (const auto& item : found)
        paths.push_back(item->URL().path());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> { "/Docs/Deep", "/Docs/b.pdf" }));
    // A failed search finishes with nothing.
    docs->fillContainerWithSearchedItems(std::nullopt);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished == 2; }));
    EXPECT_TRUE(docs->storageItemsFound().empty());
}

TEST_F(BoxStorageItems, TheSearchWorkerKeepsNothingOfTheMainThreadsOnceItHandsTheResultsBack)
{
    root->fillContainerWithItems(std::vector<platform::box::Item> { folder("11", "Docs") });
    auto docs = std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(root->childWithName("Docs"));
    auto listener = std::make_shared<SearchListener>();
    docs->setSearchDelegate(listener);
    // The worker stays right after handing the results to the main thread.
    platform::testing::HandOffHold hold("MPBoxCloudStorageFolder.cpp");
    docs->fillContainerWithSearchedItems(std::vector<platform::box::Item> { file("31", "b.pdf", 5, 3), folder("32", "Deep") });
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->finished == 1; }));
    ASSERT_EQ(docs->storageItemsFound().size(), 2u);
    std::weak_ptr<MPCloudStorage> weakStorage = storage;
    std::weak_ptr<MPBoxCloudStorageFolder> weakDocs = docs;
    std::weak_ptr<MPStorageItem> weakFound = docs->storageItemsFound().front();
    // Let go here, the storage, the folder and the found items go here,
    // while the worker still waits.
    docs.reset();
    root.reset();
    storage.reset();
    EXPECT_TRUE(weakStorage.expired());
    EXPECT_TRUE(weakDocs.expired());
    EXPECT_TRUE(weakFound.expired());
    hold.release();
}

TEST_F(BoxStorageItems, AFailedListingEmptiesTheFolder)
{
    root->fillContainerWithItems(std::vector<platform::box::Item> { file("12", "a.pdf") });
    ASSERT_EQ(root->children().size(), 1u);
    root->cloudStorageDidFailLoadingOfContentsWithError(*storage, platform::Error("BoxErrorDomain", 500));
    EXPECT_TRUE(root->children().empty());
}

} // namespace box_storage_items_test
