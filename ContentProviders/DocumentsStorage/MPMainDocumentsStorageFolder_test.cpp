/*
 * Drives a documents folder against a real directory tree and checks both the disk and the items
 * the folder reports. A typical test writes files, builds a root over them, starts an operation
 * and spins until its completion has changed a captured flag or counter. Only then does it read
 * the result, because completions arrive on the main thread, which the test itself occupies. Tests
 * about refreshing and deleting list the folder before they change the disk, so that they exercise
 * a list already held and not a first reading. Objects are compared by pointer where an item has
 * to survive a refresh or a second search.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"

namespace main_storage_folder_test {

using namespace documents_storage_testing;

// A null parent makes this folder the top of its tree. "Inbox" is left out of the children and the
// counts, yet a recursive search still looks inside it.
std::shared_ptr<MPMainDocumentsStorageFolder> rootAt(const std::string& path)
{
    return MPMainDocumentsStorageFolder::create(path, nullptr, std::set<std::string> { "Inbox" });
}

// Returns whether the completion came. The refresh needs the main thread before it can complete,
// so a plain blocking wait here would deadlock; hence the spinning.
bool refresh(const std::shared_ptr<MPMainDocumentsStorageFolder>& folder)
{
    bool done = false;
    folder->recursiveRefreshChildrenWithCompletion([&] { done = true; });
    return spinUntil([&] { return done; });
}

// Completions are counted, not just flagged, so a test can ask for exactly one call.
struct Outcome {
    int calls { 0 };
    bool success { false };
    std::optional<std::string> path;
};

// The folder keeps its search delegate by weak pointer, so a test has to hold the listener in a
// local variable for as long as it searches.
class SearchListener : public MPLocalSearchContainerDelegate {
public:
    void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
    int finished { 0 };
};


TEST(MPMainDocumentsStorageFolder, SavingPicksTheFirstFreeName)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/Report.pdf", "old");
    writeFile(docs + "/Report_1.pdf", "old");
    writeFile(container.path() + "/in/Report.pdf", "new");
    writeFile(container.path() + "/in/a.jpg", "jpg");
    auto root = rootAt(docs);
    // Lists the folder before the save, so that the lookup by name further down tests whether the
    // save reached the folder's list.
    ASSERT_EQ(root->children().size(), 2u);

    Outcome saved;
    // Without a preferred name the source's own name is used. Report.pdf and Report_1.pdf are
    // taken, so the number before the extension goes up to 2. Passing false leaves the source in
    // place, and it is used again below.
    root->saveDocumentWithSourceURL(container.path() + "/in/Report.pdf", std::nullopt, false, [&](bool ok, const auto& path) {
        ++saved.calls;
        saved.success = ok;
        saved.path = path;
    });
    ASSERT_TRUE(spinUntil([&] { return saved.calls == 1; }));
    EXPECT_TRUE(saved.success);
    EXPECT_EQ(saved.path, docs + "/Report_2.pdf");
    EXPECT_EQ(readFile(docs + "/Report_2.pdf"), "new");
    EXPECT_TRUE(root->childWithName("Report_2.pdf"));

    Outcome renamed;
    // The preferred name has no extension and takes the source's: "Scan" and a.jpg give Scan.jpg.
    // Passing true makes this a move.
    root->saveDocumentWithSourceURL(container.path() + "/in/a.jpg", std::string("Scan"), true, [&](bool ok, const auto& path) {
        ++renamed.calls;
        renamed.success = ok;
        renamed.path = path;
    });
    ASSERT_TRUE(spinUntil([&] { return renamed.calls == 1; }));
    EXPECT_EQ(renamed.path, docs + "/Scan.jpg");
    EXPECT_FALSE(exists(container.path() + "/in/a.jpg")) << "moved";

    Outcome refused;
    // The source exists, so the name alone causes the refusal. It is reported through the
    // completion like other outcomes, not by silence.
    root->saveDocumentWithSourceURL(container.path() + "/in/Report.pdf", std::string(".."), false, [&](bool ok, const auto& path) {
        ++refused.calls;
        refused.success = ok;
    });
    ASSERT_TRUE(spinUntil([&] { return refused.calls == 1; }));
    EXPECT_FALSE(refused.success);
}

TEST(MPMainDocumentsStorageFolder, MoveAndRenameRefuseNamesThatAreNoFileNames)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/Keep/inside.txt", "keep");
    writeFile(docs + "/a.txt", "a");
    writeFile(docs + "/Folder/b.txt", "b");
    auto root = rootAt(docs);
    auto target = std::dynamic_pointer_cast<MPStorageItemsContainer>(root->childWithName("Keep"));
    ASSERT_TRUE(target);
    // Joined to the target's path, "" and "." would mean Keep itself and ".." its parent, while
    // "x/y" would reach into another folder. Each name is tried on a document and on a folder.
    for (const std::string name : { "", ".", "..", "/", "x/y" }) {
        for (const std::string item : { "a.txt", "Folder" }) {
            Outcome moved;
            // The item is looked up again in every pass, so it must still be in the root after the
            // refusals before it.
            root->moveItem(root->childWithName(item), name, target, [&](bool ok) {
                ++moved.calls;
                moved.success = ok;
            });
            ASSERT_TRUE(spinUntil([&] { return moved.calls == 1; }));
            EXPECT_FALSE(moved.success) << item << " → '" << name << "'";
        }
    }
    // The target's content is checked too: a move onto "" or "." could have replaced Keep with the
    // moved item.
    EXPECT_EQ(readFile(docs + "/Keep/inside.txt"), "keep");
    EXPECT_EQ(readFile(docs + "/a.txt"), "a");
    EXPECT_EQ(readFile(docs + "/Folder/b.txt"), "b");
}

TEST(MPMainDocumentsStorageFolder, RenamingMovesTheEntryAndKeepsTheRest)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/a.txt", "a");
    writeFile(docs + "/Scans/.hidden", "h");
    writeFile(docs + "/Scans/p.jpg", "p");
    auto root = rootAt(docs);
    Outcome same;
    // Renaming is a move whose target is the folder the item is already in. Moving an item onto
    // its own name there counts as success, not as a name clash.
    root->moveItem(root->childWithName("a.txt"), "a.txt", root, [&](bool ok) { ++same.calls; same.success = ok; });
    ASSERT_TRUE(spinUntil([&] { return same.calls == 1; }));
    EXPECT_TRUE(same.success);

    Outcome folder;
    // The folder holds a hidden file that is never listed, so a move made child by child from the
    // list would lose it.
    root->moveItem(root->childWithName("Scans"), "Pages", root, [&](bool ok) { ++folder.calls; folder.success = ok; });
    ASSERT_TRUE(spinUntil([&] { return folder.calls == 1; }));
    EXPECT_TRUE(folder.success);
    EXPECT_FALSE(exists(docs + "/Scans")) << "only the new name remains";
    EXPECT_EQ(readFile(docs + "/Pages/p.jpg"), "p");
    EXPECT_EQ(readFile(docs + "/Pages/.hidden"), "h") << "hidden entries move with their folder";
    EXPECT_TRUE(root->childWithName("Pages"));
}

TEST(MPMainDocumentsStorageFolder, TheSizeTotalPassesFourGiB)
{
    FreshContainer container;
    std::string docs = container.documents();
    for (const char* name : { "/big1.bin", "/Sub/big2.bin" }) {
        writeFile(docs + name, "");
        // Opened without O_CREAT, since the empty file was just written; ftruncate then only
        // stretches its length.
        int fd = ::open((docs + name).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // The LL suffix matters: 3 << 30 is 3,221,225,472, which does not fit a 32-bit int.
        ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0); // sparse: no disk used
        ::close(fd);
    }
    auto root = rootAt(docs);
    // Twice 3 GiB is 6,442,450,944 bytes. A 32-bit total would wrap at 4,294,967,296 and show 2
    // GiB. One file lies in Sub, so the sum must also go down into subfolders.
    EXPECT_EQ(root->sizeOfChildDocuments(), 6ULL << 30);
    // Sub itself is not counted, only the two documents.
    EXPECT_EQ(root->numberOfChildDocuments(), 2);
}

TEST(MPMainDocumentsStorageFolder, DeletingAnEmptyListCompletesOnce)
{
    FreshContainer container;
    auto root = rootAt(container.documents());
    int calls = 0;
    root->deleteChildren({}, [&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
    });
    // There is no spinning here: for an empty list the completion has to run before deleteChildren
    // returns.
    EXPECT_EQ(calls, 1);
    // The flag must not stay raised after a deletion that had nothing to do.
    EXPECT_FALSE(root->needIgnoreUpdates());
}

TEST(MPMainDocumentsStorageFolder, DeletingChildrenOfAnotherFolderDeletesNothing)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/A/x.txt", "x");
    auto root = rootAt(docs);
    auto other = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(root->childWithName("A"));
    auto delegate = std::make_shared<RecordingContainerDelegate>();
    root->setContainerDelegate(delegate);
    int calls = 0;
    // x.txt is a child of A, not of root. Root must leave it on disk and still complete once, with
    // success.
    root->deleteChildren(other->children(), [&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_TRUE(exists(docs + "/A/x.txt"));
    // Each entry of willDelete is one announcement with its list of names. One goes out although
    // nothing is deleted.
    EXPECT_EQ(delegate->willDelete.size(), 1u);
}

TEST(MPMainDocumentsStorageFolder, DeletingRemovesEntriesAndCompletesOnceForAll)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/a.txt", "a");
    writeFile(docs + "/b.txt", "b");
    auto root = rootAt(docs);
    int calls = 0;
    // Two items go in and one completion comes out, after both are gone from the disk and from the
    // list.
    root->deleteChildren(root->children(), [&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_FALSE(exists(docs + "/a.txt"));
    EXPECT_FALSE(exists(docs + "/b.txt"));
    EXPECT_TRUE(root->children().empty());
}

TEST(MPMainDocumentsStorageFolder, RefreshKeepsObjectsAndAnnouncesWhatWent)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/same.txt", "1");
    writeFile(docs + "/old.txt", "1");
    writeFile(docs + "/turns.txt", "1");
    auto root = rootAt(docs);
    auto delegate = std::make_shared<RecordingContainerDelegate>();
    root->setContainerDelegate(delegate);
    // Keeping this pointer also keeps the object alive, so its address cannot be reused and the
    // comparison after the refresh really proves identity.
    auto same = root->childWithName("same.txt");
    ASSERT_TRUE(same);
    writeFile(docs + "/same.txt", "2");
    // To the refresh a rename on disk is one name gone and one name new, so old.txt is announced
    // as deleted.
    std::filesystem::rename(docs + "/old.txt", docs + "/new.txt");
    // A file turned folder under the same name.
    std::filesystem::remove(docs + "/turns.txt");
    // The name still matches but the kind does not, so the held document cannot be kept: it is
    // announced as gone and a folder item takes its place.
    std::filesystem::create_directories(docs + "/turns.txt");
    ASSERT_TRUE(refresh(root));
    EXPECT_EQ(root->childWithName("same.txt"), same);
    EXPECT_TRUE(root->childWithName("new.txt"));
    ASSERT_TRUE(root->childWithName("turns.txt"));
    // A non-null container is what tells a folder item from a document here.
    EXPECT_TRUE(root->childWithName("turns.txt")->container());
    // The announcement is waited for separately, so the test does not depend on it arriving before
    // the refresh completes.
    ASSERT_TRUE(spinUntil([&] { return !delegate->willDelete.empty(); }));
    auto gone = delegate->willDelete.front();
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::string> { "old.txt", "turns.txt" }));
}

// A folder whose refresh, once it has read the disk, waits on the
// refreshing queue until the test lets it go on.
class HeldRefreshFolder : public MPMainDocumentsStorageFolder {
public:
    using MPMainDocumentsStorageFolder::MPMainDocumentsStorageFolder;
    // Serves as the stopping point: the refresh calls this on its queue after reading the disk and
    // before merging what it read.
    MPStorageItems visibleChildren() override
    {
        // Calls from other threads pass straight through. The test thread has to stay free to run
        // the deletion while the refresh is held.
        if (refreshingChildrenQueue()->isCurrent()) {
            std::unique_lock lock(m_gate);
            m_read = true;
            m_changed.notify_all();
            // Waiting gives up m_gate, so waitUntilRead() and release() can take it. The time
            // limit keeps a failed test from blocking the shared refreshing queue for good.
            m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_released; });
        }
        return MPMainDocumentsStorageFolder::visibleChildren();
    }
    // Blocks the calling thread, which is allowed on the main thread only because the held refresh
    // stops before it needs that thread. The flag covers a refresh that got there before this wait
    // began.
    [[nodiscard]] bool waitUntilRead()
    {
        std::unique_lock lock(m_gate);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_read; });
    }
    void release()
    {
        // The flag is set under the same mutex the waiting side checks it with, so the wake-up
        // cannot be lost between its check and its wait.
        std::lock_guard lock(m_gate);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_changed;
    // Both flags stay set once raised, so one object can hold back a single refresh; the test
    // makes a new folder for each case.
    bool m_read { false };
    bool m_released { false };
};

// A refresh that read the folder before a deletion finished does not bring
// the deleted entry back.
TEST(MPMainDocumentsStorageFolder, ARefreshOvertakenByADeletionKeepsTheEntryDeleted)
{
    struct Case {
        const char* name;
        bool single; // deleteChild, else deleteChildren
    } cases[] = { { "several", false }, { "one", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshContainer container;
        std::string docs = container.documents();
        writeFile(docs + "/keep.txt", "k");
        writeFile(docs + "/gone.txt", "g");
        // Built directly because create() returns the base class, without the gate.
        auto root = std::make_shared<HeldRefreshFolder>(docs, nullptr, std::set<std::string> { "Inbox" });
        ASSERT_EQ(root->children().size(), 2u);
        bool refreshed = false;
        // The order is the point of the test: the refresh reads both files and stops, the deletion
        // of gone.txt finishes, and only then may the refresh merge its outdated reading.
        root->recursiveRefreshChildrenWithCompletion([&] { refreshed = true; });
        ASSERT_TRUE(root->waitUntilRead());
        int deleted = 0;
        auto gone = root->childWithName("gone.txt");
        ASSERT_TRUE(gone);
        if (c.single)
            ASSERT_TRUE(root->deleteChild(gone, [&](bool) { ++deleted; }));
        else
            root->deleteChildren({ gone }, [&](bool) { ++deleted; });
        ASSERT_TRUE(spinUntil([&] { return deleted == 1; }));
        // If the file were still on disk, its staying in the list would prove nothing, so the case
        // stops here.
        ASSERT_FALSE(exists(docs + "/gone.txt"));
        root->release();
        ASSERT_TRUE(spinUntil([&] { return refreshed; }));
        // The refresh read keep.txt and gone.txt, and the merge has to drop the second. The
        // visible list and the document count are checked as well, since the folder stores them
        // separately and each could go stale on its own.
        EXPECT_EQ(names(root->children()), (std::vector<std::string> { "keep.txt" }));
        EXPECT_EQ(names(root->visibleChildren()), (std::vector<std::string> { "keep.txt" }));
        EXPECT_EQ(root->numberOfChildDocuments(), 1);
        EXPECT_FALSE(root->childWithName("gone.txt"));
    }
}

TEST(MPMainDocumentsStorageFolder, HiddenEntriesAreNeverListedCountedOrFound)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/.DS_Store", "x");
    writeFile(docs + "/.Trash/report.pdf", "x");
    writeFile(docs + "/Report.pdf", "x");
    writeFile(docs + "/Deep/REPORT.txt", "x");
    writeFile(docs + "/Inbox/report-in-inbox.pdf", "x");
    auto root = rootAt(docs);
    EXPECT_EQ(names(root->children()).size(), 2u) << "Report.pdf and Deep";
    // Report.pdf and Deep/REPORT.txt. The count goes down into subfolders but leaves out hidden
    // entries and the ignored Inbox.
    EXPECT_EQ(root->numberOfChildDocuments(), 2);
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    bool done = false;
    // Matching ignores case. The ignored Inbox is searched although it is not listed, while the
    // hidden .Trash is not searched.
    root->searchItemsWithText("rep", true, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    auto found = names(root->storageItemsFound());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> { "REPORT.txt", "Report.pdf", "report-in-inbox.pdf" }));
    done = false;
    // Without recursion only the root's own entries are looked at, and the new results replace the
    // earlier ones.
    root->searchItemsWithText("rep", false, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(names(root->storageItemsFound()), (std::vector<std::string> { "Report.pdf" }));
}

// Results come as the folder lists its children: folders first, then the
// documents newest first, whatever their depth or the disk's order.
TEST(MPMainDocumentsStorageFolder, SearchResultsAreNewestFirst)
{
    FreshContainer container;
    std::string docs = container.documents();
    const struct {
        const char* path;
        long date;
    } files[] = {
        { "/plan-old.pdf", 1'000'000 },
        { "/Deep/plan-newest.txt", 3'000'000 },
        { "/plan-middle.pdf", 2'000'000 },
        { "/Deep/Deeper/plan-oldest.png", 500'000 },
    };
    for (const auto& file : files) {
        writeFile(docs + file.path, "x");
        setDate(docs + file.path, file.date);
    }
    // Created last and given no old date, but it leads the results because it is a folder.
    std::filesystem::create_directories(docs + "/Plans");
    auto root = rootAt(docs);
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    bool done = false;
    root->searchItemsWithText("plan", true, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(names(root->storageItemsFound()),
        (std::vector<std::string> { "Plans", "plan-newest.txt", "plan-middle.pdf", "plan-old.pdf", "plan-oldest.png" }));
    // Searched again, as while typing: the items already found are kept.
    const auto first = root->storageItemsFound();
    done = false;
    root->searchItemsWithText("pla", true, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // The lists hold shared pointers, so equality means the very same objects in the same order,
    // not just equal names.
    EXPECT_EQ(root->storageItemsFound(), first);
}

// Links and closed folders in the searched tree: a link that leads nowhere
// is no result, a link to a folder is found as an entry of its own (not
// searched through), and a folder that cannot be read is passed over while
// the rest of the tree is still searched.
TEST(MPMainDocumentsStorageFolder, SearchPassesOverBrokenLinksAndClosedFolders)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/Open/plan-open.txt", "x");
    writeFile(docs + "/Closed/plan-closed.txt", "x");
    writeFile(docs + "/Target/inner-plan.txt", "x");
    // The link's own name matches the search, so only its missing target keeps it out of the
    // results.
    std::filesystem::create_symlink(docs + "/missing.txt", docs + "/plan-nowhere");
    // If the link were searched through, inner-plan.txt would turn up twice, once under Target and
    // once under the link.
    std::filesystem::create_directory_symlink(docs + "/Target", docs + "/plan-folder-link");
    std::filesystem::permissions(docs + "/Closed", std::filesystem::perms::none);
    auto root = rootAt(docs);
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    bool done = false;
    root->searchItemsWithText("PLAN", true, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // Access is given back right after the search, so that the folder can be opened and removed
    // again.
    std::filesystem::permissions(docs + "/Closed", std::filesystem::perms::owner_all);
    auto found = names(root->storageItemsFound());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected { "inner-plan.txt", "plan-folder-link", "plan-open.txt" };
    if (::geteuid() == 0) // the superuser reads the closed folder all the same
        expected.push_back("plan-closed.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    for (const auto& item : root->storageItemsFound())
        if (item->name() == "plan-folder-link")
            EXPECT_FALSE(item->container()) << "a link is no folder of the tree";
}

// Names with odd bytes at several depths (a newline, quotes, a backslash,
// bytes that are no UTF-8, the longest name the disk takes): each result
// stands for its own entry. Searched again with fewer letters, each item
// still found is kept, while a document that became a folder meanwhile
// is found as a new folder item.
TEST(MPMainDocumentsStorageFolder, SearchResultsKeepOddNamesAndReuseOnlyItemsOfTheSameKind)
{
    FreshContainer container;
    std::string docs = container.documents();
    // Dates rise along this list, so the expected result is the list reversed.
    const std::vector<std::string> oldestFirst {
        "/A/plan-becomes-folder",
        "/odd\nline plan.txt",
        "/A/\"quoted\" 'plan'.pdf",
        "/A/B/back\\slash plan",
        "/A/B/C/latin\xff\xe9 plan.txt",
        "/A/" + std::string(251, 'x') + "plan",
    };
    // Taking off the three characters of "/A/" leaves 251 + 4 = 255 bytes.
    ASSERT_EQ(oldestFirst.back().size() - 3, 255u) << "the longest name ext4 and tmpfs take";
    long date = 1'000'000;
    for (const auto& file : oldestFirst) {
        writeFile(docs + file, "x");
        // The date is raised before it is used, so the six files get 1,001,000 to 1,006,000 and no
        // two are equal.
        setDate(docs + file, date += 1000);
    }
    auto root = rootAt(docs);
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    auto searchFor = [&](const std::string& text) {
        bool done = false;
        root->searchItemsWithText(text, true, [&] { done = true; });
        // EXPECT, not ASSERT: a failed ASSERT returns without a value, which a lambda returning
        // items cannot do.
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return root->storageItemsFound();
    };
    auto paths = [](const MPStorageItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(std::dynamic_pointer_cast<MPLocalStorageItem>(item)->path());
        return out;
    };
    const std::string top = root->path();
    std::vector<std::string> newestFirst;
    for (auto file = oldestFirst.rbegin(); file != oldestFirst.rend(); ++file)
        newestFirst.push_back(top + *file);
    const auto first = searchFor("PLAN");
    EXPECT_EQ(paths(first), newestFirst);
    for (const auto& item : first) {
        struct stat info { };
        // lstat on the item's own path succeeds only if its bytes came through the search
        // unchanged.
        EXPECT_EQ(::lstat(std::dynamic_pointer_cast<MPLocalStorageItem>(item)->path().c_str(), &info), 0) << item->name();
        EXPECT_FALSE(item->container());
    }

    std::filesystem::remove(docs + oldestFirst.front());
    std::filesystem::create_directory(docs + oldestFirst.front());
    const auto again = searchFor("pla");
    std::vector<std::string> expected { top + oldestFirst.front() };
    // The last of newestFirst is the oldest file, the one that has just become a folder; it now
    // stands at the front instead.
    expected.insert(expected.end(), newestFirst.begin(), newestFirst.end() - 1);
    ASSERT_EQ(paths(again), expected) << "folders first";
    EXPECT_TRUE(again.front()->container()) << "a new folder item, not the document's";
    // The first result list still holds the document's item, so the new folder item cannot have
    // got the same address.
    EXPECT_NE(again.front(), first.back());
    // The folder at the front shifts the rest by one: again[1] is compared with first[0], and so
    // on.
    for (std::size_t index = 1; index < again.size(); ++index)
        EXPECT_EQ(again[index], first[index - 1]) << again[index]->name() << " kept";
}

// Documents of the same date keep the walk's order, which is the order of
// the folders' listings, depth first: the order `find` lists them in.
// Enough of them that their dates are read, and their items made, by
// several threads at once.
TEST(MPMainDocumentsStorageFolder, SearchResultsOfTheSameDateComeInListingOrder)
{
    FreshContainer container;
    std::string docs = container.documents();
    for (int folder = 0; folder < 4; ++folder)
        for (int file = 0; file < 300; ++file) {
            // 7919 and 1000 share no factor, so the 300 numbers in a folder are all different.
            // They jump about (0, 919, 838, 757), so creation order and name order differ.
            const std::string path = docs + "/F" + std::to_string(folder) + "/plan" + std::to_string(file * 7919 % 1000);
            writeFile(path, "x");
            setDate(path, 1'000'000);
        }
    writeFile(docs + "/top plan", "x");
    setDate(docs + "/top plan", 1'000'000);
    auto root = rootAt(docs);
    auto listener = std::make_shared<SearchListener>();
    root->setSearchDelegate(listener);
    bool done = false;
    root->searchItemsWithText("plan", true, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    std::vector<std::string> found;
    for (const auto& item : root->storageItemsFound())
        found.push_back(std::dynamic_pointer_cast<MPLocalStorageItem>(item)->path());

    std::vector<std::string> listed;
    // find prints entries in the order the directories return them, which makes it an independent
    // reference for the walk's order.
    FILE* find = ::popen(("find '" + root->path() + "' -name '*plan*' -type f").c_str(), "r");
    ASSERT_NE(find, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, find)) {
        listed.emplace_back(line);
        listed.back().pop_back(); // the newline
    }
    ASSERT_EQ(::pclose(find), 0);
    // 4 folders of 300 files and the one at the top. This makes sure the comparison below is not
    // made against an empty or cut-off listing.
    ASSERT_EQ(listed.size(), 1201u);
    EXPECT_EQ(found, listed);
}

// The visible children one by one, as the browser's buttons look at them
// without copying a long list: the same children in the same order.
TEST(MPMainDocumentsStorageFolder, VisibleChildrenCanBeReadOneByOne)
{
    FreshContainer container;
    std::string docs = container.documents();
    // b.txt is the newer file, so the expected order by date is the reverse of the order by name.
    writeFile(docs + "/b.txt", "x");
    setDate(docs + "/b.txt", 2'000'000);
    writeFile(docs + "/a.txt", "x");
    setDate(docs + "/a.txt", 1'000'000);
    writeFile(docs + "/.hidden", "x");
    std::filesystem::create_directories(docs + "/Folder");
    auto root = rootAt(docs);
    ASSERT_EQ(root->numberOfVisibleChildren(), 3u);
    EXPECT_EQ(root->visibleChildAtIndex(0)->name(), "Folder");
    EXPECT_EQ(root->visibleChildAtIndex(1)->name(), "b.txt");
    EXPECT_EQ(root->visibleChildAtIndex(2)->name(), "a.txt");
    // An index equal to the count gives null instead of reading past the end.
    EXPECT_FALSE(root->visibleChildAtIndex(3));
    const auto all = root->visibleChildren();
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(root->visibleChildAtIndex(i), all[i]);
}

TEST(MPMainDocumentsStorageFolder, BadEntriesDoNotBreakTheListing)
{
    FreshContainer container;
    std::string docs = container.documents();
    writeFile(docs + "/line\nbreak.txt", "x");
    writeFile(docs + "/bad\xff\xfe.txt", "x");
    writeFile(docs + "/" + std::string(251, 'n') + ".txt", "x");
    std::filesystem::create_directories(docs + "/Loop");
    // The link leads from Loop back to the documents folder; following it would make counting and
    // refreshing go round without end.
    std::filesystem::create_directory_symlink(docs, docs + "/Loop/back");
    std::filesystem::create_directories(docs + "/Closed/inner");
    std::filesystem::permissions(docs + "/Closed", std::filesystem::perms::none);
    auto root = rootAt(docs);
    // The three oddly named files. Loop and Closed are folders and add nothing, and being unable
    // to read Closed does not spoil the total.
    EXPECT_EQ(root->numberOfChildDocuments(), 3);
    auto loop = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(root->childWithName("Loop"));
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->children().empty()) << "a link back up is not followed";
    ASSERT_TRUE(refresh(root));
    // Counted again because the refresh merges into an existing list, a different path from the
    // first reading.
    EXPECT_EQ(root->numberOfChildDocuments(), 3);
    std::filesystem::permissions(docs + "/Closed", std::filesystem::perms::owner_all);
}

TEST(MPMainDocumentsStorageFolder, CreatingAnExistingSubfolderSucceedsOnce)
{
    FreshContainer container;
    std::string docs = container.documents();
    std::filesystem::create_directories(docs + "/Scans");
    auto root = rootAt(docs);
    auto delegate = std::make_shared<RecordingContainerDelegate>();
    root->setContainerDelegate(delegate);
    int calls = 0;
    // Unlike saving a document, creating a folder whose name is taken makes no numbered copy: it
    // succeeds and the list still has one Scans.
    root->createSubcontainerWithPreferredName("Scans", [&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(names(root->children()), (std::vector<std::string> { "Scans" }));
    int hidden = 0;
    // Taken after the first creation, so that updates sent by that one are not charged to the
    // hidden folder.
    int updatesBefore = delegate->updates;
    root->createSubcontainerWithPreferredName(".Archive", [&](bool ok) {
        ++hidden;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(spinUntil([&] { return hidden == 1; }));
    EXPECT_EQ(delegate->updates, updatesBefore) << "a hidden folder sends no update";
    EXPECT_TRUE(exists(docs + "/.Archive"));
}

} // namespace main_storage_folder_test
