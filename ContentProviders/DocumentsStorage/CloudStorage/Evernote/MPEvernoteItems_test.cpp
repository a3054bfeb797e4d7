// The Evernote account's items: notebooks, notes and attachments made from
// the service's records; their names, URLs, sizes, dates; fills refused
// on folders of another kind; failed listings (an attachments folder keeps
// its children); search results handed over on the main queue; names that
// would leave their folder.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "platform/foundation/RunLoop.h"

namespace evernote_items_test {

using cloud_storage_testing::TestStorage;
using namespace platform::cloud::evernote;

// Leaves the attributes unset when no file name is given, so a test can tell a record without a
// name from one whose name is present.
Resource resource(std::optional<std::string> guid, std::optional<std::string> mime, std::int64_t size,
    std::optional<std::string> fileName = std::nullopt)
{
    Resource r;
    r.guid = std::move(guid);
    r.mime = std::move(mime);
    r.data.size = size;
    if (fileName)
        r.attributes = ResourceAttributes { std::move(fileName) };
    return r;
}

// The update time is in milliseconds, as the service's records carry it: 1425000000000 reads back
// from an item as 1425000000.0 seconds since 1970.
Note note(std::string guid, std::string title, std::optional<std::int64_t> updated = std::nullopt)
{
    Note n;
    n.guid = std::move(guid);
    n.title = std::move(title);
    n.updated = updated;
    return n;
}

std::vector<std::string> names(const MPStorageItems& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item->name());
    return out;
}

class EvernoteItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = std::make_shared<TestStorage>("Evernote");
        root = MPEvernoteCloudStorageFolder::rootFolderWithStorage(storage, nullptr);
        // Passing root as the parent is what puts the notebook's URL at "/Travel"; the notes made
        // under it in the tests extend that path.
        notebook = MPEvernoteCloudStorageFolder::folderForNotebook(Notebook { "nb-1", "Travel", {}, {} }, storage, root);
    }

    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPEvernoteCloudStorageFolder> root;
    std::shared_ptr<MPEvernoteCloudStorageFolder> notebook;
};

// Follows one note from its record to its attachments folder and then through an update, checking
// that the folder mirrors the note and is replaced when the note changes.
TEST_F(EvernoteItems, NoteSizeAttachmentsAndTree)
{
    Note n = note("n-1", "Trip", 1425000000000);
    n.contentLength = 300;
    n.resources = {
        resource("p-1", "image/jpeg", 1000, "one.jpg"),
        resource("p-2", "image/png", 2000),
        resource("d-1", "application/pdf", 5000, "plan.pdf"),
    };
    auto item = MPEvernote::create(n, storage, notebook);
    // The note's size is its text plus its pictures: 300 + 1000 + 2000 = 3300. The 5000 bytes of
    // the PDF are left out, since it is listed as a file with its own size.
    EXPECT_EQ(item->size(), 3300);
    EXPECT_EQ(item->GUID(), "n-1");
    EXPECT_EQ(item->identifier(), "n-1");
    EXPECT_EQ(item->MIMEType(), "text/html");
    EXPECT_EQ(item->thumbnail(), nullptr);
    ASSERT_TRUE(item->modificationDate());
    EXPECT_DOUBLE_EQ(item->modificationDate()->timeIntervalSince1970(), 1425000000.0);

    EXPECT_EQ(root->URL().path(), "/");
    EXPECT_EQ(notebook->URL().path(), "/Travel");
    EXPECT_EQ(item->URL().path(), "/Travel/Trip");

    auto attachments = item->attachmentsContainer();
    ASSERT_NE(attachments, nullptr);
    EXPECT_EQ(attachments, item->attachmentsContainer()) << "made once";
    EXPECT_EQ(attachments->kind(), MPEvernoteCloudStorageFolder::Kind::Note);
    // The folder takes the note's own URL, parent, identifier and date, so it stands in the note's
    // place in the tree and an attachment's path runs through the note: "/Travel/Trip/plan.pdf".
    EXPECT_EQ(attachments->URL(), item->URL());
    EXPECT_EQ(attachments->parent(), item->parent());
    EXPECT_EQ(attachments->identifier(), "n-1");
    EXPECT_EQ(attachments->modificationDate(), item->modificationDate());
    // Three resources give one child: the two pictures belong to the page, whether or not they
    // have a file name, and are not listed as attachments.
    ASSERT_EQ(names(attachments->children()), std::vector<std::string> { "plan.pdf" });
    auto pdf = std::dynamic_pointer_cast<MPEvernoteCloudStorageFile>(attachments->children()[0]);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->URL().path(), "/Travel/Trip/plan.pdf");
    EXPECT_EQ(pdf->size(), 5000);
    EXPECT_EQ(pdf->identifier(), "d-1");
    EXPECT_EQ(pdf->MIMEType(), "application/pdf");
    EXPECT_FALSE(pdf->isMetadataReloadingSupported());

    // Same identifier, new title, later date and no resources. The update has to move the URL to
    // the new title and let go of the cached attachments folder, so that a holder of the old
    // folder does not go on showing a PDF the note no longer has.
    Note renamed = note("n-1", "Trip 2", 1426000000000);
    item->updateWithNote(renamed);
    EXPECT_EQ(item->URL().path(), "/Travel/Trip 2");
    EXPECT_TRUE(attachments->children().empty()) << "the old attachments folder is emptied";
    // The old folder is still held by this test, so the comparison is between two live objects and
    // cannot be fooled by a reused address.
    EXPECT_NE(item->attachmentsContainer(), attachments);
    EXPECT_TRUE(item->attachmentsContainer()->children().empty());
    EXPECT_FALSE(root->identifier());
    EXPECT_FALSE(notebook->modificationDate());
}

