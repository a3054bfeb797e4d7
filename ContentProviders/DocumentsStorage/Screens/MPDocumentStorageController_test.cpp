// The storage browser of the main documents storage on the phone and the
// tablet, driven by taps: a tapped document goes to the owner, a tapped
// folder opens a browser of the same class whose documents reach the same
// owner, the owner may refuse a selection, and an empty folder shows the
// placeholder; editing (Select All, Delete, check marks, locked items), the
// row texts, the row layout, and a folder that vanishes while shown; a file
// a WebDAV client uploads into the shared folder joins the open list.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <filesystem>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "fileserver/server/WebDAVServerTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPEmptyHolderViewController.h"

namespace document_storage_controller_test {

using documents_screens_testing::NavigationStage;
using platform::UserInterfaceIdiom;

// Stands as the delegate of the browser under test and writes down what reaches it. Of the
// delegate's operations it overrides three; the others keep their empty defaults. `presented` and
// `presenters` grow together, so the same index in both describes one call.
struct RecordingOwner : MPDocumentStorageControllerDelegate {
    void documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item, bool) override
    {
        presented.push_back(item->name());
        // A bare address, kept to be compared with a browser the test still holds. It does not
        // keep the controller alive.
        presenters.push_back(&controller);
    }
    // The flag is read at the time of the call, so a test can turn selection off at any point
    // before the tap.
    bool documentStorageControllerShouldSelectDocument(MPDocumentStorageController&, const MPStorageItemRef&) override { return selectable; }
    // Counted rather than flagged, so a test can tell one notice from two.
    void documentStorageControllerDidDisappear(MPDocumentStorageController&) override { ++disappeared; }
    std::vector<std::string> presented;
    std::vector<MPDocumentStorageController*> presenters;
    bool selectable { true };
    int disappeared { 0 };
};

// The parameter is the device idiom, so each test body runs once as a phone and once as a tablet.
// A test starts from a root folder with two items, the document `Report.pdf` and the folder
// `Notes`, which is where the count 2 passed to `listed` comes from. Tests that write more files
// add to that number.
class StorageBrowser : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    // `m_container` is a member, so it already exists when the documents directory is asked for
    // here. Both files are on disk before the folder object over them is made.
    void SetUp() override
    {
        documents = platform::Container::documentsDirectory();
        documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n%%EOF\n");
        // This one path gives the root its sub-folder `Notes` and gives that folder a single
        // child.
        documents_storage_testing::writeFile(documents + "/Notes/Memo.txt", "memo");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    }

    // Builds the browser class that belongs to the idiom, on any folder item, and makes the
    // fixture's owner its delegate. `pad` should come from the stage the browser will be pushed
    // on, so that class and device agree.
    std::shared_ptr<MPMainDocumentsStorageController> makeBrowser(bool pad, const MPStorageItemRef& root)
    {
        std::shared_ptr<MPMainDocumentsStorageController> browser;
        if (pad)
            browser = std::make_shared<MPiPadMainDocumentsStorageController>(root);
        else
            browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(root);
        // The browser keeps its delegate as a weak pointer. The fixture's `owner` member is what
        // holds the object for the length of the test.
        browser->setDelegate(owner);
        return browser;
    }

    // Waits until the browser lists `count` items and lays them out.
    static bool listed(NavigationStage& stage, MPDocumentStorageController& browser, std::size_t count)
    {
        // The layout runs inside the condition because cells appear when the table is laid out, so
        // each poll gives a freshly filled list the chance to make them. The order of the tests
        // matters too: the table is not touched before its view is loaded. An expected count of 0
        // skips the check for a first cell, as there is no such row.
        return platform::testing::spinUntil([&] {
            stage.window->layoutIfNeeded();
            auto list = browser.contentController();
            return list->isViewLoaded() && list->items().size() == count && (count == 0 || list->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
        }); // the list follows the folder after a deferred reload: slow on a busy machine
    }

    // Maps a name to a row through the list's items: the item at index i is row i of section 0.
    // Gives false when no item has the name or when the matching row has no cell at the moment, so
    // call `listed` first. True speaks for the touch alone; the browser or its owner may still
    // refuse the selection.
    static bool tapRow(NavigationStage& stage, MPDocumentStorageController& browser, const std::string& name)
    {
        auto list = browser.contentController();
        const auto& items = list->items();
        for (std::size_t row = 0; row < items.size(); ++row)
            if (items[row]->name() == name)
                if (auto cell = list->tableView()->cellForRow(platform::IndexPath::forRow(static_cast<int>(row), 0)))
                    return stage.tap(*cell);
        return false;
    }

    // Declared ahead of `folder`, so it is destroyed after it: the fixture lets go of its folder
    // object while the container still exists.
    platform::testing::TemporaryContainer m_container;
    std::string documents;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

TEST_P(StorageBrowser, ATappedDocumentGoesToTheOwner)
{
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    EXPECT_EQ(browser->title(), folder->humanReadableName());
    ASSERT_TRUE(listed(stage, *browser, 2));
    ASSERT_TRUE(tapRow(stage, *browser, "Report.pdf"));
    // Checked straight after the tap with no waiting, so the document has to reach the owner while
    // the tap is being handled.
    EXPECT_EQ(owner->presented, (std::vector<std::string> { "Report.pdf" }));
    EXPECT_EQ(owner->presenters, (std::vector<MPDocumentStorageController*> { browser.get() }));
    EXPECT_EQ(stage.navigation->topViewController(), browser.get()) << "the browser never opens documents itself";
}

TEST_P(StorageBrowser, AFolderOpensABrowserOfTheSameClass)
{
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 2));
    ASSERT_TRUE(tapRow(stage, *browser, "Notes"));
    stage.window->layoutIfNeeded();
    // The parent keeps the browser it pushed here, which is how the test gets hold of the new
    // level.
    auto sub = browser->selectedItemController();
    ASSERT_TRUE(sub);
    EXPECT_EQ(stage.navigation->topViewController(), sub.get());
    // Each idiom's class has its own `newControllerForItem`. Comparing the class names shows that
    // the sub-browser is of the concrete tablet or phone class, not of a class they share.
    EXPECT_EQ(sub->objectClass().name(), browser->objectClass().name());
    // The push may be animated. The row in the new browser is tapped only after the transition has
    // ended.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.navigation->isTransitioning(); }, 10));
    ASSERT_TRUE(listed(stage, *sub, 1));
    ASSERT_TRUE(tapRow(stage, *sub, "Memo.txt"));
    EXPECT_EQ(owner->presented, (std::vector<std::string> { "Memo.txt" })) << "the owner at the bottom hears every level";
    // The sub-browser's delegate is its parent, and the parent passes the call on to the owner.
    // The controller argument is still the sub-browser, so the owner learns which level the
    // document came from.
    EXPECT_EQ(owner->presenters, (std::vector<MPDocumentStorageController*> { sub.get() }));
}

