// The sharing list's rows for the owner's tasks and the shared item, the
// cloud storages it offers, what a tap and Cancel tell the owner, the
// e-mail sender with the mail composer, and the upload panel's geometry
// and timing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSendByEmailViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSharingTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPToolbarViewController.h"
#include "ui/shell/MPMainController.h"

namespace sharing_list_test {

using documents_screens_testing::NavigationStage;
using platform::localized;
using platform::UserInterfaceIdiom;

// A cloud storage whose answers are fixed at construction, so that a test decides what the list
// sees of it: name, group, whether it takes uploads and whether it asks to come first. Configuring
// and uploading do nothing, so a row can be tapped without starting a transfer.
class SharingTestStorage final : public MPCloudStorage {
public:
    // The defaults describe a storage that takes uploads and claims no special place, so a test
    // spells out a flag just where it departs from that.
    SharingTestStorage(std::string name, unsigned group, bool upload = true, bool first = false)
        : m_name(std::move(name)), m_group(group), m_upload(upload), m_first(first) { }
    // May be empty: the list is then expected to title the row with "cOther".
    std::string storageName() const override { return m_name; }
    MPStorageItemRef rootItem() override { return nullptr; }
    unsigned providerGroup() const override { return m_group; }
    // False keeps the storage out of the list, as the "Reader" storage shows.
    bool supportsUpload() const override { return m_upload; }
    bool supportsDownload() const override { return true; }
    bool isConfigured() const override { return true; }
    // True moves the storage ahead of one registered earlier: "Pictures" is registered after
    // "Drive" but is expected before it.
    bool offeredFirstForSharing() const override { return m_first; }
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>&) override { }
    void uploadFile(const MPStorageItemRef&, const std::optional<platform::URL>&) override { }
    std::string GANLabelName() const override { return "Test"; }

private:
    std::string m_name;
    unsigned m_group;
    bool m_upload, m_first;
};

// Plays both roles of the list's owner: it names the tasks and records the answers. finished and
// storages grow together, so the same index in both belongs to the same call. The list keeps weak
// pointers to it, so the fixture has to hold it for as long as a list is in use.
struct Owner : IMPSharingTableViewControllerDataSource, IMPSharingTableViewControllerDelegate {
    // Hands out a copy. The list builds its rows once, so a change to tasks after that no longer
    // reaches it.
    std::vector<unsigned> supportedTasks() override { return tasks; }
    void sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController&, unsigned task,
        const std::optional<MPSharingAdditionalInfo>& info) override
    {
        finished.push_back(task);
        // A task without information still adds an entry, a null one, which keeps the two vectors
        // the same length.
        storages.push_back(info ? info->cloudStorage : nullptr);
    }
    std::vector<unsigned> tasks;
    std::vector<unsigned> finished;
    std::vector<std::shared_ptr<MPCloudStorage>> storages;
};

// Gives a test a documents folder with a PDF and a photo, an owner, and a mail composer that can
// send. The registered storages and the mail setting are static state shared by the whole process,
// so TearDown has to undo both.
class SharingList : public ::testing::Test {
protected:
    // m_container is a member and so already exists when this runs. The files are written before
    // the folder object is created over them, an order the later tests repeat when they add files
    // of their own.
    void SetUp() override
    {
        const std::string documents = platform::Container::documentsDirectory();
        documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n%%EOF\n");
        documents_storage_testing::writeFile(documents + "/Photo.jpg", "\xFF\xD8\xFF\xD9");
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        platform::MailComposeViewController::setCanSendMail(true);
    }
    // Removes just the ids that went through registerStorage. A test that registers a provider
    // directly would leave it behind for the next one.
    void TearDown() override
    {
        for (const auto& id : m_registered)
            MPAccountProvidersRegistry::unregisterAccountProvider(id);
        // The instances go with the next refresh: the next test registers its own.
        MPAccountProvidersRegistry::updateRegisteredAccounts();
        platform::MailComposeViewController::setCanSendMail(false);
    }
    // Remembers the id for TearDown and returns the same pointer, so a test can compare it with
    // the storage the list offers or reports.
    std::shared_ptr<MPCloudStorage> registerStorage(const std::string& id, std::shared_ptr<MPCloudStorage> storage)
    {
        MPAccountProvidersRegistry::registerAccountProvider(id, storage);
        m_registered.push_back(id);
        return storage;
    }
    // Both links to the owner are set before anything asks for the rows, because the rows are
    // built once and would otherwise lack the tasks. The owner is shared: a second call replaces
    // the tasks for an earlier list too, if that list has not built its rows yet.
    std::shared_ptr<MPSharingTableViewController> listFor(const std::string& name, std::vector<unsigned> tasks)
    {
        owner->tasks = std::move(tasks);
        auto list = std::make_shared<MPSharingTableViewController>(MPStorageItems { folder->childWithName(name) });
        list->setDataSource(owner);
        list->setDelegate(owner);
        return list;
    }
    // Asking for the titles also builds the rows, so the mail setting, the storages and the tasks
    // must be in place before this call.
    static std::vector<std::string> titles(MPSharingTableViewController& list)
    {
        std::vector<std::string> result;
        for (const auto& row : list.sharingCells())
            result.push_back(row.title);
        return result;
    }

