// The stored document browser on the phone and the tablet, driven by taps:
// what each button asks of the print task, the Done button, the rename
// dialog (refusals from the browser and from the task, and a rename that
// goes through), the delete confirmation, and the document shown whole
// (a PDF's pages, a photo) with every button inside the window; each
// document type's face (shown, unsupported, unreadable, locked), the
// print button's rule (a finished load and a current printer that prints),
// the viewer's thresholds, a PDF larger than A3 shown through its preview
// PDF, a tapped link to another file, a long PDF drawn only near the view, a large picture kept as its preview behind a fresh
// link, and memory warnings; text in the encoding uchardet finds and PDF
// files qpdf breaks; same-named PDFs in two folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPErrorStatusViewController.h"

namespace stored_document_browser_test {

using documents_screens_testing::NavigationStage;
using platform::UserInterfaceIdiom;

// A printer's print capability, switched by the test.
class PrintInterface : public MPInterface {
    PLATFORM_CLASS(PrintInterface, MPInterface)
public:
    // The default leaves `available` at true through the field's initializer, so a plain
    // PrintInterface counts as one that prints.
    PrintInterface() = default;
    explicit PrintInterface(bool available) : available(available) { }
    // The key under which a device hands the interface back.
    // PrintNeedsAFinishedLoadAndAPrinterThatPrints asks interfaceForIdentifier for this same
    // string, so the two must stay equal.
    std::string identifier() const override { return "print"; }
    unsigned order() const override { return 0; }
    // Reads the field at every call, so a test can turn printing off after the interface has been
    // added to a device.
    bool isAvailable() const override { return available; }
    bool available { true };
};
PLATFORM_DEFINE_CLASS(PrintInterface);

// Builds a device that has a print interface in either case. With `prints` false the interface is
// there but not available, which is a different case from having no current device at all, and the
// print test checks both.
std::shared_ptr<MPDevice> printerWithPrint(const char* serial, bool prints)
{
    auto device = MPDevice::initWithModelName(std::string("Model"), std::string("Printer"), std::string(serial));
    device->addInterface(std::make_shared<PrintInterface>(prints));
    return device;
}

// The print task as far as the browser goes: records every request; a
// rename is refused with a message or done on disk.
struct RecordingTask : MPStoredDocumentBrowserControllerDelegate {
    // Null offers the viewer no web view of the task's own. The text and HTML tests still expect
    // viewer->webView() to be there after the load.
    std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController&) override
    {
        return nullptr;
    }
    // Share, print, rename, delete, dismiss and hide all append to the one list `calls`, so a test
    // can compare the whole sequence of requests and would also notice an extra one.
    void storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController&, const MPStorageItemRef& item) override
    {
        calls.push_back("share " + item->name());
    }
    void storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController&, const MPStorageItemRef& item) override
    {
        calls.push_back("print " + item->name());
    }
    // Without this answer the rename would be the delegate's empty default, whose body never calls
    // the completion.
    bool implementsWantsToRenameDocument() const override { return true; }
    // Notes the request first, then either refuses it or does it. A refusal completes before this
    // method returns, so a test can look at the dialog right after the tap; a real rename
    // completes later, after the folder has been read again, and the test must spin the run loop
    // for it.
    void storedDocumentBrowserControllerWantsToRenameDocument(MPStoredDocumentBrowserController&, const std::shared_ptr<MPLocalStorageItem>& item,
        const std::optional<std::string>& newName, RenameCompletion completion) override
    {
        // Written down before the refusal is looked at, so a rename the task refuses still appears
        // in `calls`. That tells it apart from a name the browser turned down itself, which leaves
        // the list empty.
        calls.push_back("rename to " + newName.value_or("(none)"));
        if (refusal) {
            completion(false, refusal);
            return;
        }
        // Needs an item and a name: a null item or an empty `newName` has no place here, though
        // the interface allows both. The call replaces an existing file of the new name without
        // asking, so the check for taken names has to happen before the task is called.
        std::filesystem::rename(item->path(), std::filesystem::path(item->path()).parent_path() / *newName);
        // Completion waits for the refreshed folder, because the browser shows the item under its
        // new name afterwards and the folder has to know that item by then. The lambda keeps its
        // own copy of the completion, since the parameter is gone when the refresh ends.
        folder->recursiveRefreshChildrenWithCompletion([completion] { completion(true, std::nullopt); });
    }
    bool implementsCanRenameItem() const override { return true; }
    // The answer comes from a field, so a test sets it before the browser is built and then finds
    // the rename button disabled.
    bool storedDocumentBrowserControllerCanRenameItem(MPStoredDocumentBrowserController&, const MPStorageItemRef&) override { return canRename; }
    // The file stays on disk; the test is about the request and the confirmation that comes before
    // it.
    void storedDocumentBrowserControllerWantsToDeleteDocument(MPStoredDocumentBrowserController&, const MPStorageItemRef& item) override
    {
        calls.push_back("delete " + item->name());
    }
    void storedDocumentBrowserControllerWantsToDismiss(MPStoredDocumentBrowserController&) override { calls.push_back("dismiss"); }
    // Comes when the browser has left the screen, as when it is popped from the navigation stack.
    void storedDocumentBrowserControllerDidHide(MPStoredDocumentBrowserController&) override { calls.push_back("hidden"); }

    std::vector<std::string> calls;
    // Set: every rename is refused with this message, which the dialog must show. Unset: the
    // rename is carried out on disk.
    std::optional<std::string> refusal;
    bool canRename { true };
    // The fixture's folder, set in SetUp. A rename that goes through needs it for the refresh that
    // ends in the completion.
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
};

// Every TEST_P below runs once for the phone and once for the tablet. Each run starts with its own
// container holding one document, Report.pdf, a folder over it, a recording task, and a current
// printer that can print; a test changes these before it pushes a browser.
class StoredDocumentBrowser : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    void SetUp() override
    {
        const std::string documents = platform::Container::documentsDirectory();
        std::vector<platform::testing::PDFTestPage> pages(1);
        // 595 x 842 points is A4. It fits A3, so the report shows directly and needs no preview
        // job.
        pages[0].mediaBox[2] = 595;
        pages[0].mediaBox[3] = 842;
        ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Report.pdf", pages));
        // The folder is created after the report is written, since makeBrowser looks up Report.pdf
        // without asking for a refresh. Files a test writes later need
        // recursiveRefreshChildrenWithCompletion and a wait before they can be found.
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        task->folder = folder;
        // The manager is shared by the whole process. TearDown sets the device back to null, so
        // one test's printer is not still current in the next.
        MPDevicesManager::defaultManager()->setCurrentDevice(printer);
    }
    void TearDown() override { MPDevicesManager::defaultManager()->setCurrentDevice(nullptr); }

    // The viewer's load has ended, one way or the other.
    static bool waitForLoad(MPStoredDocumentBrowserController& browser)
    {
        // The wait ends when the document has loaded, when the viewer finds it not valid, or when
        // the error panel is installed. True therefore says that the load is over and not that it
        // succeeded; a test that cares checks the flag or the panel next. The panel's controller
        // may still be null while the load runs.
        auto viewer = browser.documentViewer();
        return platform::testing::spinUntil([&] {
            return browser.documentLoadedFlag() || !viewer->documentValid()
                || (viewer->errorStatusViewController() && viewer->errorStatusViewController()->isInstalled());
        }, 10);
    }

    // The idiom's browser on the item (the report when none is named).
    std::shared_ptr<MPStoredDocumentBrowserController> makeBrowser(bool pad, MPStorageItemRef item = nullptr)
    {
        // A null item falls back to the report. A test that names another document has to make
        // sure the lookup succeeded, or it would quietly run on the report.
        if (!item)
            item = folder->childWithName("Report.pdf");
        std::shared_ptr<MPStoredDocumentBrowserController> browser;
        if (pad)
            browser = std::make_shared<MPiPadStoredDocumentBrowserController>(item);
        else
            browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(item);
        // The browser keeps its delegate as a weak pointer, so the fixture's `task` is what keeps
        // the task alive. A task made just for this call would be gone at once and no request
        // would be recorded.
        browser->setDelegate(task);
        return browser;
    }

    // The short way for tests that use the report and need no other setting before the push. Those
    // that hide delete or open another document use makeBrowser and push the browser themselves.
    std::shared_ptr<MPStoredDocumentBrowserController> showBrowser(NavigationStage& stage, unsigned option = kMPNavigationItemsDoneButton)
    {
        auto browser = makeBrowser(stage.pad());
        // Set before the push, so the option is already in place when the view loads and its
        // navigation items are built.
        browser->setNavigationItemsOption(option);
        stage.push(browser);
        // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(waitForLoad(*browser));
        return browser;
    }

    // Types `name` into the rename dialog's field in place of its text.
    static void typeName(NavigationStage& stage, MPRenameViewController& dialog, const std::string& name)
    {
        // The tap puts the caret into the field, which the key presses sent to the window depend
        // on. A failure here leaves this helper only; the calling test runs on.
        ASSERT_TRUE(stage.tap(*dialog.nameTextField));
        // The length is read once, before the first deletion, and gives one press per byte:
        // "Report" takes six. The count matches the characters as long as the offered name is
        // ASCII, as it is here.
        for (std::size_t i = dialog.nameTextField->text().size(); i > 0; --i)
            stage.window->pressBackspace();
        stage.window->typeText(name);
    }

    // Declared first, so it is built before the folder, the task and the printer and destroyed
    // after them. SetUp relies on it being in place when it asks for the documents directory.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    // Shared, since setDelegate takes a weak pointer and something has to own the task for as long
    // as the browsers use it.
    std::shared_ptr<RecordingTask> task = std::make_shared<RecordingTask>();
    std::shared_ptr<MPDevice> printer = printerWithPrint("SN-PRINTS", true);
};

