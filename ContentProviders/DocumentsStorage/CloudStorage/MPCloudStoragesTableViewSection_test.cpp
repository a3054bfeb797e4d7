// The files screen's cloud section and the cloud documents browser, driven
// by taps at phone and tablet size over a test storage whose folder tree
// the test fills: the section's rows and its add-account row, an account's
// browser listing its folder, a sub-folder, pull to refresh, the empty-list
// placeholder, search and a PDF handed to the stored-document browser; and the
// section's reference pictures.

#include <gtest/gtest.h>

#include <map>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTaskController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStoragesTableViewSection.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPPrintShareItemTableViewCell.h"

namespace cloud_section_test {

using cloud_storage_testing::DatedFile;
using platform::IndexPath;
using platform::localized;
using platform::UserInterfaceIdiom;

// The screen tests run their whole body once per entry, so state left by the phone pass is still
// there in the pad pass.
constexpr UserInterfaceIdiom kIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };

// Goes into the reference picture names, such as "cloud-section-pad.png", and into account
// identifiers, so changing a word here means renaming the pictures.
std::string idiomName(UserInterfaceIdiom idiom) { return idiom == UserInterfaceIdiom::Pad ? "pad" : "phone"; }

// A storage with a folder tree: folder path ("" the top) → names, a name
// ending in "/" a sub-folder. A listing is answered when the test says so.
class TreeStorage : public cloud_storage_testing::TestStorage {
public:
    explicit TreeStorage(std::string name) : TestStorage(std::move(name)) { }
    // Gives the account a name that differs from its storage's: storage "Files" has the account
    // "Files account". The tests can then tell a row title, taken from the account, from a task
    // title, which is the plain "Files".
    std::shared_ptr<MPMutableAccount> newAccountImpl() override
    {
        auto record = MPCloudStorage::newAccountImpl();
        record->setDisplayName(storageName() + " account");
        return record;
    }
    bool isSupported() const override { return true; }
    // Answers the running listing from the tree.
    void answerListing()
    {
        // Needs a listing to be running. A failed ASSERT leaves only this function, so the calling
        // test goes on to its next check.
        auto folder = std::dynamic_pointer_cast<MPCloudStorageFolder>(currentlyDownloadedItem());
        ASSERT_TRUE(folder);
        // The top folder is recognised by identity and uses the key "". For the folder named
        // "Docs" the key becomes "Docs/", the same spelling its parent's entry uses for it.
        const std::string base = folder == root ? "" : folder->name() + "/";
        MPStorageItems children;
        // Each file gets a date one lower than the file before it: the first 1000, the second 999.
        // Folders use up no date.
        double date = 1000;
        // operator[] adds an empty entry for a key the test has not filled, so an unknown folder
        // is answered as an empty one.
        for (const auto& name : tree[base]) {
            auto url = *platform::URL::parse(rootURL + base + name);
            auto self = std::dynamic_pointer_cast<MPCloudStorage>(shared_from_this());
            if (name.ends_with('/'))
                children.push_back(std::make_shared<MPCloudStorageFolder>(self, url, folder));
            else
                children.push_back(std::make_shared<DatedFile>(self, url, folder, date--));
        }
        // The children are in place and sorted before finishDownload() ends the listing, so
        // whatever reacts to its end finds the full list. Because of the sort, tests look rows up
        // by name and do not rely on the order in the tree.
        folder->setMutableChildren(children);
        folder->sortItems();
        finishDownload();
    }
    std::map<std::string, std::vector<std::string>> tree;
};