TEST_P(StorageBrowser, TheOwnerMayRefuseASelection)
{
    // Set before the tap, since the browser asks its owner during the selection.
    owner->selectable = false;
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 2));
    // The touch itself still succeeds; the refusal shows in the empty list of presented names
    // below.
    ASSERT_TRUE(tapRow(stage, *browser, "Report.pdf"));
    EXPECT_TRUE(owner->presented.empty());
}

TEST_P(StorageBrowser, AnEmptyFolderShowsThePlaceholder)
{
    NavigationStage stage(GetParam());
    // The fixture's own documents folder has two items in it, so this test needs a second, empty
    // directory.
    std::filesystem::create_directories(m_container.path() + "/empty-documents");
    auto empty = MPMainDocumentsStorageFolder::create(m_container.path() + "/empty-documents", nullptr, {});
    auto browser = makeBrowser(stage.pad(), empty);
    stage.push(browser);
    // There is no row to wait for here, so the test waits for the list's view and then looks at
    // the placeholder over it.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->contentController()->isViewLoaded(); }, 10));
    auto placeholder = browser->emptyContentController()->view();
    // Two separate conditions: the placeholder has to be installed directly in the browser's view,
    // and it must not be hidden there.
    EXPECT_EQ(placeholder->superview(), browser->view().get());
    EXPECT_FALSE(placeholder->isHidden());
}

TEST_P(StorageBrowser, LeavingTheStackTellsTheOwner)
{
    NavigationStage stage(GetParam());
    // A plain controller goes in first, so the browser is not the bottom of the stack and the pop
    // has something to return to.
    stage.push(std::make_shared<platform::ViewController>());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 2));
    (void)stage.navigation->popViewController(false);
    // The notice may arrive after the pop has returned, hence the wait. The exact count 1 means
    // that leaving is reported once.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return owner->disappeared == 1; }, 10));
}

// Finds the row's cell by name, or gives null when there is no such item, no cell for it now, or a
// cell of another class. The result is a bare pointer to a cell that the table owns. Ask again
// after anything that may reload the list instead of keeping it.
MPDocumentStorageViewItemCell* rowOf(MPDocumentStorageController& browser, const std::string& name)
{
    auto list = browser.contentController();
    const auto& items = list->items();
    for (std::size_t row = 0; row < items.size(); ++row)
        if (items[row]->name() == name)
            return dynamic_cast<MPDocumentStorageViewItemCell*>(list->tableView()->cellForRow(platform::IndexPath::forRow(static_cast<int>(row), 0)).get());
    return nullptr;
}

