// The Evernote note screens: the makers pick them for Evernote items
// only; a note cell shows its number of attachments; leaving a notebook's
// list with the back button empties the folder, covering it does not;
// the note viewer shows the attachments list only for a note with
// attachments, and choosing one asks for a viewer and sends one event.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteContentViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteScreens.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteTableViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/TableView.h"

namespace evernote_note_screens_test {

using cloud_storage_testing::TestStorage;
using documents_screens_testing::NavigationStage;
namespace evernote = platform::cloud::evernote;

// Builds a resource that has a file name, so in these tests the MIME type alone decides whether it
// counts as an attachment.
evernote::Resource resource(const char* guid, const char* mime, const char* fileName)
{
    evernote::Resource r;
    r.guid = guid;
    r.mime = mime;
    r.data.size = 100;
    r.attributes = evernote::ResourceAttributes { std::string(fileName) };
    return r;
}

evernote::Note note(const char* guid, const char* title, std::vector<evernote::Resource> resources, std::int64_t updated)
{
    evernote::Note n;
    n.guid = guid;
    n.title = title;
    n.updated = updated;
    n.resources = std::move(resources);
    return n;
}

class EvernoteNoteScreens : public ::testing::Test {
protected:
    // The makers may already be registered from the library's load; calling install() here again
    // is harmless and makes the tests independent of it.
    void SetUp() override
    {
        MPEvernoteNoteScreens::install();
        storage = std::make_shared<TestStorage>("Evernote");
        root = MPEvernoteCloudStorageFolder::rootFolderWithStorage(storage, nullptr);
        notebook = MPEvernoteCloudStorageFolder::folderForNotebook({ "nb", "Travel", {}, {} }, storage, root);
        // Three notes that differ in what counts as an attachment: pictures only gives 0, a PDF
        // and a text file beside a picture gives 2, and a single PDF gives 1. The later tests rely
        // on these numbers.
        ASSERT_TRUE(notebook->fillContainerWithNoteList(std::vector<evernote::NoteList> { { 0, 3,
            { note("n-1", "Photos only", { resource("p1", "image/png", "a.png"), resource("p2", "image/jpeg", "b.jpg") }, 3000),
                note("n-2", "Two documents", { resource("d1", "application/pdf", "a.pdf"), resource("d2", "text/plain", "b.txt"),
                    resource("p3", "image/png", "c.png") }, 2000),
                note("n-3", "One PDF", { resource("d3", "application/pdf", "plan.pdf") }, 1000) } } }));
    }
    // Gives null when no child has the name or the child is not a note.
    std::shared_ptr<MPEvernote> noteNamed(const std::string& name)
    {
        return std::dynamic_pointer_cast<MPEvernote>(notebook->childWithName(name));
    }

    // Declared first, so it is destroyed last and outlives the storage and folders below it.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<TestStorage> storage;
    std::shared_ptr<MPEvernoteCloudStorageFolder> root;
    std::shared_ptr<MPEvernoteCloudStorageFolder> notebook;
};

// Asks the shared entry points for screens, not the makers directly, so it also proves that the
// registration took effect.
TEST_F(EvernoteNoteScreens, TheMakersPickTheEvernoteScreensForEvernoteItemsOnly)
{
    // A plain cloud folder and a file in it serve as the counterexamples: both makers must decline
    // them.
    auto other = std::make_shared<MPCloudStorageFolder>(storage, *platform::URL::parse("https://files.example.com/dav/"), nullptr);
    auto otherFile = std::make_shared<cloud_storage_testing::DatedFile>(storage, *platform::URL::parse("https://files.example.com/dav/a.pdf"), other);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPEvernoteContentViewController>(MPStoredDocumentViewController::viewerForItem(noteNamed("One PDF"))));
    EXPECT_FALSE(std::dynamic_pointer_cast<MPEvernoteContentViewController>(MPStoredDocumentViewController::viewerForItem(otherFile)));
    for (const auto& folder : { root, notebook })
        EXPECT_TRUE(std::dynamic_pointer_cast<MPEvernoteTableViewController>(MPCloudDocumentTableViewController::listForRootItem(folder)));
    EXPECT_FALSE(std::dynamic_pointer_cast<MPEvernoteTableViewController>(MPCloudDocumentTableViewController::listForRootItem(other)));
    // The cloud folder's browser makes its list through the maker.
    auto browser = MPCloudDocumentsStorageController::initWithRootStorageItem(notebook);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPEvernoteTableViewController>(browser->newContentController()));
}

