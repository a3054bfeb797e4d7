/*
 * Runs the shared documents tree against real files in a temporary container. Each test builds a
 * root folder object over the container's documents folder, usually after putting entries there,
 * then reaches items by relative path and checks both what the objects answer and what is left on
 * disk. Property values, locks, creation, copying, moving and deletion are checked as synchronous
 * calls. Lock time-outs and file-event refreshes finish later, so those tests wait on a condition
 * before they go on.
 */
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorage.h"

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"

namespace shared_storage_test {

using namespace documents_storage_testing;

// Replaces the sharing manager with a flag the test sets directly. Delegates are dropped, so
// changing `on` notifies nobody and takes effect only when isSharingTurnedOn() is next asked.
class SharingSwitch : public MPLocalStorageSharingManaging {
public:
    bool isSharingTurnedOn() const override { return on; }
    void addDelegate(const std::shared_ptr<MPLocalStorageSharingManagerDelegate>&) override { }
    bool on { false };
};

// Null means either that the path is not listed or that the entry is of another type, so
// EXPECT_FALSE on the result is how the tests state that an entry is kept out of the tree.
std::shared_ptr<MPSharedDocumentsStorageItem> item(const std::shared_ptr<MPSharedDocumentsStorageFolder>& folder, const std::string& path)
{
    return std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(folder->childWithPath(path));
}

// Gives the folder interface, which the tests need for copyItem, deleteChild and childWithName; a
// path that leads to a file yields null.
std::shared_ptr<MPSharedDocumentsStorageFolder> folderAt(const std::shared_ptr<MPSharedDocumentsStorageFolder>& root, const std::string& path)
{
    return std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(root->childWithPath(path));
}


TEST(MPSharedDocumentsStorage, DAVPropertiesOfFilesAndFolders)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/a b&c.pdf", "12345");
    writeFile(docs + "/.DS_Store", "x");
    std::filesystem::create_directories(docs + "/Scans");
    std::filesystem::create_directories(docs + "/Inbox");
    std::filesystem::create_directories(docs + "/Deep/.SynchronizedDocuments");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    // The ignored name is registered on the root, yet the folder bearing it sits inside Deep, so
    // the lookup at the end proves the rule reaches lower levels too.
    root->registerIgnoredFolder(".SynchronizedDocuments");
    auto file = item(root, "a b&c.pdf");
    ASSERT_TRUE(file);
    // An empty optional does not equal "", so this demands that the property exists with an empty
    // value. That differs from an unknown name such as displayname, which must give no value at
    // all.
    EXPECT_EQ(file->valueForDAVProperty("resourcetype"), "");
    EXPECT_EQ(file->valueForDAVProperty("getcontentlength"), "5");
    EXPECT_EQ(file->valueForDAVProperty("ishidden"), "false");
    EXPECT_TRUE(file->valueForDAVProperty("getlastmodified"));
    EXPECT_FALSE(file->valueForDAVProperty("displayname"));
    EXPECT_FALSE(file->valueForDAVProperty(""));
    // The path is relative to the root and starts with a slash. The space becomes %20 and the
    // ampersand %26, so no bare ampersand is left to break the XML it is placed in.
    EXPECT_EQ(file->URLPartRalativeToStorageRoot(), "/a%20b%26c.pdf");
    auto folder = item(root, "Scans");
    EXPECT_EQ(folder->valueForDAVProperty("resourcetype"), "<D:collection/>");
    EXPECT_EQ(folder->valueForDAVProperty("getcontentlength"), "0");
    // A dot file is still found by path and merely reported as hidden, whereas Inbox and the
    // ignored folder cannot be found at all.
    EXPECT_EQ(item(root, ".DS_Store")->valueForDAVProperty("ishidden"), "true");
    EXPECT_FALSE(item(root, "Inbox"));
    EXPECT_FALSE(item(root, "Deep/.SynchronizedDocuments"));
}

TEST(MPSharedDocumentsStorage, AFolderLockCoversWhatIsBelow)
{
    FreshContainer container;
    writeFile(container.documents() + "/F/Report.pdf", "x");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    auto folder = item(root, "F");
    auto file = item(root, "F/Report.pdf");
    ASSERT_TRUE(folder->lock());
    // The file has no lock of its own, but the folder's lock already covers it, so a second lock
    // below must be refused.
    EXPECT_FALSE(file->lockForTimeout(30));
    // The file object was fetched before the folder was locked, so its token has to follow the
    // folder's present state.
    EXPECT_EQ(file->lockToken(), folder->lockToken());
    // Unlocking through the file must fail and leave the folder's lock in place; only the folder
    // that holds the lock can release it.
    EXPECT_FALSE(file->unlock());
    EXPECT_TRUE(folder->isLocked());
    EXPECT_TRUE(folder->unlock());
    EXPECT_FALSE(file->isLocked());
}