TEST_P(StorageBrowser, EditSelectAllAndDeleteWithTheProcessingDialog)
{
    documents_storage_testing::writeFile(documents + "/Letter.txt", "letter");
    documents_storage_testing::writeFile(documents + "/Busy.txt", "busy");
    // The two files were written after the folder object was made, so it is told to look again.
    // The completion is empty because the next line polls for the child itself.
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Busy.txt") != nullptr; }, 10));
    // Locking belongs to the local item class, so the generic child has to be cast. A failed cast
    // ends the test in the assertion below instead of dereferencing null.
    auto busy = std::dynamic_pointer_cast<MPLocalStorageItem>(folder->childWithName("Busy.txt"));
    ASSERT_TRUE(busy && busy->lock());

    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    // Four rows: `Notes` and `Report.pdf` from the fixture, plus `Letter.txt` and `Busy.txt`.
    ASSERT_TRUE(listed(stage, *browser, 4));
    // The same button object is checked before and after the tap, so its title has to change in
    // place from Edit to Done.
    auto edit = browser->editButton();
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->currentTitle(), platform::localized("cEdit"));
    ASSERT_TRUE(stage.tap(*edit));
    EXPECT_TRUE(browser->isEditing());
    EXPECT_EQ(edit->currentTitle(), platform::localized("cDone"));
    EXPECT_FALSE(stage.navigation->isToolbarHidden());
    // Only what may be deleted is checkable: not the locked file.
    EXPECT_EQ(browser->selectableItems().size(), 3u);
    EXPECT_FALSE(browser->deleteButton()->isEnabled()) << "nothing checked yet";
    EXPECT_EQ(browser->selectAllButton()->currentTitle(), platform::localized("cSelectAll"));

    // A tap checks a row and offers Delete; it opens nothing.
    ASSERT_TRUE(tapRow(stage, *browser, "Letter.txt"));
    EXPECT_TRUE(owner->presented.empty());
    // The row is looked up afresh for each check, since the tap may have made the table replace
    // its cell.
    ASSERT_TRUE(rowOf(*browser, "Letter.txt"));
    EXPECT_TRUE(rowOf(*browser, "Letter.txt")->isChecked());
    ASSERT_TRUE(rowOf(*browser, "Letter.txt")->checkmarkView()) << "a check mark shows";
    EXPECT_TRUE(browser->deleteButton()->isEnabled());
    // The locked file takes no check.
    ASSERT_TRUE(tapRow(stage, *browser, "Busy.txt"));
    // Still 1, which is `Letter.txt` from the tap before.
    EXPECT_EQ(browser->contentController()->selectedDocuments().size(), 1u);

    // Select All checks the three; pressed again, it clears them.
    ASSERT_TRUE(stage.tap(*browser->selectAllButton()));
    EXPECT_EQ(browser->contentController()->selectedDocuments().size(), 3u);
    EXPECT_EQ(browser->selectAllButton()->currentTitle(), platform::localized("cDeselectAll"));
    ASSERT_TRUE(stage.tap(*browser->selectAllButton()));
    EXPECT_TRUE(browser->contentController()->selectedDocuments().empty());
    EXPECT_FALSE(browser->deleteButton()->isEnabled());

    // Delete the two files: the processing dialog stays until the folder is done.
    ASSERT_TRUE(tapRow(stage, *browser, "Letter.txt"));
    ASSERT_TRUE(tapRow(stage, *browser, "Report.pdf"));
    ASSERT_TRUE(stage.tap(*browser->deleteButton()));
    // Must already be true when the tap returns. Otherwise the wait on the next line could end
    // before the deletion had begun.
    EXPECT_TRUE(browser->hasBackgroundActivity());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !browser->hasBackgroundActivity(); }, 10));
    EXPECT_FALSE(std::filesystem::exists(documents + "/Letter.txt"));
    EXPECT_FALSE(std::filesystem::exists(documents + "/Report.pdf"));
    EXPECT_TRUE(std::filesystem::exists(documents + "/Busy.txt"));
    // The files are gone from the disk first; the list follows the folder afterwards. Four rows
    // less two leaves `Notes` and `Busy.txt`.
    ASSERT_TRUE(listed(stage, *browser, 2));
    // Deleted items must not linger in the selection, or Delete would stay enabled for files that
    // no longer exist.
    EXPECT_TRUE(browser->contentController()->selectedDocuments().empty());
    EXPECT_FALSE(browser->deleteButton()->isEnabled());
    // Releases the lock taken at the start, after the last check that depends on it.
    busy->unlock();
}