TEST_P(StoredDocumentBrowser, ButtonsAskTheTask)
{
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    EXPECT_EQ(browser->title(), platform::localized("cPreview"));
    EXPECT_EQ(browser->documentItem()->name(), "Report.pdf");
    // Both buttons are checked before the taps, so a button that is wrongly disabled is reported
    // as such and not as a missing request.
    ASSERT_TRUE(browser->printButton()->isEnabled());
    ASSERT_TRUE(browser->actionButton()->isEnabled());
    ASSERT_TRUE(stage.tap(*browser->printButton()));
    ASSERT_TRUE(stage.tap(*browser->actionButton()));
    // Done is a bar button item and not a plain button, so the stage has a tap of its own for it.
    ASSERT_TRUE(stage.tapItem(browser->doneButton()));
    // Comparing the whole list proves that each tap led to one request, in the order of the taps,
    // with nothing in between.
    EXPECT_EQ(task->calls, (std::vector<std::string> { "print Report.pdf", "share Report.pdf", "dismiss" }));
}

TEST_P(StoredDocumentBrowser, NavigationItemsFollowTheOption)
{
    NavigationStage stage(GetParam());
    auto withDone = showBrowser(stage, kMPNavigationItemsDoneButton);
    const auto& right = withDone->navigationItem().rightBarButtonItems();
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right.front(), withDone->doneButton()) << "Done stands at the right edge";
    // This browser goes on top of the first in the same stage, so the two options are seen side by
    // side with their own navigation items.
    auto plain = showBrowser(stage, kMPNavigationItemsNone);
    const auto& items = plain->navigationItem().rightBarButtonItems();
    // Compared by pointer: doneButton() hands out the browser's item whether or not it is shown,
    // so what counts is that the list does not hold it.
    EXPECT_EQ(std::find(items.begin(), items.end(), plain->doneButton()), items.end());
    if (stage.pad()) {
        // On the tablet a new option installs a new list.
        plain->setNavigationItemsOption(kMPNavigationItemsDoneButton);
        EXPECT_EQ(plain->navigationItem().rightBarButtonItems().front(), plain->doneButton());
        // Five items: Done, print, share, delete and rename. On the tablet all of them stand in
        // the navigation bar.
        EXPECT_EQ(plain->navigationItem().rightBarButtonItems().size(), 5u);
    } else {
        // kMPNavigationItemsNone does not include the back button's bit, and the phone then hides
        // the back button.
        EXPECT_TRUE(plain->navigationItem().hidesBackButton());
    }
}

TEST_P(StoredDocumentBrowser, HiddenDeleteAndRefusedRename)
{
    // Changed before the browser exists, so the buttons are set up with this answer from the
    // start.
    task->canRename = false;
    NavigationStage stage(GetParam());
    // makeBrowser and not showBrowser, because setHideDelete has to come between building the
    // browser and pushing it.
    auto browser = makeBrowser(stage.pad());
    browser->setHideDelete(true);
    stage.push(browser);
    ASSERT_TRUE(waitForLoad(*browser));
    EXPECT_FALSE(browser->renameButton()->isEnabled());
    if (stage.pad())
        EXPECT_TRUE(browser->trashButton()->isHidden()) << "the tablet hides delete";
    else
        EXPECT_FALSE(browser->trashButton()->isEnabled()) << "the phone disables delete";
}

TEST_P(StoredDocumentBrowser, ANameWithASlashIsRefusedByTheBrowser)
{
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    ASSERT_TRUE(stage.tap(*browser->renameButton()));
    auto dialog = browser->renameController();
    // A view whose window is the stage's window is on screen; this shows that the tap opened the
    // dialog and did not merely create it.
    ASSERT_EQ(dialog->view()->window(), stage.window.get());
    EXPECT_EQ(dialog->nameTextField->text(), "Report") << "the name is offered without its extension";
    typeName(stage, *dialog, "a/b");
    ASSERT_TRUE(stage.tap(*dialog->renameButton));
    // The empty list is the point of the test: the slash is caught in the browser, and the task
    // never hears of the name.
    EXPECT_TRUE(task->calls.empty());
    EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert);
    EXPECT_EQ(dialog->alertDetailLabel->text(), platform::localized("cTheNameEnteredIsNotValidDot"));
    // OK returns to the name, which is still there.
    ASSERT_TRUE(stage.tap(*dialog->OKButton));
    EXPECT_EQ(dialog->state(), MPRenameViewController::StateEditing);
    // The refused name stays in the field so that the user can correct it and need not type it
    // again.
    EXPECT_EQ(dialog->nameTextField->text(), "a/b");
}

// Names the browser refuses before the task sees them: one that would hide
// the document, one too long for the file system, one the folder already
// holds (the rename would replace that document); names with quotes and
// 255 bytes go through.
TEST_P(StoredDocumentBrowser, HiddenTooLongAndTakenNamesAreRefused)
{
    // The content is not a PDF, which does not matter as this document is never opened. The bytes
    // serve as a mark: the last line of the test reads them back to see that no rename replaced
    // the file.
    documents_storage_testing::writeFile(platform::Container::documentsDirectory() + "/Taken.pdf", "taken");
    // The refresh ends later, so the completion is left empty and the next line spins the run loop
    // until the new child appears. The tests below use the same pair of steps.
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Taken.pdf") != nullptr; }, 10));
    const std::string notValid = platform::localized("cTheNameEnteredIsNotValidDot");
    // The limit counts the whole file name in bytes: 251 + 4 for ".pdf" is 255 and goes through,
    // while `longest + "x"` comes to 256 and is refused.
    const std::string longest(251, 'x'); // 255 bytes with ".pdf"
    struct Case {
        std::string typed;
        std::string refusal; // empty: the task renames
    } cases[] = {
        { ".hidden", notValid },
        { ".", notValid },
        { "..", notValid },
        { longest + "x", notValid },
        { "Taken", "An item named \"Taken.pdf\" already exists." },
        { "Say \"cheese\" 'now'", "" },
        { longest, "" },
    };
    for (const auto& c : cases) {
        // The two long names are traced by their length, as in "252 bytes", to keep a failure
        // message readable.
        SCOPED_TRACE(c.typed.size() > 40 ? std::to_string(c.typed.size()) + " bytes" : c.typed);
        // The task lives through all the cases, so its list starts empty for each one; otherwise
        // the requests of an earlier rename would count here.
        task->calls.clear();
        NavigationStage stage(GetParam());
        auto browser = showBrowser(stage);
        // Kept to show after a refusal that the browser still stands on the same document.
        const std::string before = browser->documentItem()->name();
        ASSERT_TRUE(stage.tap(*browser->renameButton()));
        auto dialog = browser->renameController();
        typeName(stage, *dialog, c.typed);
        ASSERT_TRUE(stage.tap(*dialog->renameButton));
        if (!c.refusal.empty()) {
            EXPECT_TRUE(task->calls.empty());
            EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert);
            EXPECT_EQ(dialog->alertDetailLabel->text(), c.refusal);
            EXPECT_EQ(browser->documentItem()->name(), before);
            // OK leaves the alert and goes back to the name, and cancel then closes the dialog, so
            // the case ends with nothing open.
            ASSERT_TRUE(stage.tap(*dialog->OKButton));
            ASSERT_TRUE(stage.tap(*dialog->cancelButton));
            continue;
        }
        // An accepted name keeps the browser in rename mode until the task's folder refresh has
        // completed, so the checks below have to wait for the mode to end.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !browser->isInRenameMode(); }, 10));
        // The dialog works with the bare name, and the browser puts the extension back before it
        // asks the task: "Say \"cheese\" 'now'" arrives with ".pdf" at its end.
        EXPECT_EQ(task->calls, (std::vector<std::string> { "rename to " + c.typed + ".pdf" }));
        ASSERT_TRUE(browser->documentItem());
        EXPECT_EQ(browser->documentItem()->name(), c.typed + ".pdf");
        // Back to the fixture's name for the next case.
        std::filesystem::rename(platform::Container::documentsDirectory() + "/" + c.typed + ".pdf", platform::Container::documentsDirectory() + "/Report.pdf");
        // The callback writes to this local by reference. Waiting for the flag and not only for
        // the child makes sure that the callback has run before the variable goes out of scope.
        bool refreshed = false;
        folder->recursiveRefreshChildrenWithCompletion([&] { refreshed = true; });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return refreshed && folder->childWithName("Report.pdf"); }, 10));
    }
    EXPECT_EQ(documents_storage_testing::readFile(platform::Container::documentsDirectory() + "/Taken.pdf"), "taken");
}

TEST_P(StoredDocumentBrowser, ATaskRefusalShowsItsMessage)
{
    // No Taken.pdf exists in this test's folder, so the browser has no objection to the name and
    // the refusal can come from the task alone.
    task->refusal = "A document of that name exists.";
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    ASSERT_TRUE(stage.tap(*browser->renameButton()));
    auto dialog = browser->renameController();
    typeName(stage, *dialog, "Taken");
    ASSERT_TRUE(stage.tap(*dialog->renameButton));
    // The request was recorded with the full name, which shows that the message below is the
    // task's and not one of the browser's own.
    EXPECT_EQ(task->calls, (std::vector<std::string> { "rename to Taken.pdf" }));
    EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert);
    EXPECT_EQ(dialog->alertDetailLabel->text(), "A document of that name exists.");
    // The task completes a refusal at once, so the mode has already ended here without spinning
    // the run loop.
    EXPECT_FALSE(browser->isInRenameMode());
    EXPECT_EQ(browser->documentItem()->name(), "Report.pdf");
}

