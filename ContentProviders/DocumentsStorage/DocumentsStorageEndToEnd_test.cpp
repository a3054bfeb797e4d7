// The default storages together, in one container for the whole program:
// the main tree under its watched root while another writer works, and the
// shared tree driven as the WebDAV server drives it.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorage.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace documents_end_to_end_test {

using namespace documents_storage_testing;

// The container is a member, so it exists as soon as the object is constructed, which happens
// during static initialization; that is why SetUp has nothing to do. Both tests run in this one
// container, and files left by the first are still there for the second.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
    }

private:
    platform::testing::TemporaryContainer m_container;
};

// The variable exists to run the registration before the tests start. googletest takes ownership
// of the raw pointer and deletes the environment itself, so nothing here may delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment());

std::string documents()
{
    return platform::Container::documentsDirectory();
}

std::shared_ptr<MPRootMainDocumentsStorageFolder> mainRoot()
{
    return MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
}

// Saves through the default main storage and waits for the answer. The callback adds 1 for success
// and 100 for failure, so one success gives 1, while a failure gives 100 and a second success 2;
// both of those fail the final comparison.
bool saveFile(const std::string& name, const std::string& contents)
{
    std::string source = platform::Container::temporaryDirectory() + "/" + name;
    writeFile(source, contents);
    int calls = 0;
    MPDocumentsStorage::defaultMainDocumentsStorage()->saveDocumentWithSourceURL(source, std::nullopt, true,
        [&](bool ok, const auto&) { calls += ok ? 1 : 100; });
    return spinUntil([&] { return calls != 0; }) && calls == 1;
}

// A picture that really decodes, because the first test waits for a thumbnail generated from it;
// placeholder text would do for the other files but not here.
std::string pngBytes()
{
    auto image = platform::Image::blank(200, 100);
    auto data = image->pngData();
    return std::string(data.begin(), data.end());
}


// The steps build on each other and on an empty documents folder, so this test has to run before
// the next one, which leaves its Club folder behind. googletest keeps the order of definition
// unless told to shuffle.
TEST(DocumentsEndToEnd, TheMainTreeFollowsItsOwnWorkAndAnotherWriter)
{
    auto root = mainRoot();
    ASSERT_EQ(root->path(), MPMainDocumentsStorageItem::standardizedPath(documents()));
    auto delegate = std::make_shared<RecordingContainerDelegate>();
    root->setContainerDelegate(delegate);
    EXPECT_EQ(root->numberOfChildDocuments(), 0);

    ASSERT_TRUE(saveFile("Report.pdf", "report"));
    ASSERT_TRUE(saveFile("photo.png", pngBytes()));
    // Another writer meanwhile.
    writeFile(documents() + "/Other/from-elsewhere.txt", "elsewhere");
    writeFile(documents() + "/dropped.txt", "dropped");
    ASSERT_TRUE(spinUntil([&] { return root->childWithName("dropped.txt") && root->childWithName("Other"); }));
    // The count takes in documents inside subfolders but not the folders themselves: Report.pdf,
    // photo.png, dropped.txt and Other/from-elsewhere.txt make 4. It is waited for separately,
    // since Other can appear in the tree before its content is counted.
    ASSERT_TRUE(spinUntil([&] { return root->numberOfChildDocuments() == 4; }));

    // The picture gets its generated thumbnail after the type icon.
    auto photo = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(root->childWithName("photo.png"));
    ASSERT_TRUE(photo);
    // Kept so that the wait below can tell the generated picture from the first one returned.
    auto icon = photo->thumbnail();
    ASSERT_TRUE(icon);
    auto thumbnailPath = MPDocumentsStorage::defaultMainDocumentsStorage()->generatedThumbnailURLForSourceURL(photo->path(), false);
    ASSERT_TRUE(spinUntil([&] { return photo->thumbnail() != icon && exists(*thumbnailPath); }));
    EXPECT_EQ(photo->thumbnail()->pixelWidth(), static_cast<int>(MPStorageThumbnailManager::defaultManager()->thumbnailSide()));
    EXPECT_GE(delegate->thumbnails, 1);

    // Search, rename, move, delete.
    bool searched = false;
    class Quiet : public MPLocalSearchContainerDelegate { };
    auto quiet = std::make_shared<Quiet>();
    root->setSearchDelegate(quiet);
    // The upper-case text has to find from-elsewhere.txt inside Other, so this covers both
    // case-insensitive matching and the descent into subfolders.
    root->searchItemsWithText("ELSE", true, [&] { searched = true; });
    ASSERT_TRUE(spinUntil([&] { return searched; }));
    EXPECT_EQ(names(root->storageItemsFound()), (std::vector<std::string> { "from-elsewhere.txt" }));

    int renamed = 0;
    // A rename is a move whose destination is the folder the item is already in.
    root->moveItem(root->childWithName("Report.pdf"), "Final.pdf", root, [&](bool ok) { renamed += ok ? 1 : 100; });
    ASSERT_TRUE(spinUntil([&] { return renamed != 0; }));
    EXPECT_EQ(renamed, 1);
    EXPECT_TRUE(root->childWithName("Final.pdf"));
    EXPECT_FALSE(root->childWithName("Report.pdf"));

    auto other = std::dynamic_pointer_cast<MPStorageItemsContainer>(root->childWithName("Other"));
    int moved = 0;
    root->moveItem(root->childWithName("dropped.txt"), "dropped.txt", other, [&](bool ok) { moved += ok ? 1 : 100; });
    ASSERT_TRUE(spinUntil([&] { return moved != 0; }));
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(readFile(documents() + "/Other/dropped.txt"), "dropped");
    // The moved file is on disk once the completion has run, but the destination's own list may
    // follow later, so the disk is checked directly and the tree is waited for.
    ASSERT_TRUE(spinUntil([&] { return other->childWithName("dropped.txt") != nullptr; }));

    int deleted = 0;
    ASSERT_TRUE(root->deleteChild(root->childWithName("Final.pdf"), [&](bool ok) { deleted += ok ? 1 : 100; }));
    ASSERT_TRUE(spinUntil([&] { return deleted != 0; }));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(exists(documents() + "/Final.pdf"));
    // Left are photo.png and, in Other, from-elsewhere.txt and dropped.txt: the move kept the
    // total at 4 and the deletion took it to 3.
    ASSERT_TRUE(spinUntil([&] { return root->numberOfChildDocuments() == 3; }));
}