TEST_P(StorageBrowser, RowsShowCountsSizesAndDates)
{
    std::filesystem::create_directories(documents + "/Empty");
    documents_storage_testing::writeFile(documents + "/Blank.txt", "");
    // A fixed modification time: 3 February 2026, 14:05:30 local time.
    std::tm when {};
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 126 and 1 mean February 2026. With
    // `tm_isdst` at -1, `mktime` works out itself whether summer time applies.
    when.tm_year = 126;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 30; // clear of the minute's edges when the clocks are converted
    when.tm_isdst = -1;
    // The file clock and the system clock may count from different starting points, so the time is
    // carried over as a distance: target minus system now, added to file now. The two readings of
    // now are a moment apart, which moves the stamp by that moment. From 14:05:30 it would take
    // about half a minute to change the minute shown.
    const auto stamp = std::filesystem::file_time_type::clock::now()
        + (std::chrono::system_clock::from_time_t(std::mktime(&when)) - std::chrono::system_clock::now());
    std::filesystem::last_write_time(documents + "/Notes/Memo.txt", stamp);
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Empty") && folder->childWithName("Blank.txt"); }, 10));
    NavigationStage stage(GetParam());
    // A second browser directly on `Notes`, pushed further down by the test itself, not opened by
    // a tap.
    auto notes = makeBrowser(stage.pad(), folder->childWithName("Notes"));
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    // `Notes`, `Report.pdf`, `Empty` and `Blank.txt`.
    ASSERT_TRUE(listed(stage, *browser, 4));
    // Folders show the number of their children in brackets and no details line; documents show
    // the details line and no count. An empty folder still shows "(0)" and does not go blank.
    struct Case {
        const char* name;
        const char* count;   // after the name; empty: none
        bool details;
    } cases[] = {
        { "Notes", "(1)", false },
        { "Empty", "(0)", false },
        { "Report.pdf", "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* row = rowOf(*browser, c.name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->titleLabel()->text(), c.name);
        // The labels can be reached even on rows that do not show them, so their text alone proves
        // nothing. Being in a superview is what tells a shown label from an unused one.
        const bool counted = row->informationLabel()->superview() != nullptr;
        EXPECT_EQ(counted ? row->informationLabel()->text() : std::string(), c.count);
        EXPECT_EQ(row->detailsInfoLabel()->superview() != nullptr, c.details);
    }
    stage.push(notes);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.navigation->isTransitioning(); }, 10));
    ASSERT_TRUE(listed(stage, *notes, 1));
    auto* memo = rowOf(*notes, "Memo.txt");
    ASSERT_TRUE(memo);
    // "memo" is 4 bytes long. The date reads day, month, year, and 14:05 becomes 02:05pm.
    EXPECT_EQ(memo->detailsInfoLabel()->text(), "4 bytes, 03/02/26 02:05pm");
}

TEST_P(StorageBrowser, AFolderRemovedWhileShownLeavesTheStack)
{
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 2));
    ASSERT_TRUE(tapRow(stage, *browser, "Notes"));
    auto sub = browser->selectedItemController();
    ASSERT_TRUE(sub);
    // The push of the sub-browser has to finish first, so that the removal below meets a settled
    // stack.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.navigation->isTransitioning(); }, 10));
    // Stands for the folder going away: the item tells its delegate that it is no longer valid,
    // and nothing on disk is touched. The sub-browser then has to take itself off the stack,
    // leaving the parent on top.
    sub->rootItem()->invalidate();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.navigation->isTransitioning(); }, 10));
    EXPECT_EQ(stage.navigation->topViewController(), browser.get());
}