// Builds the list's cells by hand and compares the attachment count they carry with the notes
// filled in SetUp.
TEST_F(EvernoteNoteScreens, NoteCellsShowTheirAttachmentCounts)
{
    NavigationStage stage(platform::UserInterfaceIdiom::Phone);
    auto list = std::make_shared<MPEvernoteTableViewController>(notebook);
    stage.push(list);
    list->reloadData();
    // Keyed by note name, so the check does not depend on the order of the rows.
    std::map<std::string, std::size_t> counts;
    auto table = list->tableView();
    for (int row = 0; row < list->numberOfRows(*table, 0); ++row) {
        auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(list->cellForRow(*table, platform::IndexPath { 0, row }));
        ASSERT_TRUE(cell);
        counts[list->storageItemForRow(row, *table)->name()] = cell->numberOfAttachments();
    }
    // "Two documents" has three resources but shows 2, because its picture is part of the page and
    // not an attachment.
    EXPECT_EQ(counts, (std::map<std::string, std::size_t> { { "Photos only", 0 }, { "Two documents", 2 }, { "One PDF", 1 } }));
}

// Emptying must follow from leaving the list for good, not from its disappearing, since a covered
// list disappears too and is needed again when the cover is popped.
TEST_F(EvernoteNoteScreens, LeavingTheListWithBackEmptiesTheFolderCoveringItDoesNot)
{
    // The list may be on the navigation stack itself or sit inside the browser, which is then what
    // gets pushed and popped. Both ways must give the same result.
    for (bool asBrowserContent : { false, true }) {
        SCOPED_TRACE(asBrowserContent ? "inside the folder's browser" : "pushed alone");
        // The first pass ends with the folder emptied, so the second needs a note again; without
        // one the check that covering keeps the notes would fail.
        if (notebook->children().empty())
            ASSERT_TRUE(notebook->fillContainerWithNoteList(std::vector<evernote::NoteList> { { 0, 1, { note("n", "Kept", {}, 1) } } }));
        NavigationStage stage(platform::UserInterfaceIdiom::Phone);
        // A screen underneath, so that the final pop has somewhere to go back to.
        stage.push(std::make_shared<platform::ViewController>());
        platform::ViewControllerRef screen;
        if (asBrowserContent)
            screen = MPCloudDocumentsStorageController::initWithRootStorageItem(notebook);
        else
            screen = std::make_shared<MPEvernoteTableViewController>(notebook);
        stage.push(screen);
        if (asBrowserContent) {
            // The browser lists the folder, then shows its list.
            ASSERT_TRUE(platform::testing::spinUntil([&] { return storage->currentlyDownloadedItem() != nullptr; }));
            // The test storage holds the listing open until told to finish, which is why the wait
            // for a current download comes first.
            storage->finishDownload();
            auto browser = std::static_pointer_cast<MPCloudDocumentsStorageController>(screen);
            // Waits until the list is a child of the browser. Before that, covering or popping the
            // browser would not exercise the list at all.
            ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->contentController()->parentViewController() == browser.get(); }));
        }
        // Covered by a pushed screen: the notes stay.
        stage.push(std::make_shared<platform::ViewController>());
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.navigation->topViewController() != screen.get(); }));
        // Uncovers the screen without animation; the layout and the wait below let the navigation
        // settle before the folder is looked at.
        stage.navigation->popViewController(false);
        stage.window->layoutIfNeeded();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.navigation->topViewController() == screen.get(); }));
        EXPECT_FALSE(notebook->children().empty());
        // Back: the folder is emptied.
        stage.navigation->popViewController(false);
        stage.window->layoutIfNeeded();
        // The local pointer still holds the screen here, so the emptying comes from the back
        // navigation and not from the screen's destruction.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return notebook->children().empty(); }));
    }
}

