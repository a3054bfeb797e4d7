// The stored document browser on the phone and the tablet, driven by taps:
// what each button asks of the print task, the Done button, the rename
// dialog (refusals from the browser and from the task, and a rename that
// goes through), the delete confirmation, and the document shown whole
// (a PDF's pages, a photo) with every button inside the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/ui/Renderer.h"

namespace stored_document_browser_test {

using documents_screens_testing::NavigationStage;
using platform::UserInterfaceIdiom;

// The print task as far as the browser goes: records every request; a
// rename is refused with a message or done on disk.
struct RecordingTask : MPStoredDocumentBrowserControllerDelegate {
    std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController&) override
    {
        return nullptr;
    }
    void storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController&, const MPStorageItemRef& item) override
    {
        calls.push_back("share " + item->name());
    }
    void storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController&, const MPStorageItemRef& item) override
    {
        calls.push_back("print " + item->name());
    }
    bool implementsWantsToRenameDocument() const override { return true; }
    void storedDocumentBrowserControllerWantsToRenameDocument(MPStoredDocumentBrowserController&, const std::shared_ptr<MPLocalStorageItem>& item,
        const std::optional<std::string>& newName, RenameCompletion completion) override
    {
        calls.push_back("rename to " + newName.value_or("(none)"));
        if (refusal) {
            completion(false, refusal);
            return;
        }
        std::filesystem::rename(item->path(), std::filesystem::path(item->path()).parent_path() / *newName);
        folder->recursiveRefreshChildrenWithCompletion([completion] { completion(true, std::nullopt); });
    }
    bool implementsCanRenameItem() const override { return true; }
    bool storedDocumentBrowserControllerCanRenameItem(MPStoredDocumentBrowserController&, const MPStorageItemRef&) override { return canRename; }
    void storedDocumentBrowserControllerWantsToDeleteDocument(MPStoredDocumentBrowserController&, const MPStorageItemRef& item) override
    {
        calls.push_back("delete " + item->name());
    }
    void storedDocumentBrowserControllerWantsToDismiss(MPStoredDocumentBrowserController&) override { calls.push_back("dismiss"); }
    void storedDocumentBrowserControllerDidHide(MPStoredDocumentBrowserController&) override { calls.push_back("hidden"); }

    std::vector<std::string> calls;
    std::optional<std::string> refusal;
    bool canRename { true };
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
};

class StoredDocumentBrowser : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    void SetUp() override
    {
        const std::string documents = platform::Container::documentsDirectory();
        documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n%%EOF\n");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        task->folder = folder;
    }

    std::shared_ptr<MPStoredDocumentBrowserController> makeBrowser(bool pad)
    {
        auto item = folder->childWithName("Report.pdf");
        std::shared_ptr<MPStoredDocumentBrowserController> browser;
        if (pad)
            browser = std::make_shared<MPiPadStoredDocumentBrowserController>(item);
        else
            browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(item);
        browser->setDelegate(task);
        return browser;
    }

    std::shared_ptr<MPStoredDocumentBrowserController> showBrowser(NavigationStage& stage, unsigned option = kMPNavigationItemsDoneButton)
    {
        auto browser = makeBrowser(stage.pad());
        browser->setNavigationItemsOption(option);
        stage.push(browser);
        return browser;
    }

    // Types `name` into the rename dialog's field in place of its text.
    static void typeName(NavigationStage& stage, MPRenameViewController& dialog, const std::string& name)
    {
        ASSERT_TRUE(stage.tap(*dialog.nameTextField));
        for (std::size_t i = dialog.nameTextField->text().size(); i > 0; --i)
            stage.window->pressBackspace();
        stage.window->typeText(name);
    }

    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<RecordingTask> task = std::make_shared<RecordingTask>();
};

TEST_P(StoredDocumentBrowser, ButtonsAskTheTask)
{
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    EXPECT_EQ(browser->title(), platform::localized("cPreview"));
    EXPECT_EQ(browser->documentItem()->name(), "Report.pdf");
    ASSERT_TRUE(browser->printButton()->isEnabled());
    ASSERT_TRUE(browser->actionButton()->isEnabled());
    ASSERT_TRUE(stage.tap(*browser->printButton()));
    ASSERT_TRUE(stage.tap(*browser->actionButton()));
    ASSERT_TRUE(stage.tapItem(browser->doneButton()));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "print Report.pdf", "share Report.pdf", "dismiss" }));
}

TEST_P(StoredDocumentBrowser, NavigationItemsFollowTheOption)
{
    NavigationStage stage(GetParam());
    auto withDone = showBrowser(stage, kMPNavigationItemsDoneButton);
    const auto& right = withDone->navigationItem().rightBarButtonItems();
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(right.front(), withDone->doneButton()) << "Done stands at the right edge";
    auto plain = showBrowser(stage, kMPNavigationItemsNone);
    const auto& items = plain->navigationItem().rightBarButtonItems();
    EXPECT_EQ(std::find(items.begin(), items.end(), plain->doneButton()), items.end());
    if (stage.pad()) {
        // On the tablet a new option installs a new list.
        plain->setNavigationItemsOption(kMPNavigationItemsDoneButton);
        EXPECT_EQ(plain->navigationItem().rightBarButtonItems().front(), plain->doneButton());
        EXPECT_EQ(plain->navigationItem().rightBarButtonItems().size(), 5u);
    } else {
        EXPECT_TRUE(plain->navigationItem().hidesBackButton());
    }
}