    // Declared first and therefore destroyed last, after the folder that was created over its
    // documents directory.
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
        // These are the owner's tasks as input. In the first case { 1, 5, 4, 7 } gives two rows: 5
        // adds none because the test registers no storage, and 4 adds none because a PDF cannot go
        // to the photo album. In the last case 6 is the Cancelled task, which is an answer to the
        // owner and not a row.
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
        // Set anew for each case and before the list is made, so that the case without mail does
        // not carry over into the next one.
        platform::MailComposeViewController::setCanSendMail(c.mail);
        auto list = listFor(c.document, c.tasks);
        EXPECT_EQ(titles(*list), c.rows) << c.name;
    }
}

TEST_F(SharingList, CloudStoragesThatCanTakeTheItem)
{
    // The storages differ in one respect each. "Drive" is plain, "Pictures" wants to be first, the
    // third has no name and another group, and "Reader" takes no uploads. The expected order is
    // therefore Pictures, Drive, unnamed, with Reader missing.
    auto drive = registerStorage("test.drive", std::make_shared<SharingTestStorage>("Drive", 1));
    auto pictures = registerStorage("test.pictures", std::make_shared<SharingTestStorage>("Pictures", 1, true, true));
    auto unnamed = registerStorage("test.unnamed", std::make_shared<SharingTestStorage>("", 2));
    registerStorage("test.reader", std::make_shared<SharingTestStorage>("Reader", 1, false));
    auto list = listFor("Report.pdf", { 1, 5, 7 });
    // Task 5 alone grows into three rows, and they stand where 5 stands among the tasks, between
    // the e-mail row and the save row.
    EXPECT_EQ(titles(*list), (std::vector<std::string> { localized("cEmail"), "Pictures", "Drive", localized("cOther"), localized("cSaveAsDocument") }));
    EXPECT_EQ(list->availableStorages(), (std::vector<std::shared_ptr<MPCloudStorage>> { pictures, drive, unnamed }));
    // Row 0 is e-mail, row 1 Pictures and row 2 Drive. The check must stop the test, since reading
    // through an empty optional is undefined behaviour.
    ASSERT_TRUE(list->sharingCells()[2].info);
    EXPECT_EQ(list->sharingCells()[2].info->cloudStorage, drive);
}