// The search bar searches the folder's whole subtree, whatever the case of
// the name; the results show over the list, below the search bar; a
// result opens as a row of the list does; Cancel
// drops the results and brings the bar back. A search finished by another
// folder is not this list's.
TEST_P(StorageBrowser, SearchFindsNamesInTheWholeSubtree)
{
    documents_storage_testing::writeFile(documents + "/Notes/Deep/old REPORT.txt", "old");
    // This name contains "report" too, yet it is missing from the results expected for "rep".
    // Names that begin with a dot stay out of the search.
    documents_storage_testing::writeFile(documents + "/Notes/.hidden report.txt", "hidden");
    documents_storage_testing::writeFile(documents + "/Letter.txt", "letter");
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Letter.txt") != nullptr; }, 10));
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 3));
    auto list = browser->contentController();
    auto bar = list->searchBar();
    // Pulled down, the bar shows above the first row; a tap in its field starts the search.
    list->startSearching();
    // Bringing the bar down is animated, and a tap aimed at the field before it has come to rest
    // could miss it.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        stage.window->layoutIfNeeded();
        return !platform::Animator::shared().isAnimating();
    }, 5));
    ASSERT_TRUE(stage.tap(*bar->searchTextField()));
    EXPECT_TRUE(bar->searchTextField()->isFirstResponder());
    EXPECT_TRUE(list->searchWasActive());
    // The text goes through the window to whatever has the focus, so this also checks that the tap
    // really gave the focus to the field.
    stage.window->typeText("ab");
    EXPECT_EQ(bar->searchTextField()->text(), "ab");
    EXPECT_TRUE(bar->searchTextField()->isFirstResponder()) << "typing keeps the field";
    EXPECT_FALSE(stage.navigation->isNavigationBarHidden()) << "the bar stays above the search bar";

    // The search promises no order, so names are sorted before comparing. The sort goes by bytes,
    // capitals ahead of small letters: "Report.pdf" comes before "old REPORT.txt", and the
    // expected lists have to be written in that order.
    const auto names = [](const MPStorageItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item->name());
        std::sort(out.begin(), out.end());
        return out;
    };
    // "rep" reaches a file two folders down and ignores case. "deep" finds the folder `Deep` but
    // not the file inside it, so names are matched and not paths.
    struct Case {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        { "rep", { "Report.pdf", "old REPORT.txt" } },
        { "MEMO", { "Memo.txt" } },
        { "deep", { "Deep" } },
        { "nothing such", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bar->searchTextField()->setText(c.text);
        bar->search();
        // Results come in later, and those of the previous case may still be there meanwhile.
        // Neighbouring cases expect different names, so old results cannot satisfy the condition.
        // For the last case the results must be present but empty, which is not the same as having
        // no search.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            return list->searchedDocuments() && names(*list->searchedDocuments()) == c.found;
        }, 10));
        auto display = list->searchController();
        auto results = display->tableView();
        // The list answers for the results table as well as for its own; the table passed in tells
        // it which rows are meant.
        EXPECT_EQ(list->numberOfRows(*results, 0), static_cast<int>(c.found.size()));
        EXPECT_EQ(display->placeholderLabel()->isHidden(), !c.found.empty()) << "the empty-result text shows exactly when nothing is found";
        stage.window->layoutIfNeeded();
        EXPECT_EQ(display->view()->window(), stage.window.get());
        // The lower edge of the search bar is the top of the list's view plus the bar's height.
        // Half a point is allowed for rounding.
        EXPECT_GE(display->view()->frame().minY(), list->view()->frame().minY() + bar->frame().height() - 0.5) << "below the search bar";
    }

    // Another folder's finished search changes nothing here.
    auto notes = std::dynamic_pointer_cast<MPStorageItemsContainer>(folder->childWithName("Notes"));
    ASSERT_TRUE(notes);
    const auto before = names(*list->searchedDocuments());
    // The search notice is delivered by hand, with a container that is not this list's root. The
    // results on show must stay as they were.
    list->containerDidFinishSearch(*notes);
    EXPECT_EQ(names(*list->searchedDocuments()), before);

    // A result opens as a row does.
    bar->searchTextField()->setText("memo");
    bar->search();
    // The last case above left an empty result, so a single item can only come from this search.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return list->searchedDocuments() && list->searchedDocuments()->size() == 1; }, 10));
    stage.window->layoutIfNeeded();
    // The cell is taken from the results table, not from the list underneath, which has rows of
    // its own.
    auto row = list->searchController()->tableView()->cellForRow(platform::IndexPath::forRow(0, 0));
    ASSERT_TRUE(row);
    ASSERT_TRUE(stage.tap(*row));
    EXPECT_EQ(owner->presented, (std::vector<std::string> { "Memo.txt" }));

    bar->cancel();
    EXPECT_FALSE(list->searchedDocuments());
    EXPECT_FALSE(list->searchWasActive());
    EXPECT_FALSE(list->searchController()->view()->window()) << "the results leave the screen";
    // Cancelling clears the folder's own record of found items as well, not just the list's view
    // of them.
    EXPECT_TRUE(folder->storageItemsFound().empty());
}

// Names with quotes, a newline or 255 bytes are listed under their own
// names and found by the search.
TEST_P(StorageBrowser, AwkwardNamesAreListedAndFound)
{
    // The last name is 251 letters plus the four characters of ".txt", 255 bytes in all, the usual
    // limit for one file name.
    const std::vector<std::string> awkward {
        "Say \"cheese\" 'now'.txt",
        "two\nlines.txt",
        std::string(251, 'n') + ".txt",
    };
    for (const auto& name : awkward)
        documents_storage_testing::writeFile(documents + "/" + name, "x");
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName(awkward.back()) != nullptr; }, 10));
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    // The fixture's two items and the three awkward ones.
    ASSERT_TRUE(listed(stage, *browser, 5));
    auto list = browser->contentController();
    for (const auto& name : awkward) {
        // The length serves as the trace label, because the names themselves would put a newline
        // or 255 characters into the message.
        SCOPED_TRACE(name.size());
        auto* row = rowOf(*browser, name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->titleLabel()->text(), name);
        // A piece of each name finds it.
        auto bar = list->searchBar();
        // The first five characters bring the awkward part into the search text as well: the first
        // piece ends in a double quote and the second has the newline as its fourth character.
        bar->searchTextField()->setText(name.substr(0, 5));
        bar->search();
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            const auto& found = list->searchedDocuments();
            return found && std::any_of(found->begin(), found->end(), [&](const MPStorageItemRef& item) { return item->name() == name; });
        }, 10));
        // Drops the results, so the next name starts without any and cannot pass on old ones.
        bar->cancel();
    }
}