TEST_P(StoredDocumentBrowser, HiddenDeleteAndRefusedRename)
{
    task->canRename = false;
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad());
    browser->setHideDelete(true);
    stage.push(browser);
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
    ASSERT_EQ(dialog->view()->window(), stage.window.get());
    EXPECT_EQ(dialog->nameTextField->text(), "Report") << "the name is offered without its extension";
    typeName(stage, *dialog, "a/b");
    ASSERT_TRUE(stage.tap(*dialog->renameButton));
    EXPECT_TRUE(task->calls.empty());
    EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert);
    EXPECT_EQ(dialog->alertDetailLabel->text(), platform::localized("cTheNameEnteredIsNotValidDot"));
    // OK returns to the name, which is still there.
    ASSERT_TRUE(stage.tap(*dialog->OKButton));
    EXPECT_EQ(dialog->state(), MPRenameViewController::StateEditing);
    EXPECT_EQ(dialog->nameTextField->text(), "a/b");
}

TEST_P(StoredDocumentBrowser, ATaskRefusalShowsItsMessage)
{
    task->refusal = "A document of that name exists.";
    NavigationStage stage(GetParam());
    auto browser = showBrowser(stage);
    ASSERT_TRUE(stage.tap(*browser->renameButton()));
    auto dialog = browser->renameController();
    typeName(stage, *dialog, "Taken");
    ASSERT_TRUE(stage.tap(*dialog->renameButton));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "rename to Taken.pdf" }));
    EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert);
    EXPECT_EQ(dialog->alertDetailLabel->text(), "A document of that name exists.");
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
    EXPECT_TRUE(browser->isInRenameMode()) << "until the task completes";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !browser->isInRenameMode(); }, 10));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "rename to Summary.pdf" }));
    ASSERT_TRUE(browser->documentItem());
    EXPECT_EQ(browser->documentItem()->name(), "Summary.pdf");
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
    EXPECT_EQ(sheet->cancelButtonIndex() >= 0, !stage.pad()) << "a cancel button on the phone only";
    EXPECT_TRUE(task->calls.empty());
    const auto& buttons = sheet->actionContentViewController()->buttons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->currentTitle(), platform::localized("cDelete"));
    ASSERT_TRUE(stage.tap(*buttons[0]));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "delete Report.pdf" }));
    EXPECT_FALSE(browser->trashActionController());
}

TEST_P(StoredDocumentBrowser, LeavingTheStackTellsTheTask)
{
    NavigationStage stage(GetParam());
    stage.push(std::make_shared<platform::ViewController>());
    auto browser = showBrowser(stage);
    (void)stage.navigation->popViewController(false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !task->calls.empty(); }, 10));
    EXPECT_EQ(task->calls, (std::vector<std::string> { "hidden" }));
}

TEST_P(StoredDocumentBrowser, PicturesAndPDFFilesShowWholeWithEveryButtonInsideTheWindow)
{
    const std::string documents = platform::Container::documentsDirectory();
    // A PDF whose first page is red and second blue, all over.
    std::vector<platform::testing::PDFTestPage> pages(2);
    pages[0].rects = { { 0, 0, 612, 792, 1, 0, 0 } };
    pages[1].rects = { { 0, 0, 612, 792, 0, 0, 1 } };
    ASSERT_TRUE(platform::testing::writePDFTestFile(documents + "/Two pages.pdf", pages));
    // A green photo.
    {
        platform::ImageRenderer renderer({ 1600, 1200 }, 1, true);
        renderer.context().setFillColor(platform::Color(0, 0.8, 0, 1));
        renderer.context().fillRect({ 0, 0, 1600, 1200 });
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
        std::shared_ptr<MPStoredDocumentBrowserController> browser;
        if (stage.pad())
            browser = std::make_shared<MPiPadStoredDocumentBrowserController>(item);
        else
            browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(item);
        browser->setDelegate(task);
        stage.push(browser);
        stage.window->layoutIfNeeded();
        auto viewer = browser->documentViewer();
        ASSERT_TRUE(viewer) << c.name;
        ASSERT_EQ(viewer->pageViews().size(), c.pages) << c.name;
        const auto window = stage.window->bounds();
        auto shot = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(shot.ok());
        const auto& first = *viewer->pageViews().front();
        const auto frame = first.convertRectTo(first.bounds(), nullptr);
        EXPECT_GE(frame.minX(), 0) << c.name;
        EXPECT_LE(frame.maxX(), window.width()) << c.name;
        EXPECT_GT(frame.width(), window.width() / 3) << c.name << " is shown large";
        const auto middle = frame.center();
        const auto pixel = shot.value()->pixel(int(middle.x), int(std::min(middle.y, window.height() - 60)));
        EXPECT_NEAR(int(pixel >> 16 & 0xff), c.red, 40) << c.name;
        EXPECT_NEAR(int(pixel >> 8 & 0xff), c.green, 40) << c.name;
        EXPECT_NEAR(int(pixel & 0xff), c.blue, 40) << c.name;
        // Every button can be seen whole.
        for (const auto& button : { browser->printButton(), browser->actionButton(), browser->renameButton(), browser->trashButton() }) {
            if (button->isHidden() || !button->window())
                continue;
            const auto shown = button->convertRectTo(button->bounds(), nullptr);
            EXPECT_GE(shown.minX(), 0) << c.name;
            EXPECT_LE(shown.maxX(), window.width()) << c.name << ": a button reaches past the window's right edge";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Idioms, StoredDocumentBrowser, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

} // namespace stored_document_browser_test