TEST_P(StoredDocumentBrowser, ARenameThatGoesThroughShowsTheNewItem)
{
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    ASSERT_TRUE(stage.tap(*browser->renameButton()));
    auto dialog = browser->renameController();
    typeName(stage, *dialog, "Summary");
    ASSERT_TRUE(stage.tap(*dialog->renameButton));
    // Holds because the task completes only after its folder refresh, which needs the run loop.
    // The next line spins it until the mode ends.
    EXPECT_TRUE(browser->isInRenameMode()) << "until the task completes";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !browser->isInRenameMode(); }, 10));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "rename to Summary.pdf" }));
    ASSERT_TRUE(browser->documentItem());
    EXPECT_EQ(browser->documentItem()->name(), "Summary.pdf");
    // A view without a window is no longer on screen.
    EXPECT_EQ(dialog->view()->window(), nullptr) << "the dialog closed";
}

TEST_P(StoredDocumentBrowser, DeleteAsksFirst)
{
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    ASSERT_TRUE(stage.tap(*browser->trashButton()));
    auto sheet = browser->trashActionController();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionTitle(), platform::localized("cAreYouSureDelete"));
    // cancelButtonIndex is negative when the sheet has no cancel button, so the two sides of the
    // comparison must agree on each idiom.
    EXPECT_EQ(sheet->cancelButtonIndex() >= 0, !stage.pad()) << "a cancel button on the phone only";
    EXPECT_TRUE(task->calls.empty());
    // A reference into the sheet's content. The local `sheet` keeps the controller alive during
    // the tap, even though the browser lets go of its own pointer as soon as a button is chosen.
    const auto& buttons = sheet->actionContentViewController()->buttons();
    // One button on both idioms, so the phone's cancel is not counted in this list and index 0 is
    // delete.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->currentTitle(), platform::localized("cDelete"));
    ASSERT_TRUE(stage.tap(*buttons[0]));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "delete Report.pdf" }));
    EXPECT_FALSE(browser->trashActionController());
}

TEST_P(StoredDocumentBrowser, LeavingTheStackTellsTheTask)
{
    NavigationStage stage(GetParam());
    // A plain controller goes underneath first, because popping the browser needs something to
    // return to.
    stage.push(std::make_shared<platform::ViewController>());
    auto browser = showBrowser(stage);
    (void)stage.navigation->popViewController(false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !task->calls.empty(); }, 10));
    // Exactly one notice for one pop; a second one would show up as a longer list.
    EXPECT_EQ(task->calls, (std::vector<std::string> { "hidden" }));
}