// Reference picture: the list while editing, one row checked.
TEST_P(StorageBrowser, ReferencePictureOfEditing)
{
    documents_storage_testing::writeFile(documents + "/Letter.txt", "a letter of some length");
    // Fixed times, so the rows read the same on every run.
    std::tm when {};
    // 1 June 2026, 09:30:30 local time, with months counted from 0.
    when.tm_year = 126;
    when.tm_mon = 5;
    when.tm_mday = 1;
    when.tm_hour = 9;
    when.tm_min = 30;
    when.tm_sec = 30;
    when.tm_isdst = -1;
    const auto stamp = std::filesystem::file_time_type::clock::now()
        + (std::chrono::system_clock::from_time_t(std::mktime(&when)) - std::chrono::system_clock::now());
    for (const char* name : { "/Letter.txt", "/Report.pdf", "/Notes/Memo.txt" })
        std::filesystem::last_write_time(documents + name, stamp);
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Letter.txt") != nullptr; }, 10));
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 3));
    ASSERT_TRUE(stage.tap(*browser->editButton()));
    ASSERT_TRUE(tapRow(stage, *browser, "Letter.txt"));
    // Entering the editing mode moves the rows. The picture is taken once nothing moves any more,
    // or it would differ from run to run.
    ASSERT_TRUE(platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5));
    stage.window->layoutIfNeeded();
    auto image = platform::snapshotView(*stage.window, 1);
    ASSERT_TRUE(image.ok());
    // Each idiom has a reference picture of its own, as the two screens differ.
    platform::testing::expectMatchesReference(*image.value(), stage.pad() ? "documents-editing-pad.png" : "documents-editing-phone.png");
}

// The row's layout on the screen's width: thumbnail, name, count, details.
TEST(DocumentItemCell, Layout)
{
    // This setting is shared by the whole process. The last line of the test takes it back, so
    // tests that run later do not inherit the phone.
    platform::Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    const double screen = platform::Screen::main().bounds().width();
    // The thumbnail is a square as high as the row, so the name starts at 54 + 6 = 60 with one and
    // at 6 without. A details line takes the lower part of the row from 30 down and shortens the
    // name from 54 to 30; a count leaves its height alone.
    struct Case {
        bool thumbnail;
        const char* count;
        const char* details;
        double titleX, titleHeight;
    } cases[] = {
        { false, "", "", 6, 54 },
        { true, "", "", 60, 54 },
        { true, "", "1 KB", 60, 30 },
        { true, "(12)", "", 60, 54 },
    };
    for (const auto& c : cases) {
        auto cell = platform::makeView<MPDocumentStorageViewItemCell>(std::string("id"));
        cell->setFrame({ 0, 0, screen, 54 });
        if (c.thumbnail) {
            platform::ImageRenderer renderer({ 10, 10 }, 1, true);
            cell->thumbnailView()->setImage(renderer.image());
        }
        // Too long for the row on purpose: the name then fills all the width it may have, which
        // makes its right edge a usable measure for the count's position.
        cell->titleLabel()->setText("A rather long name that will not fit into the row at all.pdf");
        if (*c.count) {
            // The text alone does not show the label. It takes part in the layout once it is in
            // the content view.
            cell->informationLabel()->setText(c.count);
            cell->contentView().addSubview(cell->informationLabel());
        }
        if (*c.details) {
            cell->detailsInfoLabel()->setText(c.details);
            cell->contentView().addSubview(cell->detailsInfoLabel());
        }
        cell->layoutIfNeeded();
        const auto title = cell->titleLabel()->frame();
        EXPECT_EQ(title.minX(), c.titleX);
        EXPECT_EQ(title.height(), c.titleHeight);
        EXPECT_EQ(cell->thumbnailView()->frame().height(), 54);
        if (*c.details) {
            EXPECT_EQ(cell->detailsInfoLabel()->frame().minY(), 30);
            EXPECT_EQ(cell->detailsInfoLabel()->frame().height(), 14);
        }
        if (*c.count) {
            // The count keeps its width; the name leaves 5 points before it.
            const auto count = cell->informationLabel()->frame();
            EXPECT_EQ(count.minX(), title.maxX() + 5);
            // The count stays 10 points clear of the right edge, with half a point allowed for
            // rounding.
            EXPECT_LE(count.maxX(), cell->contentView().bounds().width() - 10 + 0.5);
        }
    }
    // Progress over a 54-point thumbnail: 36 down, 9 high.
    auto cell = platform::makeView<MPDocumentStorageViewItemCell>(std::string("id"));
    cell->setFrame({ 0, 0, screen, 54 });
    platform::ImageRenderer renderer({ 10, 10 }, 1, true);
    cell->thumbnailView()->setImage(renderer.image());
    cell->setupProgressView();
    cell->layoutIfNeeded();
    // The bar spans 3 to 53 across and 36 to 45 down, so it lies within the 54-point square.
    EXPECT_EQ(cell->progressView()->frame(), (platform::Rect { 3, 36, 50, 9 }));
    // Badges: one attachment, a staple 20 wide; twelve, the count.
    cell->setNumberOfAttachments(1);
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->attachmentsMark());
    EXPECT_EQ(cell->attachmentsMark()->frame().width(), 20);
    EXPECT_FALSE(cell->attachmentsCountLabel());
    cell->setNumberOfAttachments(12);
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->attachmentsCountLabel());
    EXPECT_EQ(cell->attachmentsCountLabel()->text(), "12");
    EXPECT_GT(cell->attachmentsMark()->frame().width(), 20);
    // Editing on the phone moves the content by 0.126 of the screen.
    cell->setEditing(true, false);
    cell->layoutIfNeeded();
    // On a screen 320 points wide this would be 40.32. The tolerance absorbs the rounding of the
    // multiplication.
    EXPECT_NEAR(cell->contentView().frame().minX(), 0.126 * screen, 0.01);
    EXPECT_EQ(MPDocumentStorageViewItemCell::checkmarkImageForState(true), platform::Image::named("Ctrl_Selection_Selected"));
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