// A key window of the idiom's size with a navigation controller.
class Stage {
public:
    explicit Stage(UserInterfaceIdiom idiom) : m_stage(idiom), navigation(m_stage.navigation) { }
    void show(const platform::ViewControllerRef& root)
    {
        m_stage.push(root);
        settle();
    }
    // Waits for running animations, then forces a layout so that frames can be read. The result of
    // the wait is dropped: a timeout does not fail the test here, and a later check has to notice.
    void settle()
    {
        (void)platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5);
        m_stage.window->layoutIfNeeded();
    }
    // Returns false without tapping if the table has no cell for the row. It settles in either
    // case, so a screen pushed by the tap is in place when the caller looks.
    bool tapRow(platform::TableView& table, int row, int section = 0)
    {
        auto cell = table.cellForRow(IndexPath::forRow(row, section));
        const bool tapped = cell && m_stage.tap(*cell);
        settle();
        return tapped;
    }
    // Null if the snapshot fails; callers compare with the reference picture only when they get an
    // image.
    std::shared_ptr<platform::Image> picture() const
    {
        m_stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*m_stage.window, 1);
        return image.ok() ? image.value() : nullptr;
    }

private:
    // Must stay declared before navigation: members are initialised in declaration order, and the
    // constructor reads m_stage.navigation to set the public pointer.
    documents_screens_testing::NavigationStage m_stage;

public:
    std::shared_ptr<platform::NavigationController> navigation;
};

class CloudSection : public ::testing::Test {
protected:
    void SetUp() override { cloud_storage_testing::setNetwork(true); }
    // The registry is reached through static calls and outlasts the fixture, so accounts left in
    // it would show up as extra rows in the next test. The refresh comes after all identifiers are
    // gone.
    void TearDown() override
    {
        for (const auto& identifier : m_identifiers)
            MPAccountProvidersRegistry::unregisterAccountIdentifier(identifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
    }
    // Registers the storage and notes its identifier for TearDown(). The returned pointer lets a
    // test change flags, fill the tree and answer listings on the very object the section works
    // with.
    std::shared_ptr<TreeStorage> add(const std::string& identifier, const std::string& name)
    {
        auto made = std::make_shared<TreeStorage>(name);
        MPAccountProvidersRegistry::registerAccountProvider(identifier, made);
        m_identifiers.push_back(identifier);
        return made;
    }
    // A cell of another class gives "?", which fails a title comparison with a readable value; a
    // row out of range throws from at().
    static std::string rowTitle(const MPTableViewSection& section, std::size_t row)
    {
        auto cell = std::dynamic_pointer_cast<MPPrintShareItemTableViewCell>(section.cells().at(row));
        return cell ? cell->title() : "?";
    }

    // As a fixture member it is set up before SetUp() and lasts until after TearDown(), so the
    // registry clean-up still runs inside it.
    platform::testing::TemporaryContainer m_container;
    std::vector<std::string> m_identifiers;
};

TEST_F(CloudSection, RowsForBrowsableSignedInAccountsThenAddAccount)
{
    // Held by a shared_ptr because opening an account row calls shared_from_this() on the section.
    auto section = std::make_shared<MPCloudStoragesTableViewSection>();
    EXPECT_EQ(section->title(), localized("cCloudFiles"));
    ASSERT_EQ(section->numberOfRows(), 1u) << "no account: the add-account row alone";
    EXPECT_EQ(rowTitle(*section, 0), localized("cAddAccount"));
    // Catches a missing translation, where the key itself would end up as the title.
    EXPECT_NE(rowTitle(*section, 0), "cAddAccount");

    auto files = add("test.files", "Files");
    auto photos = add("test.share", "Share"); // upload only: type 4
    photos->download = false;
    auto off = add("test.off", "Off");
    off->configured = false;
    // The section read the registry once, in its constructor, so the new accounts need an explicit
    // update(). Of the three registered, "Share" fails the download test and "Off" is not signed
    // in, which leaves one account row plus the add-account row.
    section->update();
    ASSERT_EQ(section->numberOfRows(), 2u);
    EXPECT_EQ(rowTitle(*section, 0), "Files account");
    EXPECT_EQ(rowTitle(*section, 1), localized("cAddAccount"));
    ASSERT_EQ(section->accounts().size(), 1u);
    EXPECT_EQ(section->cells()[0]->reuseIdentifier(), "AccountCellID");
    EXPECT_EQ(section->cells()[0]->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);

    // The add-account row opens the picker of browsable providers, sign-ins as form sheets.
    auto picker = std::dynamic_pointer_cast<MPAccountProviderPickerViewController>(section->contentViewControllerForRowAtIndex(1));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->providerType(), MPAccountProvider::kProviderTypeDownload);
    EXPECT_EQ(picker->accountsPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
    // Two rows, so index 2 is the first one past the end and yields null.
    EXPECT_FALSE(section->contentViewControllerForRowAtIndex(2));

    // The same account twice: the same task and browser.
    auto first = section->contentViewControllerForRowAtIndex(0);
    ASSERT_TRUE(std::dynamic_pointer_cast<MPCloudDocumentsStorageController>(first));
    // Pointer equality: the second request must find the existing task and return its browser, not
    // build an equal one.
    EXPECT_EQ(section->contentViewControllerForRowAtIndex(0), first);
    ASSERT_EQ(section->taskControllers().size(), 1u);
    auto task = section->taskControllerForCloudStorage(files);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), "Files");
    EXPECT_EQ(task->supportedTasks(), (std::vector<unsigned> { 1, 5, 4, 7 }));
    // No row ever led to this storage, and a task is made only when its row is opened.
    EXPECT_FALSE(section->taskControllerForCloudStorage(photos));
    // Signed out: the row goes, the task stays.
    files->configured = false;
    // update() rebuilds the cells and accounts but does not touch the task list, so a browser
    // already open keeps its task.
    section->update();
    EXPECT_EQ(section->numberOfRows(), 1u);
    EXPECT_EQ(section->taskControllers().size(), 1u);
    section->removeTaskControllers();
    EXPECT_TRUE(section->taskControllers().empty());
}