TEST_P(StoredDocumentBrowser, PicturesAndPDFFilesShowWholeWithEveryButtonInsideTheWindow)
{
    const std::string documents = platform::Container::documentsDirectory();
    // A PDF whose first page is red and second blue, all over.
    std::vector<platform::testing::PDFTestPage> pages(2);
    // Each rectangle is x, y, width and height in points, then red, green and blue from 0 to 1.
    // This one covers the whole page, so any point inside it will do as a sample.
    pages[0].rects = { { 0, 0, 612, 792, 1, 0, 0 } };
    pages[1].rects = { { 0, 0, 612, 792, 0, 0, 1 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Two pages.pdf", pages));
    // A green photo.
    {
        platform::ImageRenderer renderer({ 1600, 1200 }, 1, true);
        // A green of 0.8 is 204 of 255, the value the table below expects.
        renderer.context().setFillColor(platform::Color(0, 0.8, 0, 1));
        renderer.context().fillRect({ 0, 0, 1600, 1200 });
        // JPEG does not keep colours exactly, which is one reason why the pixel checks allow 40
        // steps per channel.
        const auto jpeg = renderer.image()->jpegData(0.9);
        documents_storage_testing::writeFile(documents + "/Photo.jpeg", platform::stringFromData(jpeg));
    }
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Photo.jpeg") && folder->childWithName("Two pages.pdf"); }, 10));

    struct Case {
        const char* name;
        std::size_t pages;
        int red, green, blue; // the first page's middle
    };
    const Case cases[] = {
        { "Two pages.pdf", 2, 255, 0, 0 },
        { "Photo.jpeg", 1, 0, 204, 0 },
    };
    for (const auto& c : cases) {
        NavigationStage stage(GetParam());
        auto item = folder->childWithName(c.name);
        auto browser = makeBrowser(stage.pad(), item);
        stage.push(browser);
        ASSERT_TRUE(waitForLoad(*browser)) << c.name;
        // The page frames and the buttons are measured next, so the layout has to be up to date
        // first.
        stage.window->layoutIfNeeded();
        auto viewer = browser->documentViewer();
        ASSERT_TRUE(viewer) << c.name;
        // Both pages of the PDF have a view although the test looks at the colour of the first one
        // only.
        ASSERT_EQ(viewer->pageViews().size(), c.pages) << c.name;
        const auto window = stage.window->bounds();
        auto shot = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(shot.ok());
        const auto& first = *viewer->pageViews().front();
        // Converting to a null view gives window coordinates, which are also those of the snapshot
        // taken at scale 1, so the frame can be used to pick a pixel.
        const auto frame = first.convertRectTo(first.bounds(), nullptr);
        EXPECT_GE(frame.minX(), 0) << c.name;
        EXPECT_LE(frame.maxX(), window.width()) << c.name;
        EXPECT_GT(frame.width(), window.width() / 3) << c.name << " is shown large";
        const auto middle = frame.center();
        // The sample is at least 60 points above the window's bottom edge, where the phone has its
        // toolbar. On a tall page the middle could otherwise fall under the buttons and give their
        // colour.
        const auto pixel = shot.value()->pixel(int(middle.x), int(std::min(middle.y, window.height() - 60)));
        // The pixel packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The photo's
        // 0x00CC00 thus reads as 0, 204, 0.
        EXPECT_NEAR(int(pixel >> 16 & 0xff), c.red, 40) << c.name;
        EXPECT_NEAR(int(pixel >> 8 & 0xff), c.green, 40) << c.name;
        EXPECT_NEAR(int(pixel & 0xff), c.blue, 40) << c.name;
        // Every button can be seen whole.
        for (const auto& button : { browser->printButton(), browser->actionButton(), browser->renameButton(), browser->trashButton() }) {
            // A hidden button or one in no window has no place on the screen to check.
            if (button->isHidden() || !button->window())
                continue;
            const auto shown = button->convertRectTo(button->bounds(), nullptr);
            EXPECT_GE(shown.minX(), 0) << c.name;
            EXPECT_LE(shown.maxX(), window.width()) << c.name << ": a button reaches past the window's right edge";
        }
    }
}

// Each type's face, as the window shows it: what loaded, which error panel
// stands instead, and whether print and share are offered.
TEST_P(StoredDocumentBrowser, EachDocumentTypeShowsOrFailsWithItsFace)
{
    const std::string documents = platform::Container::documentsDirectory();
    auto write = [&](const std::string& name, const std::string& bytes) { documents_storage_testing::writeFile(documents + "/" + name, bytes); };
    {
        platform::ImageRenderer renderer({ 40, 30 }, 1, true);
        renderer.context().setFillColor(platform::Color(0, 0, 1, 1));
        renderer.context().fillRect({ 0, 0, 40, 30 });
        const auto png = renderer.image()->pngData();
        write("Photo.png", platform::stringFromData(png));
        // A PNG under a JPEG's name. It is expected to load, so the extension makes it a picture
        // but does not bind the decoder to one format.
        write("PNG inside.jpg", platform::stringFromData(png));
        // The PNG signature and header chunk take 33 bytes, so 40 bytes still tell the picture's
        // size but hold no whole pixel data. Such a file looks valid at its start and must still
        // end in the image error.
        write("Cut.png", platform::stringFromData(png).substr(0, 40));
    }
    write("Empty.jpg", "");
    write("Page.html", "<html><body><h1>Hello</h1><script>document.write('scripted')</script></body></html>");
    // 0xE9 and 0xE8 followed by these letters are not valid UTF-8, so the file loads only if the
    // viewer can fall back to another encoding.
    write("Latin.txt", "caf\xe9 cr\xe8me\n");
    // The bytes begin like a ZIP archive, as a real document of this type does. The error's detail
    // names the extension, " (docx)".
    write("Letter.docx", "PK\x03\x04 not really a document");
    write("Sheet.xlsx", "PK\x03\x04");
    // The file stops inside its first object, with neither a cross-reference table nor a trailer.
    write("Cut.pdf", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
    write("Noextension", "plain bytes");
    const std::string report = documents + "/Report.pdf";
    const std::string locked = documents + "/Locked.pdf";
    const std::string ownerOnly = documents + "/Owner only.pdf";
    // qpdf takes the user password, the owner password and the key length in that order. The paths
    // are in single quotes because names such as "Owner only.pdf" hold spaces, and an exit status
    // other than 0 ends the test before a missing file can confuse it.
    ASSERT_EQ(std::system(("qpdf --encrypt user-secret owner-secret 256 -- '" + report + "' '" + locked + "'").c_str()), 0);
    ASSERT_EQ(std::system(("qpdf --encrypt '' owner-secret 256 -- '" + report + "' '" + ownerOnly + "'").c_str()), 0);
    folder->recursiveRefreshChildrenWithCompletion([] { });
    // All files were written before the refresh began, so waiting for one of them is enough to
    // know that the folder has been read again.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Owner only.pdf") != nullptr; }, 10));

    const std::string unreadable = platform::localized("cUnableToReadDocument");
    const std::string badImage = platform::localized("cUnableToReadImage");
    const std::string unsupported = platform::localized("cUnsupportedDocumentType");
    const std::string locks = platform::localized("cPasswordProtectedPDF");
    struct Case {
        const char* name;
        bool loads;
        std::string title; // the error panel's, when it fails
        // A part the detailed message must contain; left empty, the detail is not checked.
        std::string detailPart;
    };
    const Case cases[] = {
        { "Report.pdf", true, {}, {} },
        { "Photo.png", true, {}, {} },
        { "PNG inside.jpg", true, {}, {} },
        { "Page.html", true, {}, {} },
        { "Latin.txt", true, {}, {} },
        { "Letter.docx", false, unsupported, " (docx)" },
        { "Sheet.xlsx", false, unsupported, " (xlsx)" },
        { "Noextension", false, unsupported, {} },
        { "Empty.jpg", false, badImage, {} },
        { "Cut.png", false, badImage, {} },
        { "Cut.pdf", false, unreadable, {} },
        { "Locked.pdf", false, locks, {} },
        { "Owner only.pdf", false, locks, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationStage stage(GetParam());
        auto item = folder->childWithName(c.name);
        // Needed because makeBrowser would put the report in place of a null item, and the case
        // would then test the wrong document.
        ASSERT_TRUE(item);
        auto browser = makeBrowser(stage.pad(), item);
        stage.push(browser);
        ASSERT_TRUE(waitForLoad(*browser));
        auto viewer = browser->documentViewer();
        auto error = viewer->errorStatusViewController();
        EXPECT_EQ(browser->documentLoadedFlag(), c.loads);
        // The panel's controller exists after a good load too. What tells success from failure is
        // whether it is installed.
        EXPECT_EQ(error->isInstalled(), !c.loads);
        EXPECT_EQ(browser->printButton()->isEnabled(), c.loads);
        EXPECT_EQ(browser->actionButton()->isEnabled(), c.loads);
        if (!c.loads) {
            EXPECT_EQ(error->statusMessage(), c.title);
            if (!c.detailPart.empty())
                EXPECT_NE(error->detailedStatusMessage().find(c.detailPart), std::string::npos) << error->detailedStatusMessage();
            // Delete stays for what cannot be shown.
            EXPECT_TRUE(browser->trashButton()->isEnabled());
            // The panel's title can be read inside the viewer.
            stage.window->layoutIfNeeded();
            // The title and the viewer are both brought into window coordinates, so their edges
            // can be compared directly even though they lie in different views.
            const auto title = error->statusLabel->convertRectTo(error->statusLabel->bounds(), nullptr);
            const auto shown = viewer->view()->convertRectTo(viewer->view()->bounds(), nullptr);
            EXPECT_GT(title.height(), 0);
            EXPECT_TRUE(title.minY() >= shown.minY() && title.maxY() <= shown.maxY()) << title.minY() << " in " << shown.minY() << "..." << shown.maxY();
        }
    }
}

// Odd files end their load one way or the other, never with a crash: a
// picture with an Exif orientation out of range still shows; odd page
// boxes, a page whose contents are missing, text in UTF-16 without a byte
// order mark and binary bytes named .txt either show or fail with the
// viewer's own face, and only delete stays.
TEST_P(StoredDocumentBrowser, OddFilesShowOrFailWithTheirFace)
{
    const std::string documents = platform::Container::documentsDirectory();
    auto write = [&](const std::string& name, const std::string& bytes) { documents_storage_testing::writeFile(documents + "/" + name, bytes); };
    std::string jpeg;
    {
        platform::ImageRenderer renderer({ 40, 30 }, 1, true);
        renderer.context().setFillColor(platform::Color(0, 0.5, 0, 1));
        renderer.context().fillRect({ 0, 0, 40, 30 });
        jpeg = platform::stringFromData(renderer.image()->jpegData(0.9));
    }
    // An Exif block (little-endian TIFF, one entry: orientation) right after
    // the JPEG's start marker.
    auto withOrientation = [&](unsigned char orientation) {
        // The lengths are given explicitly because the pieces contain zero bytes, at which a
        // string built from a plain literal would stop. Together they make 26 bytes.
        const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) + std::string("\x12\x01\x03\0\x01\0\0\0", 8)
            + std::string(1, static_cast<char>(orientation)) + std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);
        const std::string body = std::string("Exif\0\0", 6) + tiff;
        // A JPEG segment's length counts its own two bytes but not the marker. Here that is 6 + 26
        // + 2 = 34, written high byte first as 0 and 34. A wrong length would make a decoder lose
        // its place in the rest of the picture.
        const std::size_t length = body.size() + 2;
        // The first two bytes are the JPEG's start marker, which has to stay in front. The new
        // segment goes right behind it and the rest of the picture follows unchanged.
        return jpeg.substr(0, 2) + "\xFF\xE1" + std::string(1, static_cast<char>(length >> 8)) + std::string(1, static_cast<char>(length & 0xFF)) + body
            + jpeg.substr(2);
    };
    // Exif defines orientations 1 to 8, so 0 and 9 lie just outside on either side. Both pictures
    // must still load.
    write("Orientation 0.jpg", withOrientation(0));
    write("Orientation 9.jpg", withOrientation(9));
    // Takes the four corners as given, including a right edge left of the left one, and returns
    // the bytes so that a caller can damage them further before writing.
    const auto pdfWithBox = [](double left, double bottom, double right, double top) {
        std::vector<platform::testing::PDFTestPage> pages(1);
        pages[0].mediaBox[0] = left;
        pages[0].mediaBox[1] = bottom;
        pages[0].mediaBox[2] = right;
        pages[0].mediaBox[3] = top;
        return platform::testing::pdfTestFileContents(pages);
    };
    write("Zero box.pdf", pdfWithBox(0, 0, 0, 0));
    write("Negative box.pdf", pdfWithBox(0, 0, -612, -792));
    // Very narrow but far taller than A3, so this page goes the way of the preview job.
    write("Thin box.pdf", pdfWithBox(0, 0, 1, 14400));
    {
        std::string broken = pdfWithBox(0, 0, 595, 842);
        const auto at = broken.find("/Contents 4 0 R");
        ASSERT_NE(at, std::string::npos);
        // Both strings are 15 characters long, so every byte offset in the cross-reference table
        // stays right. Just the reference is broken: the page names an object the file does not
        // have.
        broken.replace(at, 15, "/Contents 9 0 R");
        write("Missing contents.pdf", broken);
    }
    // Twelve characters of two bytes each make 24. The length must be given since every second
    // byte is zero.
    write("UTF-16.txt", std::string("h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0\n\0", 24));
    {
        std::string bytes;
        // 131 is odd, so the low byte runs through all 256 values before it repeats: 7, 138, 13
        // and so on. The 4096 bytes hold each value 16 times, zero and the control characters
        // included.
        for (int i = 0; i < 4096; ++i)
            bytes += static_cast<char>((i * 131 + 7) & 0xFF);
        write("Binary.txt", bytes);
    }
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Binary.txt") != nullptr; }, 10));

    const std::vector<std::string> faces {
        platform::localized("cUnableToReadDocument"),
        platform::localized("cUnableToReadImage"),
        platform::localized("cPasswordProtectedPDF"),
    };
    const struct {
        const char* name;
        // True demands a load. False leaves the outcome open: the file may show or fail, and a
        // failure is then held to one of the three faces above.
        bool mustLoad;
    } cases[] = {
        { "Orientation 0.jpg", true },
        { "Orientation 9.jpg", true },
        { "Zero box.pdf", false },
        { "Negative box.pdf", false },
        { "Thin box.pdf", false },
        { "Missing contents.pdf", false },
        { "UTF-16.txt", false },
        { "Binary.txt", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationStage stage(GetParam());
        auto item = folder->childWithName(c.name);
        ASSERT_TRUE(item);
        auto browser = makeBrowser(stage.pad(), item);
        stage.push(browser);
        // A page box off the sheet goes through the preview job first.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            auto error = browser->documentViewer()->errorStatusViewController();
            return browser->documentLoadedFlag() || (error && error->isInstalled());
        }, 30));
        // Read again after the wait, since the controller may not have existed when the wait
        // began.
        auto error = browser->documentViewer()->errorStatusViewController();
        const bool failed = error && error->isInstalled();
        if (c.mustLoad)
            EXPECT_FALSE(failed) << error->statusMessage();
        if (failed) {
            // An error panel with some other title fails here, so a new kind of failure cannot
            // pass unnoticed.
            EXPECT_NE(std::find(faces.begin(), faces.end(), error->statusMessage()), faces.end()) << error->statusMessage();
            EXPECT_FALSE(browser->printButton()->isEnabled());
            EXPECT_FALSE(browser->actionButton()->isEnabled());
            EXPECT_TRUE(browser->trashButton()->isEnabled());
        }
    }
}