TEST_F(SharingList, ATappedRowTellsTheOwner)
{
    auto drive = registerStorage("test.drive", std::make_shared<SharingTestStorage>("Drive", 1));
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        // The same owner serves both passes, and the check after the first tap compares the whole
        // vector, so answers from the phone pass must not remain.
        owner->finished.clear();
        owner->storages.clear();
        NavigationStage stage(idiom);
        auto list = listFor("Photo.jpg", { 1, 5, 4 });
        stage.push(list);
        EXPECT_EQ(list->title(), localized("cSendTo"));
        EXPECT_EQ(list->tableView()->style(), stage.pad() ? platform::TableViewStyle::Plain : platform::TableViewStyle::Grouped);
        // Three rows of 44 make 132, well under the limit of nine rows.
        EXPECT_EQ(list->preferredContentSize(), (platform::Size { 236, 3 * 44 }));
        auto table = list->tableView();
        ASSERT_EQ(table->numberOfRowsInSection(0), 3);
        // The rows are e-mail, Drive and photo album, so row 1 must report the upload task
        // together with the Drive storage.
        ASSERT_TRUE(stage.tap(*table->cellForRow(platform::IndexPath::forRow(1, 0))));
        ASSERT_EQ(owner->finished, (std::vector<unsigned> { kMPSharingTaskUploadToCloudStorage }));
        EXPECT_EQ(owner->storages[0], drive);
        ASSERT_TRUE(stage.tap(*table->cellForRow(platform::IndexPath::forRow(2, 0))));
        EXPECT_EQ(owner->finished.back(), kMPSharingTaskCopyToPhotoAlbum);
        // The photo album row carries no information, which the owner records as a null storage.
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
    // Each storage gets its own id and name. With the e-mail row the eleven storages make twelve
    // rows.
    for (int i = 0; i < 11; ++i)
        registerStorage("test.s" + std::to_string(i), std::make_shared<SharingTestStorage>("Storage " + std::to_string(i), 1));
    auto list = listFor("Report.pdf", { 1, 5 });
    (void)list->view();
    ASSERT_EQ(list->sharingCells().size(), 12u);
    // Twelve rows would need 12 * 44 = 528, but the height stops at 9 * 44 = 396. The view has to
    // be loaded first, as above, because viewDidLoad is what sets this size.
    EXPECT_EQ(list->preferredContentSize(), (platform::Size { 236, 396 }));
}

// Nothing to share offers no e-mail and makes no sender; a file that went
// away before the list showed is still offered (the list reads no files),
// and the list shows either way.
TEST_F(SharingList, NoItemsOrAGoneFileStillShowTheList)
{
    // The item is fetched while the file exists and the file is removed afterwards, so the item
    // refers to a path with nothing behind it.
    auto gone = folder->childWithName("Report.pdf");
    ASSERT_TRUE(gone);
    std::filesystem::remove(platform::Container::documentsDirectory() + "/Report.pdf");
    const struct {
        const char* name;
        MPStorageItems items;
        // Here this is the expected result, not the mail setting: mail stays possible in both
        // cases, as SetUp left it, so the items alone decide.
        bool mail;
    } cases[] = {
        { "no items", {}, false },
        { "a file that is gone", { gone }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner->tasks = { 1, 5, 4, 7 };
        auto list = std::make_shared<MPSharingTableViewController>(c.items);
        list->setDataSource(owner);
        list->setDelegate(owner);
        // A reference to the rows the list keeps. They are built once, so it stays good while the
        // list is shown further down.
        const auto& rows = list->sharingCells();
        EXPECT_EQ(std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.title == localized("cEmail"); }), c.mail);
        // The row and the sender must agree, otherwise the list would offer an e-mail that cannot
        // be started, or hide one that can.
        EXPECT_EQ(MPSendByEmailViewController::initWithItems(c.items) != nullptr, c.mail);
        NavigationStage stage(UserInterfaceIdiom::Phone);
        stage.push(list);
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), static_cast<int>(rows.size()));
    }
}

// Adds nothing to the fixture; it gives the e-mail tests a suite name of their own with the same
// files and mail setting.
class SendByEmail : public SharingList { };

// The messages the composer has put in its outbox.
std::vector<std::filesystem::path> outboxMessages()
{
    const std::filesystem::path outbox = platform::MailComposeViewController::outboxDirectory();
    std::vector<std::filesystem::path> messages;
    // The outbox need not exist before the first message, and iterating over a missing directory
    // would throw. The extension check skips what the tests put there themselves, such as the
    // directories for unpacked files.
    if (std::filesystem::exists(outbox))
        for (const auto& entry : std::filesystem::directory_iterator(outbox))
            if (entry.path().extension() == ".eml")
                messages.push_back(entry.path());
    return messages;
}