// Checks which resources become children of a note's folder and under what name. A picture is left
// out even with a file name; another resource takes its file name, or else its identifier plus an
// extension found from the MIME type, as "R" with application/pdf gives "R.pdf". When neither way
// yields a name, the resource is not listed.
TEST_F(EvernoteItems, AttachmentNames)
{
    struct Case {
        const char* what;
        Resource resource;
        // The expected name of the single child, or nullopt when the folder must stay empty. File
        // names are cleaned like titles: "../../etc/passwd" loses its four slashes and becomes
        // ".._.._etc_passwd", a plain name within the folder.
        std::optional<std::string> name;
    } cases[] = {
        { "image with a file name", resource("i", "image/png", 1, "photo.png"), std::nullopt },
        { "image without a file name", resource("i", "image/png", 1), std::nullopt },
        { "PDF without a file name", resource("R", "application/pdf", 1), "R.pdf" },
        { "file name wins", resource("R", "application/pdf", 1, "Report.PDF"), "Report.PDF" },
        { "unknown MIME type, no file name", resource("R", "application/x-unknown-thing", 1), std::nullopt },
        { "no identifier, no file name", resource(std::nullopt, "application/pdf", 1), std::nullopt },
        { "no MIME type, no file name", resource("R", std::nullopt, 1), std::nullopt },
        { "file name climbing out", resource("R", "application/pdf", 1, ".."), "_" },
        { "file name with separators", resource("R", "application/pdf", 1, "../../etc/passwd"), ".._.._etc_passwd" },
        { "file name with NUL", resource("R", "application/pdf", 1, std::string("a\0b.pdf", 7)), "a_b.pdf" },
    };
    for (const Case& c : cases) {
        Note n = note("n", "Note");
        // One resource per note, so the listing holds either exactly the expected name or nothing.
        n.resources = { c.resource };
        auto folder = MPEvernoteCloudStorageFolder::folderForNote(n, storage, notebook);
        const auto listed = names(folder->children());
        if (c.name) {
            EXPECT_EQ(listed, std::vector<std::string> { *c.name }) << c.what;
            EXPECT_EQ(folder->children()[0]->parent(), folder) << c.what;
        } else {
            EXPECT_TRUE(listed.empty()) << c.what;
        }
    }
}