TEST_F(CloudSection, TheFilesScreenShowsTheSectionAndItsAddAccountRowOpensThePicker)
{
    for (auto idiom : kIdioms) {
        SCOPED_TRACE(idiomName(idiom));
        Stage stage(idiom);
        std::shared_ptr<MPFilesTableViewController> screen;
        if (idiom == UserInterfaceIdiom::Pad)
            screen = std::make_shared<MPiPadFilesContentViewController>();
        else
            screen = std::make_shared<MPiPhoneFilesContentViewController>();
        stage.show(screen);
        const auto& sections = screen->sections();
        ASSERT_EQ(sections.size(), 3u);
        auto cloud = std::dynamic_pointer_cast<MPCloudStoragesTableViewSection>(sections[2]);
        ASSERT_TRUE(cloud);
        auto table = screen->tableView();
        // This test registers no account, so the cloud section holds just the add-account row, and
        // row 0 of section 2 is the one to tap.
        ASSERT_EQ(table->numberOfRowsInSection(2), 1);
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "cloud-section-" + idiomName(idiom) + ".png");
        ASSERT_TRUE(stage.tapRow(*table, 0, 2));
        EXPECT_TRUE(dynamic_cast<MPAccountProviderPickerViewController*>(stage.navigation->topViewController()));
    }
}