TEST_P(StoredDocumentBrowser, TextAndPagesFromOutsideRunNoScriptsAndReadInTheirEncoding)
{
    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Latin.txt", "caf\xe9 cr\xe8me\n");
    // The page also tries to pull in a local file through a frame. The checks below are on how the
    // web view is set up for it: its content is restricted and its address is not a file's.
    documents_storage_testing::writeFile(documents + "/Page.html", "<p>Hello</p><iframe src='file:///etc/passwd'></iframe>");
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Page.html") && folder->childWithName("Latin.txt"); }, 10));
    struct Case {
        const char* name;
        // The expected text is UTF-8. The file's single byte 0xE9 has to come out as the two bytes
        // 0xC3 0xA9, and 0xE8 as 0xC3 0xA8.
        const char* shown;
    } cases[] = { { "Latin.txt", "caf\xc3\xa9 cr\xc3\xa8me" }, { "Page.html", "Hello" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationStage stage(GetParam());
        auto browser = makeBrowser(stage.pad(), folder->childWithName(c.name));
        stage.push(browser);
        ASSERT_TRUE(waitForLoad(*browser));
        auto web = browser->documentViewer()->webView();
        ASSERT_TRUE(web);
        EXPECT_TRUE(web->restrictsContent());
        EXPECT_EQ(web->request().url, "about:blank") << "no file base for the page";
        EXPECT_NE(web->shownText().find(c.shown), std::string::npos) << web->shownText();
    }
}

// Text files read in the encoding the independent detector (uchardet) finds
// for them: the viewer shows what iconv makes of the bytes in that encoding.
TEST_P(StoredDocumentBrowser, TextReadsInTheEncodingUchardetFinds)
{
    const std::string documents = platform::Container::documentsDirectory();
    const struct {
        const char* name;
        // A std::string with an explicit length for the UTF-16 case, whose 18 bytes are the mark
        // and eight characters, many with a zero byte. Some literals are split after a hex escape
        // because a following letter such as "e" or "a" would be read as one more hex digit.
        std::string bytes;
    } cases[] = {
        { "Latin-1.txt", "caf\xe9 cr\xe8me br\xfbl\xe9" "e, na\xefve fa\xe7" "ade et d\xe9j\xe0 vu\n" },
        { "UTF-8.txt", "caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\n" },
        { "UTF-16 with mark.txt", std::string("\xff\xfeh\0e\0l\0l\0o\0 \0\xe9\0\n\0", 18) },
        // "Japanese text" written in Japanese, in Shift JIS.
        { "Shift JIS.txt", "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45\x81\x42\n" },
    };
    for (const auto& c : cases)
        documents_storage_testing::writeFile(documents + "/" + c.name, c.bytes);
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Shift JIS.txt") != nullptr; }, 10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents + "/" + c.name;
        // The detector's answer is used below as iconv's source encoding, so the expected text
        // comes from two tools that share nothing with the viewer.
        std::string detected = platform::testing::commandOutput("uchardet '" + path + "'");
        // The output ends with a newline that would spoil the iconv command. The cast matters
        // because isspace is undefined for negative char values.
        while (!detected.empty() && std::isspace(static_cast<unsigned char>(detected.back())))
            detected.pop_back();
        ASSERT_FALSE(detected.empty()) << "uchardet is installed";
        // With no encoding found there is nothing to convert from, and the comparison would mean
        // nothing.
        ASSERT_NE(detected, "unknown");
        std::string expected = platform::testing::commandOutput("iconv -f '" + detected + "' -t UTF-8 '" + path + "'");
        // The byte-order mark is no text; the last line's end is not compared.
        if (expected.rfind("\xef\xbb\xbf", 0) == 0)
            expected.erase(0, 3);
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        // An empty text is found in any string, so without this check a failing iconv would let
        // the case pass.
        ASSERT_FALSE(expected.empty());

        NavigationStage stage(GetParam());
        auto browser = makeBrowser(stage.pad(), folder->childWithName(c.name));
        stage.push(browser);
        ASSERT_TRUE(waitForLoad(*browser));
        EXPECT_TRUE(browser->documentLoadedFlag());
        auto web = browser->documentViewer()->webView();
        ASSERT_TRUE(web);
        // Searches within the shown text and does not ask for equality, so extra white space
        // around the text does no harm.
        EXPECT_NE(web->shownText().find(expected), std::string::npos) << "uchardet: " << detected << "; shown: " << web->shownText();
    }
}

// PDF files qpdf makes broken: a cross-reference table missing entries, one
// cut off with the trailer, a page whose contents are not PDF operators,
// and 10,000 pages. What qpdf itself can read back loads with all its
// pages (a bad page draws empty); what it cannot shows the unreadable
// face with only delete left; never a crash.
TEST_P(StoredDocumentBrowser, PDFsBrokenByQpdfLoadAsQpdfReadsThem)
{
    const std::string documents = platform::Container::documentsDirectory();
    // Outside the documents directory, so the half-made files never become children of the folder
    // under test.
    const std::string scratch = platform::Container::temporaryDirectory() + "/qpdf";
    std::filesystem::create_directories(scratch);
    auto run = [](const std::string& command) { return std::system(command.c_str()); };
    // Binary mode and iterators bring the bytes over unchanged; the positions found below are used
    // to cut the file.
    auto readFile = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    // Without object streams the table stands in plain text at the end.
    ASSERT_EQ(run("cd '" + documents + "' && qpdf --object-streams=disable --empty --pages Report.pdf 1,1,1 -- '" + scratch + "/Three.pdf'"), 0);
    {
        std::string bytes = readFile(scratch + "/Three.pdf");
        // The search runs from the end, and the newline in front keeps the word "startxref" from
        // matching.
        const auto table = bytes.rfind("\nxref");
        ASSERT_NE(table, std::string::npos);
        // The trailer and the table's end gone.
        documents_storage_testing::writeFile(documents + "/Cut table.pdf", bytes.substr(0, table + 30));
        // Two entries left of eight, the trailer kept.
        const auto trailer = bytes.find("trailer", table);
        ASSERT_NE(trailer, std::string::npos);
        // The bytes between the first entries and the trailer are dropped, so the table holds
        // fewer entries than it announces. Nothing before the table moves, so the offset that
        // leads a reader to the table is still right.
        documents_storage_testing::writeFile(documents + "/Table with gaps.pdf", bytes.substr(0, table + 70) + bytes.substr(trailer));
    }
    // In qpdf's editable form the page's contents stand in clear; fix-qdf
    // sets the lengths again after they are replaced.
    ASSERT_EQ(run("qpdf --qdf --object-streams=disable '" + documents + "/Report.pdf' '" + scratch + "/Editable.pdf'"), 0);
    {
        std::string bytes = readFile(scratch + "/Editable.pdf");
        // A marker that qpdf writes in its editable form. It leads to the right stream; the first
        // "stream" in the file could belong to another object.
        const auto contents = bytes.find("%% Contents for page 1");
        ASSERT_NE(contents, std::string::npos);
        const auto start = bytes.find("stream\n", contents);
        const auto end = bytes.find("\nendstream", start);
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos);
        // 7 is the length of "stream\n", so the replacement covers exactly what lies between that
        // line and "\nendstream". The new bytes have unbalanced brackets and a string that is
        // never closed.
        bytes.replace(start + 7, end - start - 7, "q 1 0 0 RG 0 0 m ] ] >> BT ( unclosed Tj 9 9 9 9 re f Q\n");
        documents_storage_testing::writeFile(scratch + "/Broken.qdf", bytes);
        ASSERT_EQ(run("fix-qdf '" + scratch + "/Broken.qdf' > '" + documents + "/Broken page.pdf'"), 0);
    }
    {
        // Page 1 is named 10,000 times, once here and 9,999 times in the loop. The argument is
        // 19,999 characters long and gives a long document from a single drawn page.
        std::string range = "1";
        for (int i = 1; i < 10000; ++i)
            range += ",1";
        ASSERT_EQ(run("cd '" + documents + "' && qpdf --empty --pages Report.pdf " + range + " -- '10000 pages.pdf'"), 0);
    }
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("10000 pages.pdf") && folder->childWithName("Broken page.pdf") && folder->childWithName("Table with gaps.pdf"); }, 10));
    const struct {
        const char* name;
        // 0 means that the unreadable face is expected. Any other number must match qpdf's own
        // count and the viewer's.
        std::size_t pages; // none: qpdf cannot read it either
    } cases[] = { { "Table with gaps.pdf", 3 }, { "Cut table.pdf", 0 }, { "Broken page.pdf", 1 }, { "10000 pages.pdf", 10000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the test's files before the viewer sees them. qpdf prints the count and a
        // newline, or nothing on standard output when it cannot read the file; its messages are
        // thrown away.
        EXPECT_EQ(platform::testing::commandOutput("qpdf --show-npages '" + documents + "/" + c.name + "' 2>/dev/null"),
            c.pages ? std::to_string(c.pages) + "\n" : std::string())
            << "what qpdf reads back";
        NavigationStage stage(GetParam());
        auto browser = makeBrowser(stage.pad(), folder->childWithName(c.name));
        stage.push(browser);
        ASSERT_TRUE(waitForLoad(*browser));
        auto error = browser->documentViewer()->errorStatusViewController();
        if (!c.pages) {
            ASSERT_TRUE(error && error->isInstalled());
            EXPECT_EQ(error->statusMessage(), platform::localized("cUnableToReadDocument"));
            EXPECT_FALSE(browser->printButton()->isEnabled());
            EXPECT_FALSE(browser->actionButton()->isEnabled());
            EXPECT_TRUE(browser->trashButton()->isEnabled());
            continue;
        }
        EXPECT_FALSE(error && error->isInstalled()) << error->statusMessage();
        EXPECT_TRUE(browser->documentLoadedFlag());
        EXPECT_TRUE(browser->printButton()->isEnabled());
        stage.window->layoutIfNeeded();
        // Every page gets a place even at 10,000 pages, while the next line asks merely that some
        // page has been drawn.
        EXPECT_EQ(browser->documentViewer()->pageFrames().size(), c.pages);
        EXPECT_FALSE(browser->documentViewer()->drawnPageIndices().empty());
    }
}

TEST_P(StoredDocumentBrowser, PrintNeedsAFinishedLoadAndAPrinterThatPrints)
{
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad());
    // Loaded but never shown: the document has not loaded.
    (void)browser->view();
    // The view has been loaded by hand but is not on screen yet. Asking for the button states now
    // shows that the printer alone does not enable print while no load has finished.
    browser->setupToolbarButtons();
    EXPECT_FALSE(browser->printButton()->isEnabled());
    stage.push(browser);
    ASSERT_TRUE(waitForLoad(*browser));
    EXPECT_TRUE(browser->printButton()->isEnabled());

    // This device has a print interface that says it is not available, so the browser must ask the
    // interface and not just look for it.
    auto scanner = printerWithPrint("SN-SCANS", false);
    MPDevicesManager::defaultManager()->setCurrentDevice(scanner);
    EXPECT_EQ(browser->currentDevice(), scanner);
    // No spinning is needed: the manager tells the browser of the new device before
    // setCurrentDevice returns.
    EXPECT_FALSE(browser->printButton()->isEnabled()) << "a device without print";
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    EXPECT_FALSE(browser->printButton()->isEnabled()) << "no device";
    MPDevicesManager::defaultManager()->setCurrentDevice(printer);
    EXPECT_TRUE(browser->printButton()->isEnabled());
    // The printer's state changes: the rule is asked again.
    auto print = std::static_pointer_cast<PrintInterface>(printer->interfaceForIdentifier("print"));
    // Changing the field tells nobody, so the next line calls the browser's device callback by
    // hand, as a real change of state would.
    print->available = false;
    browser->deviceStateDidChange(*printer);
    EXPECT_FALSE(browser->printButton()->isEnabled());
    EXPECT_TRUE(browser->actionButton()->isEnabled()) << "share needs no printer";
}