// Covers the order of filled children and the rule that a folder takes only the records of its own
// kind: notebooks for the root, notes for a notebook, neither for a note's attachments folder.
TEST_F(EvernoteItems, FillsNewestFirstAndOnlyTheirKind)
{
    // Given as Beta, then Alpha, so that sorting by name would show up as a changed order.
    EXPECT_TRUE(root->fillContainerWithNotebooks(std::vector<Notebook> { { "b", "Beta", {}, {} }, { "a", "Alpha", {}, {} } }));
    EXPECT_EQ(names(root->children()), (std::vector<std::string> { "Beta", "Alpha" })) << "notebooks have no date: kept in order";
    auto beta = std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(root->children()[0]);
    ASSERT_TRUE(beta && beta->notebook());
    EXPECT_EQ(beta->notebook()->guid, "b");
    EXPECT_EQ(beta->parent(), root);

    // Two pages of one listing of three notes: the first starts at 0, the second at 2. The update
    // times are 1000, 3000 and 2000, so the right order, New, Middle, Old, places a note of the
    // second page between two of the first. Sorting page by page would fail here.
    NoteList first { 0, 3, { note("1", "Old", 1000), note("2", "New", 3000) } };
    NoteList second { 2, 3, { note("3", "Middle", 2000) } };
    EXPECT_TRUE(notebook->fillContainerWithNoteList(std::vector<NoteList> { first, second }));
    EXPECT_EQ(names(notebook->children()), (std::vector<std::string> { "New", "Middle", "Old" }));

    // Refused on folders of another kind: nothing changes.
    EXPECT_FALSE(notebook->fillContainerWithNotebooks(std::vector<Notebook> { { "x", "X", {}, {} } }));
    EXPECT_FALSE(root->fillContainerWithNoteList(std::vector<NoteList> { first }));
    // A note's folder has its children from the note's resources, so it refuses both kinds of
    // fill, here with no records given at all.
    auto attachments = MPEvernoteCloudStorageFolder::folderForNote(note("n", "N"), storage, notebook);
    EXPECT_FALSE(attachments->fillContainerWithNoteList(std::nullopt));
    EXPECT_FALSE(attachments->fillContainerWithNotebooks(std::nullopt));
    // The counts from the accepted fills, two notebooks and three notes, show that the refused
    // calls did not clear or add to the children.
    EXPECT_EQ(root->children().size(), 2u);
    EXPECT_EQ(notebook->children().size(), 3u);
}

// Sends the same failure to the three kinds of folder. The root and the notebook drop what they
// listed before, while the attachments folder keeps its PDF, which came with the note's record and
// not from a listing.
TEST_F(EvernoteItems, FailedListings)
{
    struct Listener : MPStorageItemDelegate {
        void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { }
        void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error& error) override { errors.push_back(error); }
        std::vector<platform::Error> errors;
    };
    const platform::Error failure("EvernoteCloudStorageDomain", 1000);

    // The folders are filled first; on empty ones the checks for cleared children at the end would
    // prove nothing.
    ASSERT_TRUE(root->fillContainerWithNotebooks(std::vector<Notebook> { { "a", "A", {}, {} } }));
    ASSERT_TRUE(notebook->fillContainerWithNoteList(std::vector<NoteList> { { 0, 1, { note("1", "One") } } }));
    Note n = note("n", "With attachment");
    n.resources = { resource("d", "application/pdf", 10, "d.pdf") };
    auto attachments = MPEvernoteCloudStorageFolder::folderForNote(n, storage, notebook);

    for (auto folder : { root, notebook, attachments }) {
        // A new listener per folder, held by this local for the whole pass, so the count of one
        // error belongs to this folder alone.
        auto listener = std::make_shared<Listener>();
        folder->setDelegate(listener);
        folder->cloudStorageDidFailLoadingOfContentsWithError(*storage, failure);
        ASSERT_EQ(listener->errors.size(), 1u) << folder->name();
        EXPECT_EQ(listener->errors[0], failure);
    }
    EXPECT_TRUE(root->children().empty());
    EXPECT_TRUE(notebook->children().empty());
    EXPECT_EQ(names(attachments->children()), std::vector<std::string> { "d.pdf" }) << "an attachments folder keeps its children";
}