// Loads three notes in the viewer and follows the list through being absent, shown, replaced on
// reload, and used to choose an attachment.
TEST_F(EvernoteNoteScreens, TheViewerShowsTheAttachmentsListOnlyForNotesWithAttachments)
{
    struct Delegate : MPStoredDocumentViewControllerDelegate {
        std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentViewController(MPStoredDocumentViewController&) override { return nullptr; }
        void storedDocumentViewControllerWantsToPushContentPreviewForDocument(MPStoredDocumentViewController&, const MPStorageItemRef& item) override
        {
            pushed.push_back(item->name());
        }
        // Names of the items the viewer asked to have pushed; a new delegate is made for each
        // note, so one name is expected.
        std::vector<std::string> pushed;
    };
    std::vector<std::string> events;
    // Records an event as its category, with "/" and the action added if there is one. The event
    // under test is sent without an action, so its text arrives alone. The closure refers to the
    // local vector and must be taken out before the test returns.
    MPDocumentsStorageAnalytics::setScreensSink({ [&](const std::string& category, const std::optional<std::string>& action) {
        events.push_back(category + (action ? "/" + *action : ""));
    }, [](const std::string&) { } });
    // Turns analytics on, since otherwise the event would not reach the sink and the check on it
    // would fail.
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");

    NavigationStage stage(platform::UserInterfaceIdiom::Phone);
    struct Case {
        const char* note;
        std::size_t attachments; // 0: no list
    } cases[] = { { "Photos only", 0 }, { "One PDF", 1 }, { "Two documents", 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        auto viewer = std::make_shared<MPEvernoteContentViewController>(noteNamed(c.note));
        auto delegate = std::make_shared<Delegate>();
        viewer->setDelegate(delegate);
        // Pushing puts the viewer in a window; the explicit load that follows then builds the list
        // in its view.
        stage.push(viewer);
        viewer->loadDocument();
        if (!c.attachments) {
            EXPECT_FALSE(viewer->attachmentListController());
            continue;
        }
        // A copy of the shared pointer, not the reference the getter returns. It keeps the first
        // list alive over the reload, so the test can compare it with the new one and see that its
        // view was taken out.
        auto list = viewer->attachmentListController();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->maxHeight(), 300);
        ASSERT_TRUE(list->attachmentsContainer());
        EXPECT_EQ(list->attachmentsContainer()->container()->visibleChildren().size(), c.attachments);
        EXPECT_TRUE(list->view()->superview() == viewer->view().get());
        // Loading again makes the list anew.
        viewer->loadDocument();
        EXPECT_NE(viewer->attachmentListController(), list);
        EXPECT_FALSE(list->view()->superview());

        // Drops what loading and pushing may have sent, so exactly one event must come from the
        // choice.
        events.clear();
        // Taken from the replaced list, whose container still holds the note's attachments after
        // the reload.
        auto attachment = list->attachmentsContainer()->container()->visibleChildren().front();
        // Called directly instead of through the list's callback, so there is no hop over the main
        // queue and the results can be checked at once.
        viewer->notifyDelegateAboutAttachmentSelection(attachment);
        EXPECT_EQ(delegate->pushed, std::vector<std::string> { attachment->name() });
        EXPECT_EQ(events, std::vector<std::string> { "Evernote note attachment opened" });
    }
    // The setting and the sink are shared by the whole process, so both are put back for the tests
    // that run after this one.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
    MPDocumentsStorageAnalytics::setScreensSink({});
}

} // namespace evernote_note_screens_test