// Reads in binary mode so that no line ending is changed. A file that cannot be opened gives an
// empty string, just like an empty file, so callers check that the file exists first.
std::string fileContents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_F(SendByEmail, NothingToSendOrNoMailGivesNoSender)
{
    // Mail is still possible here, so the empty list alone is the reason for the refusal. The
    // second check turns this round: a good item, but no mail.
    EXPECT_FALSE(MPSendByEmailViewController::initWithItems({}));
    platform::MailComposeViewController::setCanSendMail(false);
    EXPECT_FALSE(MPSendByEmailViewController::initWithItems({ folder->childWithName("Report.pdf") }));
}

TEST_F(SendByEmail, TheComposerGetsTheReadableFiles)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto parent = std::make_shared<platform::ViewController>();
    stage.push(parent);
    // Both items are looked up before Photo.jpg is removed, so the sender receives one readable
    // file and one that is gone.
    auto items = MPStorageItems { folder->childWithName("Report.pdf"), folder->childWithName("Photo.jpg") };
    std::filesystem::remove(platform::Container::documentsDirectory() + "/Photo.jpg");
    auto sender = MPSendByEmailViewController::initWithItems(items);
    ASSERT_TRUE(sender);
    sender->setParentController(parent);
    sender->showInView(parent->view());
    ASSERT_TRUE(sender->composer());
    // Shows that the composer was really presented in the window and not just created.
    EXPECT_EQ(stage.window->topViewController(), sender->composer().get());
    EXPECT_TRUE(sender->hasModalActivity());
    EXPECT_TRUE(sender->hasBackgroundActivity());
    EXPECT_EQ(sender->composer()->attachmentCount(), 1u) << "a file that is gone is left out";
    EXPECT_NE(sender->composer()->messageSource().find("Report.pdf"), std::string::npos);

    // Holds its own reference, because the wait below still compares this address after the sender
    // may have let go of the composer.
    auto composer = sender->composer();
    composer->cancel();
    EXPECT_FALSE(sender->hasModalActivity());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.window->topViewController() != composer.get(); }, 10));
    // The sender closes itself after its delay.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return sender->isClosed(); }, 10));
}

// A sent message lands in the outbox with every readable file attached
// under its own name and bytes, as munpack (Debian mpack) unpacks it.
TEST_F(SendByEmail, TheOutboxMessageCarriesEveryAttachment)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto parent = std::make_shared<platform::ViewController>();
    stage.push(parent);
    const std::string documents = platform::Container::documentsDirectory();
    // 7 and 256 have no common factor, so i * 7 % 256 runs through all 256 byte values before it
    // repeats: 0, 7, 14 up to 252, then 3. Zero bytes, CR and LF are among them, so treating the
    // attachment as text would change it.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary.push_back(static_cast<char>(i * 7 % 256));
    documents_storage_testing::writeFile(documents + "/Scan 2.jpg", "\xFF\xD8" + binary + "\xFF\xD9");
    // Created again now that the new file is in place, so that the lookup below works on a folder
    // made after it.
    folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    auto items = MPStorageItems { folder->childWithName("Report.pdf"), folder->childWithName("Scan 2.jpg") };
    auto sender = MPSendByEmailViewController::initWithItems(items);
    ASSERT_TRUE(sender);
    sender->setParentController(parent);
    sender->showInView(parent->view());
    ASSERT_TRUE(sender->composer());
    sender->composer()->send();

    const auto outbox = platform::MailComposeViewController::outboxDirectory();
    std::vector<std::filesystem::path> messages;
    // The condition reads the outbox afresh on each try and keeps the result, so once the wait
    // succeeds messages holds the one finished message.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return (messages = outboxMessages()).size() == 1; }, 10));
    const auto unpacked = std::filesystem::path(outbox) / "unpacked";
    std::filesystem::create_directories(unpacked);
    // Needs munpack on the machine; without it the shell returns a nonzero status and the test
    // stops here. The single quotes keep blanks in the paths together.
    ASSERT_EQ(std::system(("munpack -q -C '" + unpacked.string() + "' '" + messages.front().string() + "' >/dev/null 2>&1").c_str()), 0);
    // munpack writes a blank in a file name as "X"; the message keeps it.
    EXPECT_NE(fileContents(messages.front()).find("filename=\"Scan 2.jpg\""), std::string::npos);
    // The first name is the one in the documents directory, the second the one munpack writes. The
    // two files are compared byte for byte.
    for (const auto& [name, unpackedName] : { std::pair { "Report.pdf", "Report.pdf" }, std::pair { "Scan 2.jpg", "ScanX2.jpg" } }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(unpacked / unpackedName));
        EXPECT_EQ(fileContents(unpacked / unpackedName), fileContents(documents + "/" + name));
    }
}