// Works on static functions of the viewer and needs no screen, so it is a plain TEST and runs once
// and not per idiom.
TEST(StoredDocumentViewer, ThresholdsOfPreviewAndScaling)
{
    // A3 is 842 x 1191 points, and a page may lie either way. 842 x 1192 fails by one point on its
    // long side, and 1 x 14400 fails however narrow it is.
    struct PageCase {
        platform::Rect mediaBox;
        bool fits;
    } pages[] = {
        { { 0, 0, 842, 1191 }, true },     // A3 upright
        { { 0, 0, 1191, 842 }, true },     // A3 turned
        { { 0, 0, 595, 842 }, true },      // A4
        { { 0, 0, 842, 1192 }, false },    // a point taller than A3
        { { 0, 0, 1192, 842 }, false },
        { { 0, 0, 841.4, 1190.6 }, true }, // made whole first
        { { 0, 0, 1, 14400 }, false },
        { { 0, 0, 1300, 900 }, false },
    };
    for (const auto& c : pages)
        EXPECT_EQ(MPStoredDocumentViewController::pageFitsA3(c.mediaBox), c.fits) << c.mediaBox.width() << " x " << c.mediaBox.height();
    // The limit itself counts: a picture that has to shrink to half or less is scaled, and one at
    // 0.51 is left as it is.
    EXPECT_TRUE(MPStoredDocumentViewController::imageNeedsScaling(0.5));
    EXPECT_FALSE(MPStoredDocumentViewController::imageNeedsScaling(0.51));
    // A phone screen of 320 x 568 points at twice the pixels: 640 x 1136.
    struct ScaleCase {
        platform::Size pixels;
        // The smaller of two ratios, short side to short side and long side to long side. For 3200
        // x 1000 these are 640 / 1000 = 0.64 and 1136 / 3200 = 0.355, so the factor is 0.355 and
        // the whole picture fits.
        double factor;
    } images[] = {
        { { 1280, 2272 }, 0.5 },
        { { 2272, 1280 }, 0.5 }, // turned: the short side still meets the width
        { { 640, 1136 }, 1 },
        { { 640, 2272 }, 0.5 },  // the long side binds
        { { 3200, 1000 }, 0.355 },
    };
    for (const auto& c : images)
        EXPECT_NEAR(MPStoredDocumentViewController::imageScaleFactor(c.pixels, { 0, 0, 320, 568 }, 2), c.factor, 0.001);
}

TEST_P(StoredDocumentBrowser, ATappedLinkToAnotherFileShowsThatFile)
{
    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Index.html", "<a href='Notes.txt'>Notes</a>");
    documents_storage_testing::writeFile(documents + "/Notes.txt", "the notes");
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Notes.txt") && folder->childWithName("Index.html"); }, 10));
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder->childWithName("Index.html"));
    stage.push(browser);
    ASSERT_TRUE(waitForLoad(*browser));
    auto viewer = browser->documentViewer();
    auto web = viewer->webView();
    const std::string notes = platform::URL::fileURLWithPath(documents + "/Notes.txt").absoluteString();
    // The test takes the web view's part and asks the viewer directly. False keeps the web view
    // from following the link itself; the viewer opens the document instead, so that its item
    // changes along with what is shown.
    EXPECT_FALSE(viewer->shouldStartLoad(*web, platform::WebRequest(notes), platform::WebViewNavigationType::LinkClicked));
    // Both conditions are needed. The loaded flag may still be true from the first page, and the
    // name may change before the new document has finished loading.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->documentItem()->name() == "Notes.txt" && browser->documentLoadedFlag(); }, 10));
    EXPECT_NE(web->shownText().find("the notes"), std::string::npos) << "the file acted on is the file shown";
    ASSERT_TRUE(stage.tap(*browser->printButton()));
    // Print has to act on the document reached through the link and not on the one the browser was
    // opened with.
    EXPECT_EQ(task->calls.back(), "print Notes.txt");
}

