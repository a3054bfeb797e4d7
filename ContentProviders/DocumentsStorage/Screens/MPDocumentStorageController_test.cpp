// The storage browser of the main documents storage on the phone and the
// tablet, driven by taps: a tapped document goes to the owner, a tapped
// folder opens a browser of the same class whose documents reach the same
// owner, the owner may refuse a selection, and an empty folder shows the
// placeholder.

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/TableView.h"
#include "ui/MPEmptyHolderViewController.h"

namespace document_storage_controller_test {

using documents_screens_testing::NavigationStage;
using platform::UserInterfaceIdiom;

struct RecordingOwner : MPDocumentStorageControllerDelegate {
    void documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item, bool) override
    {
        presented.push_back(item->name());
        presenters.push_back(&controller);
    }
    bool documentStorageControllerShouldSelectDocument(MPDocumentStorageController&, const MPStorageItemRef&) override { return selectable; }
    void documentStorageControllerDidDisappear(MPDocumentStorageController&) override { ++disappeared; }
    std::vector<std::string> presented;
    std::vector<MPDocumentStorageController*> presenters;
    bool selectable { true };
    int disappeared { 0 };
};

class StorageBrowser : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    void SetUp() override
    {
        documents = platform::Container::documentsDirectory();
        documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n%%EOF\n");
        documents_storage_testing::writeFile(documents + "/Notes/Memo.txt", "memo");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    }

    std::shared_ptr<MPMainDocumentsStorageController> makeBrowser(bool pad, const MPStorageItemRef& root)
    {
        std::shared_ptr<MPMainDocumentsStorageController> browser;
        if (pad)
            browser = std::make_shared<MPiPadMainDocumentsStorageController>(root);
        else
            browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(root);
        browser->setDelegate(owner);
        return browser;
    }

    // Waits until the browser lists `count` items and lays them out.
    static bool listed(NavigationStage& stage, MPDocumentStorageController& browser, std::size_t count)
    {
        return platform::testing::spinUntil([&] {
            stage.window->layoutIfNeeded();
            auto list = browser.contentController();
            return list->isViewLoaded() && list->items().size() == count && (count == 0 || list->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
        }, 10);
    }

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
    auto sub = browser->selectedItemController();
    ASSERT_TRUE(sub);
    EXPECT_EQ(stage.navigation->topViewController(), sub.get());
    EXPECT_EQ(sub->objectClass().name(), browser->objectClass().name());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.navigation->isTransitioning(); }, 10));
    ASSERT_TRUE(listed(stage, *sub, 1));
    ASSERT_TRUE(tapRow(stage, *sub, "Memo.txt"));
    EXPECT_EQ(owner->presented, (std::vector<std::string> { "Memo.txt" })) << "the owner at the bottom hears every level";
    EXPECT_EQ(owner->presenters, (std::vector<MPDocumentStorageController*> { sub.get() }));
}

TEST_P(StorageBrowser, TheOwnerMayRefuseASelection)
{
    owner->selectable = false;
    NavigationStage stage(GetParam());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 2));
    ASSERT_TRUE(tapRow(stage, *browser, "Report.pdf"));
    EXPECT_TRUE(owner->presented.empty());
}

TEST_P(StorageBrowser, AnEmptyFolderShowsThePlaceholder)
{
    NavigationStage stage(GetParam());
    std::filesystem::create_directories(m_container.path() + "/empty-documents");
    auto empty = MPMainDocumentsStorageFolder::create(m_container.path() + "/empty-documents", nullptr, {});
    auto browser = makeBrowser(stage.pad(), empty);
    stage.push(browser);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->contentController()->isViewLoaded(); }, 10));
    auto placeholder = browser->emptyContentController()->view();
    EXPECT_EQ(placeholder->superview(), browser->view().get());
    EXPECT_FALSE(placeholder->isHidden());
}

TEST_P(StorageBrowser, LeavingTheStackTellsTheOwner)
{
    NavigationStage stage(GetParam());
    stage.push(std::make_shared<platform::ViewController>());
    auto browser = makeBrowser(stage.pad(), folder);
    stage.push(browser);
    ASSERT_TRUE(listed(stage, *browser, 2));
    (void)stage.navigation->popViewController(false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return owner->disappeared == 1; }, 10));
}

TEST(StorageBrowserCreation, NoItemNoBrowser)
{
    EXPECT_FALSE(MPDocumentStorageController::initWithRootStorageItem(nullptr));
    platform::testing::TemporaryContainer container;
    auto main = std::make_shared<MPMainDocumentsStorageController>();
    EXPECT_EQ(main->rootItem(), MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem());
}

INSTANTIATE_TEST_SUITE_P(Idioms, StorageBrowser, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

} // namespace document_storage_controller_test