// Attachments are written into the message piece by piece; Python's email
// package (an independent reader) finds every one with its own bytes:
// empty, one byte, exactly one piece of lines, and several megabytes that
// end in a short line. Every line ends in CRLF and none is too long.
TEST_F(SendByEmail, LargeAttachmentsReadBackByteForByte)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto parent = std::make_shared<platform::ViewController>();
    stage.push(parent);
    const std::string documents = platform::Container::documentsDirectory();
    // With base64 lines of 76 characters, one line holds 57 bytes, so 57 * 1024 = 58368 bytes fill
    // exactly 1024 lines. The last size is 6291473 bytes, which is 110376 full lines and 41 bytes
    // over, so its final line is short.
    const struct {
        const char* name;
        std::size_t size;
    } files[] = {
        { "Empty.txt", 0 },
        { "One.bin", 1 },
        { "Piece.bin", 57 * 1024 },
        { "Big scan.jpg", 6 * 1024 * 1024 + 17 },
    };
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(38);
    MPStorageItems items;
    for (const auto& file : files) {
        std::string bytes(file.size, '\0');
        // The conversion to char keeps the low eight bits of each random number.
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        documents_storage_testing::writeFile(documents + "/" + file.name, bytes);
    }
    folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    for (const auto& file : files)
        items.push_back(folder->childWithName(file.name));
    auto sender = MPSendByEmailViewController::initWithItems(items);
    ASSERT_TRUE(sender);
    sender->setParentController(parent);
    sender->showInView(parent->view());
    ASSERT_TRUE(sender->composer());
    EXPECT_EQ(sender->composer()->attachmentCount(), std::size(files));
    sender->composer()->send();

    const auto outbox = std::filesystem::path(platform::MailComposeViewController::outboxDirectory());
    std::vector<std::filesystem::path> messages;
    // The limit is twice that of the smaller message above, since several megabytes have to be
    // encoded and written.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return (messages = outboxMessages()).size() == 1; }, 20));
    const auto unpacked = outbox / "read";
    std::filesystem::create_directories(unpacked);
    const auto script = outbox / "read.py";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it. Splitting at CRLF leaves an empty last piece when the message ends
    // in CRLF, and a CR or LF still inside a piece is a bare one. 998 is the longest line the mail
    // standards allow, not counting CRLF. sys.exit with a text prints it and ends with status 1.
    std::ofstream(script) << "import email, email.policy, os, sys\n"
                             "raw = open(sys.argv[1], 'rb').read()\n"
                             "lines = raw.split(b'\\r\\n')\n"
                             "if lines[-1] != b'' or any(b'\\n' in l or b'\\r' in l or len(l) > 998 for l in lines):\n"
                             "    sys.exit('a line without CRLF or too long')\n"
                             "message = email.message_from_bytes(raw, policy=email.policy.default)\n"
                             "if any(part.defects for part in message.walk()):\n"
                             "    sys.exit('defects: ' + repr([part.defects for part in message.walk()]))\n"
                             "for part in message.iter_attachments():\n"
                             "    open(os.path.join(sys.argv[2], part.get_filename()), 'wb').write(part.get_payload(decode=True))\n";
    // The output is not redirected, so the script's reason for stopping appears in the test's log.
    ASSERT_EQ(std::system(("python3 '" + script.string() + "' '" + messages.front().string() + "' '" + unpacked.string() + "'").c_str()), 0);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(std::filesystem::exists(unpacked / file.name));
        const std::string read = fileContents(unpacked / file.name);
        EXPECT_EQ(read.size(), file.size);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of bytes on a
        // mismatch; the size check above already gives a readable hint.
        EXPECT_TRUE(read == fileContents(documents + "/" + file.name));
    }
    // Nothing but the message is left in the outbox (no half-written file).
    std::size_t entries = 0;
    // Counts just the names that begin with a dot, since the test itself has added the script and
    // the "read" directory next to the message.
    for (const auto& entry : std::filesystem::directory_iterator(outbox))
        entries += entry.path().filename().string()[0] == '.' ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