// Changes go in through the shared tree and are looked for in the main one, which learns of them
// on its own time; hence a wait follows the changes. The first test's files are still present, so
// only names made here are checked, not totals.
TEST(DocumentsEndToEnd, TheMainTreeFollowsTheSharedTree)
{
    auto shared = MPDocumentsStorage::defaultSharedDocumentsStorage()->rootFolder();
    auto main = mainRoot();
    ASSERT_EQ(shared->path(), main->path());
    (void)main->children();

    // A client creates a folder and uploads a document into it.
    ASSERT_TRUE(shared->createSubcontainerWithPreferredName("Club"));
    auto club = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(shared->childWithName("Club"));
    ASSERT_TRUE(club);
    ASSERT_TRUE(club->createDocumentWithPreferredName("minutes.txt"));
    auto minutes = std::dynamic_pointer_cast<MPSharedDocumentsStorageFile>(club->childWithName("minutes.txt"));
    ASSERT_TRUE(minutes->lockForTimeout(60));
    // saveData is static and knows just a path, so the caller marks the file object as updating
    // around the write, inside the lock.
    minutes->setUpdating(true);
    ASSERT_TRUE(MPSharedDocumentsStorageFile::saveData({ 'h', 'i' }, minutes->path()));
    minutes->setUpdating(false);
    EXPECT_TRUE(minutes->unlock());
    ASSERT_TRUE(spinUntil([&] { return main->childWithPath("Club/minutes.txt") != nullptr; }));

    // Copy to the root, then move it back under another name, then delete.
    ASSERT_TRUE(shared->copyItem(minutes, std::string("copy.txt"), false));
    ASSERT_TRUE(spinUntil([&] { return main->childWithName("copy.txt") != nullptr; }));
    // The receiver is the destination folder, and the last argument turns the copy into a move.
    // The wait therefore needs both the new name in Club and the old one gone from the root.
    ASSERT_TRUE(club->copyItem(shared->childWithName("copy.txt"), std::string("moved.txt"), true));
    ASSERT_TRUE(spinUntil([&] { return main->childWithPath("Club/moved.txt") && !main->childWithName("copy.txt"); }));
    // A copy beside its source, in the same folder.
    ASSERT_TRUE(club->copyItem(club->childWithName("moved.txt"), std::string("twin.txt"), false));
    ASSERT_TRUE(spinUntil([&] { return main->childWithPath("Club/twin.txt") != nullptr; }));
    ASSERT_TRUE(club->deleteChild(club->childWithName("minutes.txt")));
    ASSERT_TRUE(spinUntil([&] { return !main->childWithPath("Club/minutes.txt"); }));
    // The bytes written to minutes.txt went through copy.txt to moved.txt, and must outlive the
    // deletion of the original.
    EXPECT_EQ(readFile(documents() + "/Club/moved.txt"), "hi");
}

} // namespace documents_end_to_end_test