TEST(MPSharedDocumentsStorage, OnlyWhatALockCreatedGoesWithTheLock)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/.keep", "mine");
    writeFile(docs + "/Report.pdf", "report");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    ASSERT_TRUE(root->createDocumentWithPreferredName("._Report.pdf", true));
    auto created = item(root, "._Report.pdf");
    ASSERT_TRUE(created->lockForTimeout(0.2));
    // Both .keep and the created file are hidden and locked for the same 0.2 seconds, so how they
    // came to exist is the difference that decides which one is deleted.
    auto kept = item(root, ".keep");
    ASSERT_TRUE(kept->lockForTimeout(0.2));
    auto visible = item(root, "Report.pdf");
    ASSERT_TRUE(visible->lock());
    EXPECT_TRUE(visible->unlock());
    // Waits for both locks to run out as well as for the deletion, so that .keep is checked after
    // its own lock has ended and not while it is still held.
    ASSERT_TRUE(spinUntil([&] { return !created->isLocked() && !kept->isLocked() && !exists(docs + "/._Report.pdf"); }));
    EXPECT_FALSE(item(root, "._Report.pdf"));
    EXPECT_EQ(readFile(docs + "/.keep"), "mine") << "a hidden file the lock did not create stays";
    EXPECT_EQ(readFile(docs + "/Report.pdf"), "report");
}

TEST(MPSharedDocumentsStorage, ClientNamesAndLinksNeverLeadOutOfTheRoot)
{
    FreshContainer container;
    std::string docs = container.documents();
    std::string outside = container.path() + "/outside";
    writeFile(outside + "/secret.txt", "secret");
    writeFile(docs + "/F/a.txt", "a");
    std::filesystem::create_directory_symlink(outside, docs + "/out");
    std::filesystem::create_symlink(outside + "/secret.txt", docs + "/secret-link.txt");
    std::filesystem::create_directory_symlink(outside, docs + "/F/out");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    EXPECT_FALSE(item(root, "out"));
    EXPECT_FALSE(item(root, "secret-link.txt"));
    // Covers empty, dot, parent, climbing, nested and absolute names. All three ways of making an
    // entry must refuse each of them, and the copy uses a valid source so that the name is the
    // reason for refusal.
    for (const std::string name : { "", ".", "..", "../escape.txt", "a/b", "/abs" }) {
        EXPECT_FALSE(root->createDocumentWithPreferredName(name)) << "'" << name << "'";
        EXPECT_FALSE(root->createSubcontainerWithPreferredName(name)) << "'" << name << "'";
        EXPECT_FALSE(root->copyItem(item(root, "F/a.txt"), name, false)) << "'" << name << "'";
    }
    // A folder object made for a link cannot write through it.
    auto linked = MPSharedDocumentsStorageFolder::create(docs + "/F/out", folderAt(root, "F"), {});
    // Making the object directly goes around the lookup that hides links, so the refusal has to
    // come from the creating call itself.
    ASSERT_TRUE(linked);
    EXPECT_FALSE(linked->createDocumentWithPreferredName("planted.txt"));
    EXPECT_FALSE(exists(outside + "/planted.txt"));
    EXPECT_FALSE(exists(container.path() + "/escape.txt"));
    EXPECT_EQ(readFile(outside + "/secret.txt"), "secret");
}

TEST(MPSharedDocumentsStorage, AFolderIsNeverCopiedOrMovedIntoItself)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/A/Sub/x.txt", "x");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    auto a = item(root, "A");
    // The target lies inside the source, so a copy would keep meeting its own output, and a move
    // would go on to remove the folder that holds the result.
    EXPECT_FALSE(folderAt(root, "A/Sub")->copyItem(a, std::nullopt, false));
    EXPECT_FALSE(folderAt(root, "A/Sub")->copyItem(a, std::nullopt, true));
    // Here the target is the source itself: the result would be A/B, still inside A, even though
    // the new name differs.
    EXPECT_FALSE(folderAt(root, "A")->copyItem(a, std::string("B"), true));
    EXPECT_EQ(readFile(docs + "/A/Sub/x.txt"), "x");
    EXPECT_FALSE(exists(docs + "/A/Sub/A"));
}