// A file taken away between the composer and Send fails the send (the
// message would lack it) and leaves no message behind.
TEST_F(SendByEmail, AnAttachmentGoneBeforeSendFailsTheSend)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto parent = std::make_shared<platform::ViewController>();
    stage.push(parent);
    auto sender = MPSendByEmailViewController::initWithItems({ folder->childWithName("Report.pdf"), folder->childWithName("Photo.jpg") });
    ASSERT_TRUE(sender);
    sender->setParentController(parent);
    sender->showInView(parent->view());
    ASSERT_TRUE(sender->composer());
    // Both files still exist at this point, so both count as attached. The removal comes after
    // this, which sets the case apart from a file that was gone before the composer opened.
    EXPECT_EQ(sender->composer()->attachmentCount(), 2u);
    std::filesystem::remove(platform::Container::documentsDirectory() + "/Photo.jpg");
    sender->composer()->send();
    // The cast gives null while the composer or the parent is on top, so the wait ends when an
    // alert takes that place.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return dynamic_cast<platform::AlertController*>(stage.window->topViewController()) != nullptr;
    }, 10));
    EXPECT_EQ(dynamic_cast<platform::AlertController*>(stage.window->topViewController())->title(), localized("cCannotSendEmail"));
    const std::string outbox = platform::MailComposeViewController::outboxDirectory();
    // A missing outbox is as good as an empty one. Where it exists it must hold nothing at all,
    // which covers partly written files as well as messages.
    if (std::filesystem::exists(outbox))
        EXPECT_TRUE(std::filesystem::is_empty(outbox));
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
    // Reports the failure straight to the sender, without pressing Send, so the outcome does not
    // depend on the files or the outbox. No error object comes with it, and the alert must still
    // have its text.
    sender->didFinish(*composer, platform::MailComposeResult::Failed, std::nullopt);
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return dynamic_cast<platform::AlertController*>(stage.window->topViewController()) != nullptr;
    }, 10));
    auto* alert = dynamic_cast<platform::AlertController*>(stage.window->topViewController());
    EXPECT_EQ(alert->title(), localized("cCannotSendEmail"));
    EXPECT_EQ(alert->message(), localized("cCheckYourNetworkAndEmail_Message"));
}

// The upload panel, as a subclass sees it, shown over the application's window.
class TestUpload final : public MPUploadViewController {
public:
    explicit TestUpload(MPStorageItems items) : MPUploadViewController(std::move(items)) { }
};

// Acts as the application's delegate and names the stage's window as the application's window
// while a panel is shown.
class WindowOwner final : public platform::ApplicationDelegate, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::View> mainWindow;
    std::shared_ptr<platform::View> window() const override { return mainWindow; }
};

// Extends the list's fixture with a phone stage, an application delegate that knows the stage's
// window, and a panel for Report.pdf that is created but not shown. Tests that need it on screen
// call show().
class UploadPanel : public SharingList {
protected:
    // The base class goes first because the panel needs its folder. The local owner hides the
    // fixture's member of that name, which is the owner of a sharing list.
    void SetUp() override
    {
        SharingList::SetUp();
        auto owner = std::make_shared<WindowOwner>();
        owner->mainWindow = stage.window;
        platform::Application::sharedApplication()->setDelegate(owner);
        panel = std::make_shared<TestUpload>(MPStorageItems { folder->childWithName("Report.pdf") });
    }
    // The application object is shared and outlives the test. DismissalTiming sends it to the
    // background and can stop there on a failed ASSERT, so it is brought back to the active state
    // here in any case.
    void TearDown() override
    {
        auto application = platform::Application::sharedApplication();
        application->enterForeground();
        application->becomeActive();
        application->setDelegate(nullptr);
        SharingList::TearDown();
    }
    // Ends with a layout pass so that frames read right afterwards are up to date.
    void show()
    {
        panel->showInView(stage.window);
        panel->showUploadProgress();
        panel->setCanCancel(true);
        stage.window->layoutIfNeeded();
    }

    // Declared before the panel, so it is constructed before SetUp uses its window and destroyed
    // after the panel.
    NavigationStage stage { UserInterfaceIdiom::Phone };
    std::shared_ptr<TestUpload> panel;
};