// Found notes go to storageItemsFound(), apart from the folder's children, and the search delegate
// hears of them in a later turn of the main queue.
TEST_F(EvernoteItems, SearchResultsArriveOnTheMainQueueWithoutChangingChildren)
{
    struct Listener : MPLocalSearchContainerDelegate {
        void containerDidStartSearch(MPStorageItemsContainer&) override { }
        void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
        int finished { 0 };
    };
    // "Kept" marks the ordinary listing; it must still be the only child after both searches.
    ASSERT_TRUE(notebook->fillContainerWithNoteList(std::vector<NoteList> { { 0, 1, { note("1", "Kept") } } }));
    struct Case {
        const char* what;
        // nullopt stands for a search that failed. It still has to end with one finish call and an
        // empty result, or a screen waiting for the search would wait on.
        std::optional<std::vector<NoteList>> lists;
        std::vector<std::string> found;
    } cases[] = {
        { "two pages", std::vector<NoteList> { { 0, 2, { note("a", "Alpha", 1000) } }, { 1, 2, { note("b", "Beta", 2000) } } },
            { "Beta", "Alpha" } },
        { "a failed search", std::nullopt, {} },
    };
    for (const Case& c : cases) {
        // Starts the finish count at zero for the case, so a call from the case before cannot
        // satisfy the wait.
        auto listener = std::make_shared<Listener>();
        notebook->setSearchDelegate(listener);
        notebook->fillContainerWithFoundNoteLists(c.lists);
        // Checked before the run loop turns: a direct call to the delegate from inside the fill
        // would already have raised the count.
        EXPECT_EQ(listener->finished, 0) << c.what << ": not at once";
        // The queued work needs this thread's run loop to turn, so the loop runs it in slices of
        // 0.05 seconds. The 30 seconds bound a hang; a normal pass leaves as soon as the delegate
        // is called.
        const auto limit = platform::Date::now().addingTimeInterval(30);
        while (listener->finished == 0 && platform::Date::now() < limit)
            platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.05));
        ASSERT_EQ(listener->finished, 1) << c.what;
        // Beta (2000) comes before Alpha (1000) although it is on the second page: results are
        // ordered newest first across pages, as listings are.
        EXPECT_EQ(names(notebook->storageItemsFound()), c.found) << c.what;
        // Found notes name the notebook as their parent although they are not among its children,
        // so their URLs still lie under it.
        for (const auto& item : notebook->storageItemsFound())
            EXPECT_EQ(item->parent(), notebook) << c.what;
        EXPECT_EQ(names(notebook->children()), std::vector<std::string> { "Kept" }) << c.what;
    }
}

// Titles come from the service and end up in URLs and in local paths, so this checks the cleaned
// name, the URL and the temporary file's path for titles that hold separators, dots, NUL or
// nothing.
TEST_F(EvernoteItems, NamesNeverLeaveTheirFolder)
{
    struct Case {
        // A std::string and not a C string, so that the case with NUL can give its length of 3 and
        // reach the code whole instead of ending at "x".
        std::string title;
        std::string name;
    } cases[] = {
        { "a/b", "a_b" },
        { "..", "_" },
        { ".", "_" },
        { "", "_" },
        { std::string("x\0y", 3), "x_y" },
        { "/", "_" },
        { "Plain title", "Plain title" },
    };
    for (const Case& c : cases) {
        auto item = MPEvernote::create(note("g", c.title), storage, notebook);
        EXPECT_EQ(item->name(), c.name) << c.title;
        // Taking off the last component must lead back to the notebook. An uncleaned "a/b" would
        // leave "/Travel/a", one folder too deep.
        EXPECT_EQ(item->URL().deletingLastPathComponent().path(), notebook->URL().path()) << c.title;
        // The same name is used for the local copy, whose path must begin with the storage's
        // temporary root.
        const std::string path = storage->pathForTempRepresentationOfCloudDocument(*item);
        EXPECT_TRUE(path.starts_with(storage->tempStorageRootPath())) << path;
    }
}

} // namespace evernote_items_test