TEST(MPSharedDocumentsStorage, FailedDeletionsAndMovesAreReported)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/Locked/a.txt", "a");
    std::filesystem::create_directories(docs + "/Target");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    auto locked = folderAt(root, "Locked");
    auto a = item(root, "Locked/a.txt");
    ASSERT_TRUE(a);
    // The item is looked up before the folder becomes immutable; from then on a.txt can be read
    // but not removed from it.
    Immutable guard(docs + "/Locked");
    if (!guard.holds())
        GTEST_SKIP() << "this file system cannot make a folder immutable";
    EXPECT_FALSE(locked->deleteChild(a)) << "the entry is still there";
    EXPECT_TRUE(locked->childWithName("a.txt")) << "and still listed";
    // A move needs its source gone to succeed. As a.txt cannot be removed, the call must fail and
    // leave no copy in Target, otherwise the client would find the document twice.
    EXPECT_FALSE(folderAt(root, "Target")->copyItem(a, std::nullopt, true)) << "a move whose source cannot go";
    EXPECT_TRUE(exists(docs + "/Locked/a.txt"));
    EXPECT_FALSE(exists(docs + "/Target/a.txt"));
}

TEST(MPSharedDocumentsStorage, AMoveAnswersOnceItsSourceIsGone)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/From/a.txt", "a");
    writeFile(docs + "/To/a.txt", "old, locked");
    writeFile(docs + "/From/Tree/deep.txt", "deep");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    auto from = folderAt(root, "From");
    auto to = folderAt(root, "To");
    auto existing = item(root, "To/a.txt");
    // This lock has no timer, so if it is gone after the move, the overwrite ended it and not a
    // time-out.
    ASSERT_TRUE(existing->lock());
    EXPECT_TRUE(to->copyItem(item(root, "From/a.txt"), std::nullopt, true));
    EXPECT_FALSE(exists(docs + "/From/a.txt"));
    // The source folder's list must already lack the entry when copyItem returns, without a
    // refresh in between.
    EXPECT_FALSE(from->childWithName("a.txt"));
    EXPECT_EQ(readFile(docs + "/To/a.txt"), "a");
    EXPECT_FALSE(existing->isLocked()) << "overwriting drops the lock";
    EXPECT_TRUE(to->copyItem(item(root, "From/Tree"), std::nullopt, true));
    EXPECT_EQ(readFile(docs + "/To/Tree/deep.txt"), "deep");
    EXPECT_FALSE(exists(docs + "/From/Tree"));
    EXPECT_TRUE(to->copyItem(item(root, "To/a.txt"), std::nullopt, true)) << "onto itself: nothing to do";
}

TEST(MPSharedDocumentsStorage, CreatingAddsOneEntryAndKeepsTheOthers)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/a.txt", "a");
    auto root = MPRootSharedDocumentsStorageFolder::create();
    auto a = root->childWithName("a.txt");
    ASSERT_TRUE(root->createDocumentWithPreferredName("b.txt"));
    ASSERT_TRUE(root->createDocumentWithPreferredName("a.txt"));
    // Compares pointers: creating over an existing name must keep the same item object, so
    // references held elsewhere stay valid. The list therefore ends with two entries, not three.
    EXPECT_EQ(root->childWithName("a.txt"), a);
    EXPECT_EQ(readFile(docs + "/a.txt"), "") << "an existing name is emptied";
    EXPECT_EQ(root->children().size(), 2u);
    EXPECT_EQ(root->numberOfChildDocuments(), 2);
    ASSERT_TRUE(root->createSubcontainerWithPreferredName(".Archive"));
    EXPECT_FALSE(root->childWithName(".Archive")) << "listed after the next refresh";
    EXPECT_TRUE(root->deleteChild(a));
    EXPECT_FALSE(exists(docs + "/a.txt"));
}

TEST(MPSharedDocumentsStorage, FileEventsRefreshOnlyWhileSharing)
{
    FreshContainer container;
    std::string docs = container.documents();
    auto sharing = std::make_shared<SharingSwitch>();
    // The default manager is shared by the whole process, so it is installed before the root is
    // made and cleared at the end to keep this switch out of other tests.
    MPLocalStorageSharingManaging::setDefaultStorageSharingManager(sharing);
    auto root = MPRootSharedDocumentsStorageFolder::create();
    auto delegate = std::make_shared<RecordingContainerDelegate>();
    root->setContainerDelegate(delegate);
    EXPECT_TRUE(root->children().empty());
    // Sharing is turned on before the file is written, so that the file event arrives while
    // refreshing is allowed.
    sharing->on = true;
    writeFile(docs + "/new.txt", "x");
    // The list changes on the refreshing queue; the folder tells its delegate
    // after. An earlier refresh may be told first, so wait for the new file.
    ASSERT_TRUE(spinUntil([&] { return delegate->updates >= 1 && root->childWithName("new.txt"); }));
    MPLocalStorageSharingManaging::setDefaultStorageSharingManager(nullptr);
}

} // namespace shared_storage_test