TEST_F(CloudSection, TheBrowserListsRefreshesSearchesAndOpensADocument)
{
    for (auto idiom : kIdioms) {
        SCOPED_TRACE(idiomName(idiom));
        // The identifier carries the idiom because accounts are unregistered only in TearDown(),
        // after both passes. The checks below need row 0 to belong to the storage made in this
        // pass.
        auto files = add("test.files." + idiomName(idiom), "Files");
        files->tree[""] = { "Docs/", "report.pdf" };
        files->tree["Docs/"] = {};
        Stage stage(idiom);
        auto section = std::make_shared<MPCloudStoragesTableViewSection>();
        auto browser = std::dynamic_pointer_cast<MPCloudDocumentsStorageController>(section->contentViewControllerForRowAtIndex(0));
        ASSERT_TRUE(browser);
        stage.show(browser);
        // Comparing the whole call log also fails if showing the browser starts a second listing.
        EXPECT_EQ(files->calls, (std::vector<std::string> { "list dav" }));
        auto list = std::dynamic_pointer_cast<MPCloudDocumentTableViewController>(browser->contentController());
        ASSERT_TRUE(list);
        // The listing stays open until this call, so the test decides when the items arrive.
        files->answerListing();
        stage.settle();
        EXPECT_TRUE(list->pullToRefreshFunctionalityEnabled());
        ASSERT_EQ(list->items().size(), 2u);
        EXPECT_TRUE(list->searchFunctionalityEnabled());
        EXPECT_FALSE(list->emptyViewController()->view()->superview());
        EXPECT_FALSE(list->canEditItem(list->items()[0]));

        // Pull to refresh lists the folder again.
        files->tree[""] = { "Docs/", "report.pdf", "notes.pdf" };
        // The tree is read when the listing is answered, not when it starts; the added "notes.pdf"
        // therefore brings the list from two items to three.
        list->pullToRefreshAction();
        EXPECT_EQ(files->calls.back(), "list dav");
        files->answerListing();
        stage.settle();
        EXPECT_EQ(list->items().size(), 3u);

        // Search asks the storage for the names.
        list->updateSearchResultWithText("rep");
        EXPECT_EQ(files->calls.back(), "search dav rep");

        // A sub-folder: a browser of the same class, its own listing; empty, the placeholder.
        const auto callsBefore = files->calls.size();
        // The item's index doubles as its table row in section 0. It stays -1 if the folder is not
        // listed, which the check after the loop turns into a failure before any tap.
        int docsRow = -1;
        for (std::size_t i = 0; i < list->items().size(); ++i)
            if (list->items()[i]->name() == "Docs")
                docsRow = static_cast<int>(i);
        ASSERT_GE(docsRow, 0);
        ASSERT_TRUE(stage.tapRow(*list->tableView(), docsRow));
        auto docs = dynamic_cast<MPCloudDocumentsStorageController*>(stage.navigation->topViewController());
        ASSERT_TRUE(docs);
        ASSERT_EQ(files->calls.size(), callsBefore + 1);
        EXPECT_EQ(files->calls.back(), "list Docs");
        // The running listing is now that of "Docs", whose tree entry is empty, so this answers
        // with no children and brings up the placeholder.
        files->answerListing();
        stage.settle();
        auto docsList = std::dynamic_pointer_cast<MPCloudDocumentTableViewController>(docs->contentController());
        EXPECT_TRUE(docsList->items().empty());
        EXPECT_FALSE(docsList->searchFunctionalityEnabled());
        auto placeholder = docsList->emptyViewController()->view();
        ASSERT_TRUE(placeholder->superview());
        const auto header = docsList->pullHeaderView()->frame();
        // The placeholder starts at the lower edge of the pull header and leaves it uncovered. A
        // header at y -60 with height 60, for instance, would put it at 0.
        EXPECT_DOUBLE_EQ(placeholder->frame().origin.y, header.origin.y + header.size.height);
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "cloud-empty-folder-" + idiomName(idiom) + ".png");

        // Back: the top folder is not listed again.
        stage.navigation->popViewController(true);
        // The pop is animated, so the top controller is checked only once the animation has ended.
        stage.settle();
        EXPECT_EQ(stage.navigation->topViewController(), browser.get());
        // The count still includes just the "Docs" listing: going back shows the items the first
        // browser already holds.
        EXPECT_EQ(files->calls.size(), callsBefore + 1);

        // A PDF opens in the document browser once downloaded.
        int reportRow = -1;
        for (std::size_t i = 0; i < list->items().size(); ++i)
            if (list->items()[i]->name() == "report.pdf")
                reportRow = static_cast<int>(i);
        ASSERT_GE(reportRow, 0);
        ASSERT_TRUE(stage.tapRow(*list->tableView(), reportRow));
        auto task = section->taskControllerForCloudStorage(files);
        ASSERT_TRUE(task);
        ASSERT_TRUE(task->browserController()) << "the stored-document browser takes the PDF";
        // Compares pointers, so the document browser must hold the list's own item and not a copy
        // of it.
        EXPECT_EQ(task->browserController()->documentItem(), list->items()[static_cast<std::size_t>(reportRow)]);
        // Detaches the tasks while this pass's section and stage still exist, before the next
        // idiom builds its own.
        section->removeTaskControllers();
    }
}

} // namespace cloud_section_test