// The list releases what showing its folder made when it goes.
TEST(DocumentList, ReleasingTheListCleansUpItsFolder)
{
    platform::testing::TemporaryContainer container;
    // Replaces the clean-up with a counter and does not call the base, so the test sees the call
    // and nothing else happens. It is built with `make_shared`, because the folder's own `create`
    // would not give this subclass.
    struct CountingFolder : MPMainDocumentsStorageFolder {
        using MPMainDocumentsStorageFolder::MPMainDocumentsStorageFolder;
        void cleanUp() override { ++cleanUps; }
        int cleanUps { 0 };
    };
    auto folder = std::make_shared<CountingFolder>(platform::Container::documentsDirectory(), nullptr, std::nullopt);
    auto list = MPDocumentTableViewController::controllerForRootStorageItem(folder);
    EXPECT_EQ(folder->cleanUps, 0);
    // This is meant to be the last reference to the list. The count goes up at once only if
    // nothing else, the folder included, keeps the list alive.
    list.reset();
    EXPECT_EQ(folder->cleanUps, 1);
    EXPECT_FALSE(folder->searchDelegate()) << "the list no longer hears the folder's searches";
}

// "Search used" goes to analytics when a search begins, only while the
// user allows analytics.
TEST(DocumentList, ABegunSearchIsCountedOnlyWithAnalyticsOn)
{
    platform::testing::TemporaryContainer container;
    // The transport may be called on another thread, so both the recording and the reading of
    // `events` take this lock.
    std::mutex mutex;
    std::vector<std::string> events;
    MPGANEnvironment::environment().enableGATracking(true);
    // From here on hits land in `events` instead of going out. The function holds references to
    // this test's local variables, so it must be taken out again before they go.
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        // Other kinds of hit are passed over. An event is kept as category, a bar, then action,
        // with an empty text for a part that is absent.
        if (hit.count("&t") && hit.at("&t") == "event")
            events.push_back((hit.count("&ec") ? hit.at("&ec") : "") + "|" + (hit.count("&ea") ? hit.at("&ea") : ""));
    });
    auto folder = MPMainDocumentsStorageFolder::create(platform::Container::documentsDirectory(), nullptr, {});
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(folder);
    stage.push(browser);
    auto list = browser->contentController();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Off first: had it been sent, it would arrive before the one sent after.
    for (const bool allowed : { false, true }) {
        SCOPED_TRACE(allowed);
        // The setting is looked at when a search begins, so it has to be in place before the call
        // on the next line, which reports the start of editing directly and without a tap.
        defaults->setBool(allowed, kMPGANEnableKey);
        list->searchBarTextDidBeginEditing(*list->searchBar());
    }
    EXPECT_TRUE(platform::testing::spinUntil([&] {
        std::lock_guard lock(mutex);
        return !events.empty();
    }, 10));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(events, (std::vector<std::string> { "Search used|Print/Share screen" }));
    }
    // The tracking setting and the transport are shared by the whole process, so all three are put
    // back. The checks above are expectations, not assertions, so these lines are reached even
    // when one of them fails.
    defaults->setBool(false, kMPGANEnableKey);
    MPGANClient::sharedInstance()->setTransport(nullptr);
    MPGANEnvironment::environment().enableGATracking(false);
}