TEST_P(StoredDocumentBrowser, ALongPDFIsDrawnOnlyNearTheView)
{
    const std::string documents = platform::Container::documentsDirectory();
    // 300 pages are far more than fit near any view, so a viewer that drew them all would break
    // the limit of eight below.
    std::vector<platform::testing::PDFTestPage> pages(300);
    for (auto& page : pages)
        page.rects = { { 0, 0, 612, 792, 0, 0, 1 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Long.pdf", pages));
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Long.pdf") != nullptr; }, 10));
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder->childWithName("Long.pdf"));
    stage.push(browser);
    ASSERT_TRUE(waitForLoad(*browser));
    stage.window->layoutIfNeeded();
    auto viewer = browser->documentViewer();
    ASSERT_EQ(viewer->pageFrames().size(), 300u) << "every page has its place";
    // The scroll view's bounds start at its content offset, so they can be compared directly with
    // the page frames. Asked anew each time, because scrolling moves them.
    const auto visible = [&] { return viewer->scrollView()->bounds(); };
    // Drawn: every page that meets the view, none more than half a screen away.
    auto check = [&](const char* where) {
        const auto drawn = viewer->drawnPageIndices();
        EXPECT_LE(drawn.size(), 8u) << where;
        const auto view = visible();
        for (std::size_t i = 0; i < viewer->pageFrames().size(); ++i) {
            const auto& frame = viewer->pageFrames()[i];
            // Strict comparisons: a page that merely touches an edge of the view does not count as
            // being in view.
            const bool meets = frame.maxY() > view.minY() && frame.minY() < view.maxY();
            const bool isDrawn = std::find(drawn.begin(), drawn.end(), int(i)) != drawn.end();
            if (meets)
                EXPECT_TRUE(isDrawn) << where << ": page " << i << " is in view";
            // Pages up to one view height outside the view may be drawn or not; beyond that
            // distance they must not be. This leaves the viewer room to draw a little ahead.
            if (frame.maxY() < view.minY() - view.height() || frame.minY() > view.maxY() + view.height())
                EXPECT_FALSE(isDrawn) << where << ": page " << i << " is far from the view";
        }
    };
    check("at the top");
    auto scroll = viewer->scrollView();
    scroll->setContentOffset({ 0, viewer->pageFrames().back().minY() - 10 });
    // The test passes on the scroll notice itself, so the viewer chooses its pages for the new
    // position before the check.
    viewer->scrollViewDidScroll(*scroll);
    check("at the end");
    // Indices start at 0, so the last of 300 pages is 299.
    EXPECT_EQ(viewer->drawnPageIndices().back(), 299);
    scroll->setContentOffset({ 0, viewer->pageFrames()[150].minY() });
    viewer->scrollViewDidScroll(*scroll);
    check("in the middle");

    // A memory warning keeps only the pages in view; nothing loads, so no alert.
    viewer->didReceiveMemoryWarning();
    const auto view = visible();
    for (int index : viewer->drawnPageIndices()) {
        const auto& frame = viewer->pageFrames()[std::size_t(index)];
        EXPECT_TRUE(frame.maxY() > view.minY() && frame.minY() < view.maxY()) << "page " << index;
    }
    // The loop above would pass on an empty list, so this makes sure that the visible pages were
    // kept and not thrown away with the others.
    EXPECT_FALSE(viewer->drawnPageIndices().empty());
    EXPECT_FALSE(dynamic_cast<platform::AlertController*>(stage.window->topViewController()));
}

// A picture far larger than the screen is drawn at screen size and kept as
// the document's preview: the next viewer of the item shows the preview.
// Every showing reads the picture through a fresh link, gone when the
// viewer leaves.
TEST_P(StoredDocumentBrowser, ALargePictureIsKeptAsItsPreviewBehindAFreshLink)
{
    const std::string documents = platform::Container::documentsDirectory();
    auto writePicture = [](const std::string& path, platform::Size size, platform::Color color) {
        platform::ImageRenderer renderer(size, 1, true);
        renderer.context().setFillColor(color);
        renderer.context().fillRect({ { 0, 0 }, size });
        documents_storage_testing::writeFile(path, platform::stringFromData(renderer.image()->jpegData(0.8)));
    };
    writePicture(documents + "/Big photo.jpeg", { 5000, 4000 }, platform::Color(0, 0.8, 0, 1));
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Big photo.jpeg") != nullptr; }, 10));
    auto item = folder->childWithName("Big photo.jpeg");
    const std::string links = MPStoredDocumentViewController::previewLinkDirectory();
    // Returns an empty list when the directory cannot be read, so a link directory that does not
    // exist counts as one without links.
    auto linkNames = [&] {
        auto names = platform::FileManager::contentsOfDirectory(links);
        return names.ok() ? names.value() : std::vector<std::string> {};
    };
    // Reads the drawn picture itself and not the screen, so the result does not depend on where
    // the page stands in the window.
    auto middleOfPicture = [](MPStoredDocumentViewController& viewer) {
        auto image = viewer.pageViews().front()->image();
        return image->pixel(image->pixelWidth() / 2, image->pixelHeight() / 2);
    };

    NavigationStage stage(GetParam());
    // Something to return to when the first browser is popped.
    stage.push(std::make_shared<platform::ViewController>());
    auto show = [&] {
        auto browser = makeBrowser(stage.pad(), item);
        stage.push(browser);
        EXPECT_TRUE(waitForLoad(*browser));
        return browser;
    };
    auto first = show();
    ASSERT_EQ(first->documentViewer()->pageViews().size(), 1u);
    const auto preview = item->document()->previewURL();
    ASSERT_TRUE(preview) << "the scaled picture is kept";
    // The box of 100,000 by 100,000 is larger than the picture, and just the full pixel size is
    // used. It gives the size the kept file really has.
    const auto kept = platform::Image::fromFileFitting(*preview, { 1e5, 1e5 }).fullPixelSize;
    // A picture is scaled when its factor is 0.5 or less, so the kept one is narrower than 2500
    // pixels.
    EXPECT_LT(kept.width, 5000 / 2.0);
    EXPECT_GT(kept.width, 0);
    auto names = linkNames();
    ASSERT_EQ(names.size(), 1u);
    // Only the beginning is compared: the file's name with its space as %20, then an underscore.
    // What follows is the part the test leaves open.
    EXPECT_EQ(names[0].rfind("Big%20photo.jpeg_", 0), 0u) << names[0];
    // The link leads to the original file and not to the preview.
    EXPECT_EQ(std::filesystem::read_symlink(links + "/" + names[0]), documents + "/Big photo.jpeg");
    (void)stage.navigation->popViewController(false);
    stage.window->layoutIfNeeded();
    // The local `first` still holds the browser here, so the link goes because the viewer left the
    // screen and not because it was destroyed.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return linkNames().empty(); }, 10)) << "the links go when the viewer leaves";

    // The kept preview painted red: the next viewer shows it, not the file.
    writePicture(*preview, kept, platform::Color(1, 0, 0, 1));
    auto second = show();
    ASSERT_EQ(second->documentViewer()->pageViews().size(), 1u);
    const auto pixel = middleOfPicture(*second->documentViewer());
    // Wide limits on purpose, as the painted preview went through JPEG.
    EXPECT_GT(int(pixel >> 16 & 0xff), 200);
    EXPECT_LT(int(pixel >> 8 & 0xff), 60);
    // The same path as before: the second showing used the preview and did not replace it with a
    // new one.
    EXPECT_EQ(item->document()->previewURL(), preview);
}

// A PDF whose first page is larger than A3 shows through a preview made
// for a viewer of 1836 x 3672 points: every page fitted to it long side to
// long side, never enlarged, its pictures where the document has them.
// The preview is read back by poppler's own tools; it is kept as the
// document's preview, and the next viewer shows it without a new job.
TEST_P(StoredDocumentBrowser, APDFLargerThanA3ShowsThroughAPreviewFittedToTheViewer)
{
    const std::string documents = platform::Container::documentsDirectory();
    using platform::testing::PDFTestPage;
    std::vector<PDFTestPage> pages(4);
    // Upright 2000 x 3000: red above, blue below.
    pages[0].mediaBox[2] = 2000, pages[0].mediaBox[3] = 3000;
    // PDF coordinates grow upwards, so the rectangle that starts at y = 1500 is the upper half. A
    // preview drawn upside down would swap the two colours.
    pages[0].rects = { { 0, 1500, 2000, 1500, 1, 0, 0 }, { 0, 0, 2000, 1500, 0, 0, 1 } };
    // Turned 3000 x 2000: green left, red right.
    pages[1].mediaBox[2] = 3000, pages[1].mediaBox[3] = 2000;
    pages[1].rects = { { 0, 0, 1500, 2000, 0, 1, 0 }, { 1500, 0, 1500, 2000, 1, 0, 0 } };
    // A4 stays A4.
    pages[2].mediaBox[2] = 595, pages[2].mediaBox[3] = 842;
    pages[2].rects = { { 0, 0, 595, 842, 0, 0, 1 } };
    // A tall strip binds on its long side: 3672 / 7344 of 1000 x 7344.
    pages[3].mediaBox[2] = 1000, pages[3].mediaBox[3] = 7344;
    // Two limits apply, short side 1836 and long side 3672. The first page is bound by the short
    // one, 1836 / 2000 = 0.918, and becomes 1836 x 2754; this strip is bound by the long one, 3672
    // / 7344 = 0.5, and becomes 500 x 3672.
    pages[3].rects = { { 0, 0, 1000, 7344, 0, 1, 0 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Poster.pdf", pages));
    // One point taller than A3 also takes the preview's way.
    std::vector<PDFTestPage> justOver(1);
    justOver[0].mediaBox[2] = 842, justOver[0].mediaBox[3] = 1192;
    justOver[0].rects = { { 0, 0, 842, 1192, 1, 0, 0 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Just over A3.pdf", justOver));
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Just over A3.pdf") != nullptr; }, 10));

    // Counts what the viewer tells the browser about processing.
    struct Processing : MPStoredDocumentViewControllerDelegate {
        std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentViewController(MPStoredDocumentViewController&) override { return nullptr; }
        void storedDocumentViewControllerWillProcessingDocument(MPStoredDocumentViewController&, const MPStorageItemRef&) override { ++started; }
        void storedDocumentViewControllerDidProcessingDocument(MPStoredDocumentViewController&, const MPStorageItemRef&) override { ++finished; }
        void storedDocumentViewControllerDidLoadDocument(MPStoredDocumentViewController&, const MPStorageItemRef&) override { ++loaded; }
        // A started count of 1 means that a preview job ran, and 0 that the viewer found a kept
        // preview.
        int started { 0 }, finished { 0 }, loaded { 0 };
    };
    NavigationStage stage(GetParam());
    auto show = [&](const MPStorageItemRef& item, Processing& heard) {
        auto viewer = std::make_shared<MPStoredDocumentViewController>(item);
        // The deleter does nothing, since the counters live on the test's stack and must not be
        // freed through this pointer.
        auto listener = std::shared_ptr<Processing>(&heard, [](Processing*) { });
        viewer->setDelegate(listener);
        stage.push(viewer);
        // Up to two minutes, because a preview job may have to run before the document loads. An
        // invalid document ends the wait early, and the checks on `loaded` then report it.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return heard.loaded > 0 || !viewer->documentValid(); }, 120));
        return viewer;
    };

    auto poster = folder->childWithName("Poster.pdf");
    Processing first;
    auto viewer = show(poster, first);
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(first.finished, 1);
    ASSERT_EQ(first.loaded, 1);
    const auto preview = poster->document()->previewURL();
    ASSERT_TRUE(preview) << "the preview is kept on the document";
    EXPECT_NE(preview->find("/Previews/"), std::string::npos) << *preview;
    EXPECT_NE(*preview, documents + "/Poster.pdf");
    // The viewer lays out the preview's pages: the first one upright at 1836 x 2754.
    ASSERT_EQ(viewer->pageFrames().size(), 4u);
    // 2754 / 1836 is 1.5, the shape of the first page. The ratio is compared because the viewer
    // may lay out the page at any size.
    EXPECT_NEAR(viewer->pageFrames()[0].height() / viewer->pageFrames()[0].width(), 2754.0 / 1836, 0.01);

    // Page sizes as pdfinfo reads them.
    auto pageSize = [](const std::string& pdf, int page) {
        const std::string info = platform::testing::commandOutput(
            "pdfinfo -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' 2>&1");
        // With a page range, pdfinfo pads the page number to four places, so page 1 is labelled
        // "Page    1 size: ". The label must be built the same way to be found.
        char label[32];
        std::snprintf(label, sizeof label, "Page %4d size: ", page);
        const auto at = info.find(label);
        // No page has a negative size, so when the label is missing the comparison with the
        // expected size fails.
        platform::Size size { -1, -1 };
        if (at != std::string::npos)
            (void)std::sscanf(info.c_str() + at + std::strlen(label), "%lf x %lf", &size.width, &size.height);
        return size;
    };
    // In the order of the pages. The A4 page keeps its size, since a page smaller than the viewer
    // is not enlarged.
    const platform::Size sizes[] = { { 1836, 2754 }, { 2754, 1836 }, { 595, 842 }, { 500, 3672 } };
    for (int page = 1; page <= 4; ++page) {
        const auto size = pageSize(*preview, page);
        EXPECT_NEAR(size.width, sizes[page - 1].width, 0.5) << "page " << page;
        EXPECT_NEAR(size.height, sizes[page - 1].height, 0.5) << "page " << page;
    }
    // Pixels as pdftoppm draws them, at 9 dpi: each half where the document has it.
    const std::string prefix = platform::Container::temporaryDirectory() + "/preview-drawn";
    (void)platform::testing::commandOutput("pdftoppm -r 9 -f 1 -l 2 -png '" + *preview + "' '" + prefix + "' 2>&1");
    auto colourAt = [](const platform::Image& image, double x, double y) {
        // x and y are fractions of the picture, counted from the top left, so the same spots work
        // for pictures of any size.
        const auto pixel = image.pixel(int(x * image.pixelWidth()), int(y * image.pixelHeight()));
        return std::array<int, 3> { int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff) };
    };
    // Each channel may differ by up to 40, enough for the blending of colours and far too little
    // to confuse two of them.
    auto near = [](std::array<int, 3> seen, std::array<int, 3> wanted) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(seen[i] - wanted[i]) > 40)
                return false;
        return true;
    };
    // pdftoppm adds the page number to the prefix. The preview has four pages, so the number has
    // one digit and no leading zero.
    auto upright = platform::Image::fromFile(prefix + "-1.png");
    auto turned = platform::Image::fromFile(prefix + "-2.png");
    ASSERT_TRUE(upright && turned);
    // A point is 1/72 inch, so at 9 dpi eight points make one pixel and 1836 points come to about
    // 229.
    EXPECT_NEAR(upright->pixelWidth(), 1836 / 8.0, 1);
    EXPECT_NEAR(upright->pixelHeight(), 2754 / 8.0, 1);
    EXPECT_TRUE(near(colourAt(*upright, 0.5, 0.25), { 255, 0, 0 })) << "red above";
    EXPECT_TRUE(near(colourAt(*upright, 0.5, 0.75), { 0, 0, 255 })) << "blue below";
    EXPECT_NEAR(turned->pixelWidth(), 2754 / 8.0, 1);
    EXPECT_TRUE(near(colourAt(*turned, 0.25, 0.5), { 0, 255, 0 })) << "green left";
    EXPECT_TRUE(near(colourAt(*turned, 0.75, 0.5), { 255, 0, 0 })) << "red right";
    // What the viewer drew of page 1 is the preview's page: red above, blue below.
    ASSERT_FALSE(viewer->pageViews().empty());
    // The picture the viewer itself drew, checked with the same spots as the one poppler drew from
    // the preview.
    auto drawn = viewer->pageViews().front()->image();
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(near(colourAt(*drawn, 0.5, 0.25), { 255, 0, 0 }));
    EXPECT_TRUE(near(colourAt(*drawn, 0.5, 0.75), { 0, 0, 255 }));

    // A second viewer of the same item shows the kept preview at once.
    (void)stage.navigation->popViewController(false);
    Processing second;
    auto again = show(poster, second);
    // No processing was announced, so the preview from the first showing was used again.
    EXPECT_EQ(second.started, 0);
    EXPECT_EQ(second.loaded, 1);
    EXPECT_EQ(poster->document()->previewURL(), preview);

    // 842 x 1192 is past A3 by a point: a preview of that size (never enlarged).
    (void)stage.navigation->popViewController(false);
    auto over = folder->childWithName("Just over A3.pdf");
    Processing third;
    (void)show(over, third);
    EXPECT_EQ(third.started, 1);
    ASSERT_TRUE(over->document()->previewURL());
    const auto overSize = pageSize(*over->document()->previewURL(), 1);
    // The viewer's 1836 / 842 would allow more than twice the size, but the page stays as it is
    // because previews do not enlarge.
    EXPECT_NEAR(overSize.width, 842, 0.5);
    EXPECT_NEAR(overSize.height, 1192, 0.5);
}

// A stand-in web engine whose loads never end.
struct EndlessEngine final : platform::WebViewEngine {
    // Reports the start and nothing after it, so the web view goes on loading until someone stops
    // it. loadContent does the same, so both ways of giving the view a page are covered.
    void load(platform::WebView& view, const platform::WebRequest&) override { view.notifyDidStart(); }
    void loadContent(platform::WebView& view, const platform::Data&, const std::string&, const std::string&) override { view.notifyDidStart(); }
};

// Two folders each hold a "Poster.pdf" larger than A3, one red, one blue
// with a second page. Each shows through its own preview: the page count
// and the colour on the screen are its own, whichever is opened first and
// however often.
TEST_P(StoredDocumentBrowser, SameNamedPDFsInTwoFoldersShowTheirOwnPreviews)
{
    const std::string documents = platform::Container::documentsDirectory();
    using platform::testing::PDFTestPage;
    std::vector<PDFTestPage> red(1);
    red[0].mediaBox[2] = 2000, red[0].mediaBox[3] = 3000;
    red[0].rects = { { 0, 0, 2000, 3000, 1, 0, 0 } };
    // Both pages copy the red page's size, then the loop replaces their rectangles. The two
    // documents thus differ in page count and colour but not in name or page size.
    std::vector<PDFTestPage> blue(2, red[0]);
    for (auto& page : blue)
        page.rects = { { 0, 0, 2000, 3000, 0, 0, 1 } };
    std::filesystem::create_directories(documents + "/Red");
    std::filesystem::create_directories(documents + "/Blue");
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Red/Poster.pdf", red));
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Blue/Poster.pdf", blue));
    folder->recursiveRefreshChildrenWithCompletion([] { });
    // Null while the subfolder or its document has not been read yet, which lets the wait below
    // simply ask again.
    auto posterIn = [&](const char* name) -> MPStorageItemRef {
        auto sub = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(folder->childWithName(name));
        return sub ? sub->childWithName("Poster.pdf") : nullptr;
    };
    ASSERT_TRUE(platform::testing::spinUntil([&] { return posterIn("Red") && posterIn("Blue"); }, 10));

    const struct {
        const char* folder;
        std::size_t pages;
        // Red is opened a second time after Blue, so a preview stored under the bare file name
        // would show up as the wrong colour or page count.
        std::array<int, 3> colour;
    } cases[] = { { "Red", 1, { 255, 0, 0 } }, { "Blue", 2, { 0, 0, 255 } }, { "Red", 1, { 255, 0, 0 } } };
    std::vector<std::string> previews;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        NavigationStage stage(GetParam());
        auto browser = makeBrowser(stage.pad(), posterIn(c.folder));
        stage.push(browser);
        // Not waitForLoad, whose ten seconds may be too short while a preview is being made.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            auto error = browser->documentViewer()->errorStatusViewController();
            return browser->documentLoadedFlag() || (error && error->isInstalled());
        }, 120));
        ASSERT_TRUE(browser->documentLoadedFlag());
        auto viewer = browser->documentViewer();
        const auto preview = viewer->documentItem()->document()->previewURL();
        ASSERT_TRUE(preview);
        previews.push_back(*preview);
        stage.window->layoutIfNeeded();
        ASSERT_EQ(viewer->pageFrames().size(), c.pages);
        // The first page's middle, as the screen shows it.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !viewer->drawnPageIndices().empty(); }, 10));
        auto snapshot = platform::snapshotView(*viewer->view());
        ASSERT_TRUE(snapshot.ok());
        // The page frame is in the scroll view's coordinates and the snapshot is of the viewer's
        // view, so the frame is converted before a pixel is chosen.
        const auto page = viewer->scrollView()->convertRectTo(viewer->pageFrames()[0], viewer->view().get());
        // 20 points below the page's top, or below the view's top when the page begins above it:
        // with minY at -5 the sample is taken at 20.
        const auto pixel = (*snapshot)->pixel(int(page.midX()), int(std::max(page.minY(), 0.0) + 20));
        const std::array<int, 3> seen { int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff) };
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(seen[i], c.colour[i], 40) << "channel " << i;
    }
    EXPECT_NE(previews[0], previews[1]) << "one preview per document";
}