TEST_F(UploadPanel, PanelGeometry)
{
    const auto view = panel->view();
    EXPECT_EQ(view->frame(), (platform::Rect { 0, 0, 320, 100 }));
    // The button sits 9 points above the bottom edge: its top is at 100 - 9 - 47 = 44, and it is
    // 280 wide with 20 points free on either side.
    EXPECT_EQ(panel->cancelButton()->frame(), (platform::Rect { 20, 100 - 9 - 47, 320 - 40, 47 }));
    EXPECT_EQ(panel->cancelButton()->titleForState(platform::ControlStateNormal), localized("cCancel"));
    // The text starts after the spinner, 5 points on.
    const auto spinner = panel->activityView()->frame();
    EXPECT_DOUBLE_EQ(spinner.minX(), 23);
    // The label is measured from 25, while the spinner's frame begins at 23, so the two frames are
    // 7 points apart. On the right the label ends at 295.
    EXPECT_DOUBLE_EQ(panel->statusLabel()->frame().minX(), 25 + spinner.width() + 5);
    EXPECT_DOUBLE_EQ(panel->statusLabel()->frame().maxX(), 320 - 25);
}

TEST_F(UploadPanel, DismissalTiming)
{
    struct Case {
        const char* name;
        bool delayed;
        bool inBackground;
    };
    // The three cases differ in when the wait begins: no wait, a wait from the request, and a wait
    // that begins when the application is back in front.
    for (const Case& c : { Case { "at once", false, false }, Case { "delayed", true, false }, Case { "asked in the background", true, true } }) {
        SCOPED_TRACE(c.name);
        // Each case needs a new panel, since the one before it has been closed.
        panel = std::make_shared<TestUpload>(MPStorageItems { folder->childWithName("Report.pdf") });
        show();
        ASSERT_TRUE(panel->toolbarViewController());
        EXPECT_TRUE(panel->hasBackgroundActivity());
        EXPECT_TRUE(panel->canCancel());
        auto application = platform::Application::sharedApplication();
        if (c.inBackground) {
            application->resignActive();
            application->enterBackground();
        }
        int completions = 0;
        // Taken before the request, so the time measured later cannot come out shorter than the
        // panel's own wait.
        const auto asked = std::chrono::steady_clock::now();
        panel->dismissDelayed(c.delayed, [&] { ++completions; });
        // The activity ends with the request itself in all three cases, even where the panel stays
        // visible for a while.
        EXPECT_FALSE(panel->hasBackgroundActivity());
        if (!c.delayed) {
            EXPECT_TRUE(panel->isClosed());
            EXPECT_EQ(completions, 1) << "the panel slides away at once";
            continue;
        }
        EXPECT_FALSE(panel->isClosed());
        auto from = asked;
        if (c.inBackground) {
            // Nothing happens until the application is back.
            EXPECT_TRUE(panel->shouldDismiss());
            EXPECT_TRUE(panel->canCancel());
            // The condition never holds, so this simply lets the run loop work for the whole time
            // and gives a wrong early close the chance to show.
            platform::testing::spinUntil([] { return false; }, 0.1);
            EXPECT_FALSE(panel->isClosed());
            application->enterForeground();
            application->becomeActive();
            // The clock starts again before the panel is told of the return, so time spent in the
            // background does not count towards the delay.
            from = std::chrono::steady_clock::now();
            panel->backgroundTaskWillEnterForeground();
            EXPECT_FALSE(panel->shouldDismiss());
        }
        EXPECT_FALSE(panel->canCancel()) << "no usable Cancel while it waits";
        ASSERT_TRUE(platform::testing::spinUntil([&] { return completions > 0; }, 20));
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - from;
        // Checks just the lower bound, with a small allowance for timer precision; a busy machine
        // may well take longer.
        EXPECT_GE(waited.count(), MPUploadViewController::kDismissDelay - 0.01);
        EXPECT_TRUE(panel->isClosed());
        // Runs the loop a little further, so that a second call of the completion would be counted
        // below.
        platform::testing::spinUntil([] { return false; }, 0.1);
        EXPECT_EQ(completions, 1) << "once, after the slide";
        EXPECT_FALSE(panel->toolbarViewController());
    }
}

