// The sharing list's rows for the owner's tasks and the shared item, the
// cloud storages it offers, what a tap and Cancel tell the owner, and the
// e-mail sender with the mail composer.

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSendByEmailViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSharingTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TableView.h"

namespace sharing_list_test {

using documents_screens_testing::NavigationStage;
using platform::localized;
using platform::UserInterfaceIdiom;

class SharingTestStorage final : public MPCloudStorage {
public:
    SharingTestStorage(std::string name, unsigned group, bool upload = true, bool first = false)
        : m_name(std::move(name)), m_group(group), m_upload(upload), m_first(first) { }
    std::string storageName() const override { return m_name; }
    MPStorageItemRef rootItem() override { return nullptr; }
    unsigned providerGroup() const override { return m_group; }
    bool supportsUpload() const override { return m_upload; }
    bool supportsDownload() const override { return true; }
    bool isConfigured() const override { return true; }
    bool offeredFirstForSharing() const override { return m_first; }
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&) override { }
    void uploadFile(const MPStorageItemRef&, const std::optional<platform::URL>&) override { }

private:
    std::string m_name;
    unsigned m_group;
    bool m_upload, m_first;
};

struct Owner : IMPSharingTableViewControllerDataSource, IMPSharingTableViewControllerDelegate {
    std::vector<unsigned> supportedTasks() override { return tasks; }
    void sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController&, unsigned task,
        const std::optional<MPSharingAdditionalInfo>& info) override
    {
        finished.push_back(task);
        storages.push_back(info ? info->cloudStorage : nullptr);
    }
    std::vector<unsigned> tasks;
    std::vector<unsigned> finished;
    std::vector<std::shared_ptr<MPCloudStorage>> storages;
};

class SharingList : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string documents = platform::Container::documentsDirectory();
        documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n%%EOF\n");
        documents_storage_testing::writeFile(documents + "/Photo.jpg", "\xFF\xD8\xFF\xD9");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        platform::MailComposeViewController::setCanSendMail(true);
    }
    void TearDown() override
    {
        for (const auto& id : m_registered)
            MPAccountProvidersRegistry::unregisterAccountProvider(id);
        platform::MailComposeViewController::setCanSendMail(false);
    }
    std::shared_ptr<MPCloudStorage> registerStorage(const std::string& id, std::shared_ptr<MPCloudStorage> storage)
    {
        MPAccountProvidersRegistry::registerAccountProvider(id, storage);
        m_registered.push_back(id);
        return storage;
    }
    std::shared_ptr<MPSharingTableViewController> listFor(const std::string& name, std::vector<unsigned> tasks)
    {
        owner->tasks = std::move(tasks);
        auto list = std::make_shared<MPSharingTableViewController>(MPStorageItems { folder->childWithName(name) });
        list->setDataSource(owner);
        list->setDelegate(owner);
        return list;
    }
    static std::vector<std::string> titles(MPSharingTableViewController& list)
    {
        std::vector<std::string> result;
        for (const auto& row : list.sharingCells())
            result.push_back(row.title);
        return result;
    }

    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::vector<std::string> m_registered;
};

TEST_F(SharingList, RowsFollowTheTasksAndTheItem)
{
    const struct {
        const char* name;
        std::string document;
        bool mail;
        std::vector<unsigned> tasks;
        std::vector<std::string> rows;
    } cases[] = {
        { "a PDF: no photo album row", "Report.pdf", true, { 1, 5, 4, 7 }, { localized("cEmail"), localized("cSaveAsDocument") } },
        // This platform has no camera.
        { "an image", "Photo.jpg", true, { 1, 4, 7 }, { localized("cEmail"), localized("cCopyToSavedPhotos"), localized("cSaveAsImage") } },
        { "no mail, no e-mail row", "Photo.jpg", false, { 1, 4 }, { localized("cCopyToSavedPhotos") } },
        { "the owner's order", "Photo.jpg", true, { 7, 1 }, { localized("cSaveAsImage"), localized("cEmail") } },
        { "other numbers add nothing", "Report.pdf", true, { 2, 3, 6, 8 }, {} },
    };
    for (const auto& c : cases) {
        platform::MailComposeViewController::setCanSendMail(c.mail);
        auto list = listFor(c.document, c.tasks);
        EXPECT_EQ(titles(*list), c.rows) << c.name;
    }
}

TEST_F(SharingList, CloudStoragesThatCanTakeTheItem)
{
    auto drive = registerStorage("test.drive", std::make_shared<SharingTestStorage>("Drive", 1));
    auto pictures = registerStorage("test.pictures", std::make_shared<SharingTestStorage>("Pictures", 1, true, true));
    auto unnamed = registerStorage("test.unnamed", std::make_shared<SharingTestStorage>("", 2));
    registerStorage("test.reader", std::make_shared<SharingTestStorage>("Reader", 1, false));
    auto list = listFor("Report.pdf", { 1, 5, 7 });
    EXPECT_EQ(titles(*list), (std::vector<std::string> { localized("cEmail"), "Pictures", "Drive", localized("cOther"), localized("cSaveAsDocument") }));
    EXPECT_EQ(list->availableStorages(), (std::vector<std::shared_ptr<MPCloudStorage>> { pictures, drive, unnamed }));
    ASSERT_TRUE(list->sharingCells()[2].info);
    EXPECT_EQ(list->sharingCells()[2].info->cloudStorage, drive);
}