TEST_P(StoredDocumentBrowser, AMemoryWarningStopsAPageStillLoadingAndSaysSo)
{
    // Set before the browser is built, so the web view of its viewer gets the endless engine.
    platform::WebView::setEngineFactory([] { return std::make_unique<EndlessEngine>(); });
    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Page.html", "<html><body>slow</body></html>");
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Page.html") != nullptr; }, 10));
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder->childWithName("Page.html"));
    stage.push(browser);
    auto viewer = browser->documentViewer();
    // Waits for a web view that is really loading; a warning that came earlier would find nothing
    // to stop and would bring up no alert.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return viewer->webView() && viewer->webView()->isLoading(); }, 10));
    viewer->didReceiveMemoryWarning();
    // An empty factory ends the use of the endless engine, so the tests that follow can load pages
    // again.
    platform::WebView::setEngineFactory({});
    EXPECT_FALSE(viewer->webView()->isLoading());
    // The alert may come up on a later turn of the run loop, so it is waited for and not expected
    // right after the warning.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return dynamic_cast<platform::AlertController*>(stage.window->topViewController()) != nullptr;
    }, 10));
    auto* alert = dynamic_cast<platform::AlertController*>(stage.window->topViewController());
    EXPECT_EQ(alert->message(), platform::localized("cNotEnoughMemoryToComplete_Message"));
}

// Reference pictures: a PDF and a photo in the viewer, and the rename
// dialog refusing a name.
TEST_P(StoredDocumentBrowser, ReferencePictures)
{
    const std::string documents = platform::Container::documentsDirectory();
    std::vector<platform::testing::PDFTestPage> pages(2);
    pages[0].mediaBox[2] = 595;
    pages[0].mediaBox[3] = 842;
    // Two blocks of different size and colour in different places, so a page that is mirrored,
    // moved or scaled wrongly differs visibly from the reference.
    pages[0].rects = { { 60, 600, 475, 180, 0.15, 0.3, 0.6 }, { 60, 120, 300, 400, 0.85, 0.55, 0.2 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Pages.pdf", pages));
    {
        platform::ImageRenderer renderer({ 800, 600 }, 1, true);
        renderer.context().setFillColor(platform::Color(0.35, 0.55, 0.9, 1));
        // Blue above and green below, so a picture shown upside down would not match.
        renderer.context().fillRect({ 0, 0, 800, 360 });
        renderer.context().setFillColor(platform::Color(0.2, 0.6, 0.3, 1));
        renderer.context().fillRect({ 0, 360, 800, 240 });
        documents_storage_testing::writeFile(documents + "/Field.png", platform::stringFromData(renderer.image()->pngData()));
    }
    folder->recursiveRefreshChildrenWithCompletion([] { });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return folder->childWithName("Pages.pdf") && folder->childWithName("Field.png"); }, 10));
    // Part of each reference's file name, as the two idioms lay out the screen differently and
    // need a picture each.
    const std::string idiom = GetParam() == UserInterfaceIdiom::Pad ? "pad" : "phone";
    for (const char* name : { "Pages.pdf", "Field.png" }) {
        NavigationStage stage(GetParam());
        auto browser = makeBrowser(stage.pad(), folder->childWithName(name));
        stage.push(browser);
        ASSERT_TRUE(waitForLoad(*browser));
        stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(),
            std::string("document-viewer-") + (std::string(name) == "Pages.pdf" ? "pdf-" : "image-") + idiom + ".png");
    }
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    ASSERT_TRUE(stage.tap(*browser->renameButton()));
    auto dialog = browser->renameController();
    typeName(stage, *dialog, "a/b");
    ASSERT_TRUE(stage.tap(*dialog->renameButton));
    ASSERT_EQ(dialog->state(), MPRenameViewController::StateAlert);
    // A snapshot taken during the dialog's animation would depend on timing, so all animations
    // have to end first.
    ASSERT_TRUE(platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5));
    stage.window->layoutIfNeeded();
    auto image = platform::snapshotView(*stage.window, 1);
    ASSERT_TRUE(image.ok());
    platform::testing::expectMatchesReference(*image.value(), "rename-refused-" + idiom + ".png");
}

// The second argument names each run "Phone" or "Tablet" in the test output; without it googletest
// would number them. Such names may hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Idioms, StoredDocumentBrowser, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

} // namespace stored_document_browser_test