TEST_F(UploadPanel, CancelTellsTheDelegateAndClosesAtOnce)
{
    struct Delegate : MPUploadViewControllerDelegate {
        void uploadViewControllerDidCancel(MPUploadViewController&) override { ++cancels; }
        int cancels = 0;
    };
    auto delegate = std::make_shared<Delegate>();
    panel->setDelegate(delegate);
    show();
    EXPECT_TRUE(stage.tap(*panel->cancelButton()));
    EXPECT_EQ(delegate->cancels, 1);
    // The run loop is not run between the tap and this check, so the panel must close within the
    // tap itself.
    EXPECT_TRUE(panel->isClosed());
}

TEST_F(UploadPanel, AStatusTextOfThreeLinesGrowsTheBarOnlyWhileShown)
{
    const std::string threeLines = "Uploading the first document\nand the second\nand the third";
    panel->setStatusMessage(threeLines);
    EXPECT_EQ(panel->statusMessage(), threeLines);
    // The text is stored, but the label keeps its height of 22 until the panel is shown.
    EXPECT_DOUBLE_EQ(panel->statusLabel()->frame().height(), 22) << "not shown yet: only the text";

    show();
    // The starting point for the sum below, which takes the label to be 22 high at this moment.
    const double bar = panel->toolbarViewController()->toolBarHeight();
    // One line is set first to measure its real height, which depends on the font and need not be
    // 22.
    panel->setStatusMessage("One line");
    const double oneLine = panel->statusLabel()->frame().height();
    panel->setStatusMessage(threeLines);
    const double grown = panel->statusLabel()->frame().height();
    // A factor below 3 leaves room for three lines being a little less than three times as high as
    // one.
    EXPECT_GT(grown, 2.5 * oneLine);
    // The one-line height cancels out, leaving bar + grown - 22. For example, with 20 for one line
    // and 60 for three, the bar must grow by -2 + 40 = 38.
    EXPECT_NEAR(panel->toolbarViewController()->toolBarHeight(), bar + (oneLine - 22) + (grown - oneLine), 0.01)
        << "the bar grows by what the label grew";
    // The spinner stays centred on the text.
    const auto spinner = panel->activityView()->frame();
    const auto label = panel->statusLabel()->frame();
    EXPECT_NEAR(spinner.midY(), label.midY(), 0.5);
}

// Reference pictures: the sharing list of a photo and the upload panel
// over the window, on the phone and the tablet.
TEST_F(SharingList, ReferencePictures)
{
    registerStorage("test.drive", std::make_shared<SharingTestStorage>("Drive", 1));
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        const std::string name = idiom == UserInterfaceIdiom::Pad ? "pad" : "phone";
        {
            // The inner block ends this stage before the next one is made, so the two pictures do
            // not share a window.
            NavigationStage stage(idiom);
            auto list = listFor("Photo.jpg", { 1, 5, 4, 7 });
            stage.push(list);
            auto image = platform::snapshotView(*stage.window, 1);
            ASSERT_TRUE(image.ok());
            platform::testing::expectMatchesReference(*image.value(), "sharing-list-" + name + ".png");
        }
        NavigationStage stage(idiom);
        stage.push(std::make_shared<platform::ViewController>());
        auto owner = std::make_shared<WindowOwner>();
        owner->mainWindow = stage.window;
        platform::Application::sharedApplication()->setDelegate(owner);
        auto panel = std::make_shared<TestUpload>(MPStorageItems { folder->childWithName("Report.pdf") });
        panel->showInView(stage.window);
        panel->showUploadProgress();
        panel->setCanCancel(true);
        panel->setStatusMessage("Report.pdf");
        // The panel slides in, so a picture taken before the animation ends would depend on
        // timing.
        ASSERT_TRUE(platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5));
        stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), "upload-panel-" + name + ".png");
        // Closes without the delay, so that no panel is left waiting when the stage goes away at
        // the end of this pass.
        panel->dismissDelayed(false, {});
        // Has to be done here, because this fixture's TearDown, unlike that of UploadPanel, does
        // not reset the delegate.
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }
}

} // namespace sharing_list_test