// The storage browser open on the shared folder while a WebDAV client
// (cadaver) uploads into it through the server on loopback: the new file
// joins the open list, a row the window shows with its name.
class SharedFolderBrowser : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    // A main storage an earlier test made lives in that test's container.
    void SetUp() override { MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting(); }
    webdav_server_testing::SharedFolderServer shared;
    // Holds what the client side needs, apart from the shared folder: the file to upload and the
    // command script.
    platform::testing::TemporaryFolder work;
};

TEST_P(SharedFolderBrowser, AFileCadaverPutsAppearsInTheOpenList)
{
    // Already there when the storage is first asked for its root, so the list has a known row
    // before the upload.
    documents_storage_testing::writeFile(shared.documents() + "/Before.txt", "before");
    ASSERT_TRUE(shared.start());
    NavigationStage stage(GetParam());
    const auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem();
    std::shared_ptr<MPMainDocumentsStorageController> browser;
    if (stage.pad())
        browser = std::make_shared<MPiPadMainDocumentsStorageController>(root);
    else
        browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(root);
    stage.push(browser);
    // Reads the names off the cells of the table and not from the folder, so a name counts once a
    // row really shows it. Gives an empty list until the view is loaded, and lays out the window
    // each time because it is called in a polling loop.
    auto shownNames = [&] {
        stage.window->layoutIfNeeded();
        std::vector<std::string> names;
        auto list = browser->contentController();
        if (!list->isViewLoaded())
            return names;
        for (std::size_t row = 0; row < list->items().size(); ++row)
            if (auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(
                    list->tableView()->cellForRow(platform::IndexPath::forRow(static_cast<int>(row), 0))))
                names.push_back(cell->titleLabel()->text());
        return names;
    };
    // An exact match: the list starts with this one file, so a later arrival cannot have been
    // there before.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return shownNames() == std::vector<std::string> { "Before.txt" }; }, 10))
        << ::testing::PrintToString(shownNames());

    documents_storage_testing::writeFile(work.path() + "/local.txt", "from cadaver\n");
    // The upload takes a new name on the server, so finding `Arrived.txt` cannot be confused with
    // the local source file.
    documents_storage_testing::writeFile(work.path() + "/script", "put local.txt Arrived.txt\nquit\n");
    // The working directory lets the script and the file be named without a path. Pointing `HOME`
    // at the same place keeps the settings of the user running the tests out of it. With its input
    // empty, the client gets an end of input instead of waiting at a prompt.
    const auto result = webdav_server_testing::runServed(
        "cd '" + work.path() + "' && HOME='" + work.path() + "' cadaver -r script " + shared.base + "/ < /dev/null", 120);
    // The client's report is searched for a failure, and then the file itself is compared, so that
    // a partial upload does not pass.
    EXPECT_EQ(result.output.find("failed"), std::string::npos) << result.output;
    EXPECT_EQ(documents_storage_testing::readFile(shared.documents() + "/Arrived.txt"), "from cadaver\n");

    // The list the user is looking at shows it, without a pull to refresh.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        const auto names = shownNames();
        return std::find(names.begin(), names.end(), "Arrived.txt") != names.end();
    }, 10)) << ::testing::PrintToString(shownNames());
    auto list = browser->contentController();
    for (std::size_t row = 0; row < list->items().size(); ++row) {
        if (list->items()[row]->name() != "Arrived.txt")
            continue;
        auto cell = list->tableView()->cellForRow(platform::IndexPath::forRow(static_cast<int>(row), 0));
        ASSERT_TRUE(cell);
        // Converting to no view gives window coordinates, which take the list's scrolling and the
        // bars above it into account.
        const auto shown = cell->convertRectTo(cell->bounds(), nullptr);
        EXPECT_GT(shown.height(), 0);
        EXPECT_LE(shown.maxY(), stage.window->bounds().height()) << "the row is inside the window";
    }
}

// The generator turns the idiom into a readable suffix, Tablet or Phone, in place of a running
// number.
INSTANTIATE_TEST_SUITE_P(Idioms, SharedFolderBrowser, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

TEST(StorageBrowserCreation, NoItemNoBrowser)
{
    // The factory returns null for a missing item, so a caller has to check before pushing the
    // result.
    EXPECT_FALSE(MPDocumentStorageController::initWithRootStorageItem(nullptr));
    platform::testing::TemporaryContainer container;
    auto main = std::make_shared<MPMainDocumentsStorageController>();
    // Compares the item references themselves: the browser made without arguments must sit on the
    // very root object of the shared main storage, not on another one for the same directory.
    EXPECT_EQ(main->rootItem(), MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem());
}

INSTANTIATE_TEST_SUITE_P(Idioms, StorageBrowser, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

} // namespace document_storage_controller_test