TEST_F(SharingList, ATappedRowTellsTheOwner)
{
    auto drive = registerStorage("test.drive", std::make_shared<SharingTestStorage>("Drive", 1));
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        owner->finished.clear();
        owner->storages.clear();
        NavigationStage stage(idiom);
        auto list = listFor("Photo.jpg", { 1, 5, 4 });
        stage.push(list);
        EXPECT_EQ(list->title(), localized("cSendTo"));
        EXPECT_EQ(list->tableView()->style(), stage.pad() ? platform::TableViewStyle::Plain : platform::TableViewStyle::Grouped);
        EXPECT_EQ(list->preferredContentSize(), (platform::Size { 236, 3 * 44 }));
        auto table = list->tableView();
        ASSERT_EQ(table->numberOfRowsInSection(0), 3);
        ASSERT_TRUE(stage.tap(*table->cellForRow(platform::IndexPath::forRow(1, 0))));
        ASSERT_EQ(owner->finished, (std::vector<unsigned> { kMPSharingTaskUploadToCloudStorage }));
        EXPECT_EQ(owner->storages[0], drive);
        ASSERT_TRUE(stage.tap(*table->cellForRow(platform::IndexPath::forRow(2, 0))));
        EXPECT_EQ(owner->finished.back(), kMPSharingTaskCopyToPhotoAlbum);
        EXPECT_EQ(owner->storages.back(), nullptr);
        // Cancel on the phone only.
        if (stage.pad()) {
            EXPECT_EQ(list->navigationItem().rightBarButtonItem(), nullptr);
        } else {
            ASSERT_TRUE(stage.tapItem(list->cancelButton()));
            EXPECT_EQ(owner->finished.back(), kMPSharingTaskCancelled);
        }
    }
}

TEST_F(SharingList, ManyRowsScrollBeyondNine)
{
    for (int i = 0; i < 11; ++i)
        registerStorage("test.s" + std::to_string(i), std::make_shared<SharingTestStorage>("Storage " + std::to_string(i), 1));
    auto list = listFor("Report.pdf", { 1, 5 });
    (void)list->view();
    ASSERT_EQ(list->sharingCells().size(), 12u);
    EXPECT_EQ(list->preferredContentSize(), (platform::Size { 236, 396 }));
}

class SendByEmail : public SharingList { };

TEST_F(SendByEmail, NothingToSendOrNoMailGivesNoSender)
{
    EXPECT_FALSE(MPSendByEmailViewController::initWithItems({}));
    platform::MailComposeViewController::setCanSendMail(false);
    EXPECT_FALSE(MPSendByEmailViewController::initWithItems({ folder->childWithName("Report.pdf") }));
}

TEST_F(SendByEmail, TheComposerGetsTheReadableFiles)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto parent = std::make_shared<platform::ViewController>();
    stage.push(parent);
    auto items = MPStorageItems { folder->childWithName("Report.pdf"), folder->childWithName("Photo.jpg") };
    std::filesystem::remove(platform::Container::documentsDirectory() + "/Photo.jpg");
    auto sender = MPSendByEmailViewController::initWithItems(items);
    ASSERT_TRUE(sender);
    sender->setParentController(parent);
    sender->showInView(parent->view());
    ASSERT_TRUE(sender->composer());
    EXPECT_EQ(stage.window->topViewController(), sender->composer().get());
    EXPECT_TRUE(sender->hasModalActivity());
    EXPECT_TRUE(sender->hasBackgroundActivity());
    EXPECT_EQ(sender->composer()->attachmentCount(), 1u) << "a file that is gone is left out";
    EXPECT_NE(sender->composer()->messageSource().find("Report.pdf"), std::string::npos);

    auto composer = sender->composer();
    composer->cancel();
    EXPECT_FALSE(sender->hasModalActivity());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.window->topViewController() != composer.get(); }, 10));
    // The sender closes itself after its delay.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return sender->isClosed(); }, 10));
}

TEST_F(SendByEmail, AFailedSendSaysSo)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto parent = std::make_shared<platform::ViewController>();
    stage.push(parent);
    auto sender = MPSendByEmailViewController::initWithItems({ folder->childWithName("Report.pdf") });
    ASSERT_TRUE(sender);
    sender->setParentController(parent);
    sender->showInView(parent->view());
    auto composer = sender->composer();
    ASSERT_TRUE(composer);
    sender->didFinish(*composer, platform::MailComposeResult::Failed, std::nullopt);
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return dynamic_cast<platform::AlertController*>(stage.window->topViewController()) != nullptr;
    }, 10));
    auto* alert = dynamic_cast<platform::AlertController*>(stage.window->topViewController());
    EXPECT_EQ(alert->title(), localized("cCannotSendEmail"));
    EXPECT_EQ(alert->message(), localized("cCheckYourNetworkAndEmail_Message"));
}

} // namespace sharing_list_test
