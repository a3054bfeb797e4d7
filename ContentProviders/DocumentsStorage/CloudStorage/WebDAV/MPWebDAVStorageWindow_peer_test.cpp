// A WebDAV account end to end in the window, at phone and tablet size,
// against Apache's mod_dav on loopback with HTTP Basic: the files screen's
// add-account row, the picker's "Other" entry, the form typed in and Done
// (with a reference picture of the form logging in), the account's row,
// the server's folder listed, pulled to refresh (a file added on the
// server appears) and searched by name (no request), and a PDF opened; a saved document uploaded;
// the settings' accounts list showing the account; a restart that finds it
// linked again from the keychain; its deletion. Also a wrong password (no
// account is made).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountDeletionTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/CloudWindowTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTaskController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStoragesTableViewSection.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPFavouriteAccountsViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPUploadToCloudStorageViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorage.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSharingTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "platform/ui/Renderer.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/Keychain.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "tests/support/ApacheDAVServer.h"
#include "ui/MPDefaultStyleTableViewCell.h"

namespace webdav_window_test {

using platform::IndexPath;
using platform::localized;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;

// The long test runs its whole scenario once for each of these; the wrong-password test uses the
// phone only.
constexpr UserInterfaceIdiom kIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };
// The limit given to every wait below. It only has to be generous, since the waits are for a real
// server and not for a fixed time.
constexpr double kDeadline = 60;

using cloud_window_testing::Stage;
using cloud_window_testing::idiomName;

// Replaces a file that is already there. Binary mode keeps the bytes of the PDFs as they were
// made.
void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

// The registry, the credential storage, the user defaults and the task manager are shared by the
// whole process, so SetUp and TearDown have to put them back. The tests also call the two by hand
// between rounds, so both must bear being repeated; the container is a member and stays the same
// across those rounds.
class WebDAVWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        // The keychain is a file in the test's container. The credential storage gets only a raw
        // pointer to it, so m_keychain must stay alive until TearDown has set that pointer to
        // null. In a repeated SetUp this assignment destroys the keychain of the round before.
        m_keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        MPWebDAVCredentialStorage::setKeychainForTesting(m_keychain.get());
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        MPWebDAVStorage::resetForTesting();
    }
    void TearDown() override
    {
        // The entries are unregistered first, then the storage's and the credentials' shared state
        // is reset, and only then is the keychain taken away. The keychain object itself lives on
        // until the next SetUp or the end of the fixture.
        forgetRegistry();
        MPWebDAVStorage::resetForTesting();
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        MPWebDAVCredentialStorage::setKeychainForTesting(nullptr);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    // Unregisters the entries whose identifier begins with the WebDAV class identifier, such as
    // "KELWebdavCloudStorage_0" and "KELWebdavCloudStorage_1", and leaves other providers alone.
    static void forgetRegistry()
    {
        // The identifiers are gathered before any is unregistered, so that the registry does not
        // change while it is being walked.
        std::vector<std::string> ours;
        for (const auto& [identifier, providerClass] : MPAccountProvidersRegistry::registeredAccountProvidersClasses())
            if (identifier.starts_with(MPWebDAVStorage::kClassIdentifier))
                ours.push_back(identifier);
        for (const auto& identifier : ours)
            MPAccountProvidersRegistry::unregisterAccountIdentifier(identifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
    }
    // A new launch: the stores are read again from the container.
    static void restart()
    {
        // Unlike TearDown, this leaves the keychain in place, so an account that comes back must
        // have been saved. Registering comes last because it has to find the shared state already
        // reset.
        forgetRegistry();
        MPWebDAVStorage::resetForTesting();
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        MPWebDAVStorage::registerAtStartup();
    }
    // Gives null when Apache cannot be started, and the tests then skip themselves. The user must
    // stay "ann", since fillForm types that name.
    static std::unique_ptr<testsupport::ApacheDAVServer> startApache(testsupport::ApacheDAVOptions::Authentication authentication)
    {
        testsupport::ApacheDAVOptions options;
        options.authentication = authentication;
        options.user = "ann";
        options.password = "s3cret";
        // The folder is filled before the server starts, so the first listing already has its two
        // entries, report.pdf and Docs.
        auto apache = std::make_unique<testsupport::ApacheDAVServer>(options);
        platform::testing::PDFTestPage page;
        // Something drawn on the page, so that the picture of the opened document is not just a
        // blank sheet.
        page.rects.push_back({ 100, 100, 200, 300, 0.2, 0.4, 0.8 });
        writeFile(apache->documents() + "/report.pdf", platform::testing::pdfTestFileContents({ page }));
        // A fixed date, so the listing's pictures stay the same: 2026-12-15 10:00:00 UTC.
        const struct timespec times[2] = { { 1797328800, 0 }, { 1797328800, 0 } };
        (void)::utimensat(AT_FDCWD, (apache->documents() + "/report.pdf").c_str(), times, 0);
        (void)platform::FileManager::createDirectory(apache->documents() + "/Docs", true);
        if (!apache->start())
            return nullptr;
        return apache;
    }
    // The storage's configured accounts in the registry.
    static std::vector<std::shared_ptr<MPWebDAVStorage>> accounts()
    {
        std::vector<std::shared_ptr<MPWebDAVStorage>> found;
        // The registry also holds the entry that waits for another server to be added; it is not
        // configured and is left out here.
        for (const auto& provider : MPAccountProvidersRegistry::registeredAccountProviders())
            if (auto storage = std::dynamic_pointer_cast<MPWebDAVStorage>(provider); storage && storage->isConfigured())
                found.push_back(storage);
        return found;
    }
    // The form on screen, once the picker's entry was tapped.
    static std::shared_ptr<MPWebDAVStorageConfigurationController> shownForm(const std::shared_ptr<MPWebDAVStorage>& entry)
    {
        // Null for a missing entry as well as for one without a form, so a caller needs a single
        // assertion.
        return entry && entry->hasConfigurationController() ? entry->configurationController() : nullptr;
    }
    static void fillForm(Stage& stage, MPWebDAVStorageConfigurationController& form, const std::string& name, const std::string& password,
        const std::string& address)
    {
        // Return moves on to the next field, so the order of typing is the order of the form:
        // name, user, password, address. There is no Return after the address; the tests tap Done
        // themselves.
        form.activateFirstResponder();
        stage.window->typeText(name);
        stage.window->pressReturn();
        stage.window->typeText("ann");
        stage.window->pressReturn();
        stage.window->typeText(password);
        stage.window->pressReturn();
        stage.window->typeText(address);
    }
    // A view that is missing counts as a failed tap, so the caller's assertion reports it.
    static bool tapView(Stage& stage, const std::shared_ptr<platform::View>& view) { return view && stage.tap(*view); }
    // The folder's PROPFINDs of depth 1 answered with a listing (207) in
    // the server's access log; each is preceded by the login challenge.
    static std::size_t folderListings(const testsupport::ApacheDAVServer& apache)
    {
        // Asking for status 207 keeps the challenged attempts out, so one refresh adds exactly one
        // here, however many lines it adds to the log.
        std::size_t count = 0;
        for (const auto& line : apache.accessLog())
            if (line.method == "PROPFIND" && line.path == "/" && line.depth == "1" && line.status == 207)
                ++count;
        return count;
    }
    static std::vector<std::string> sortedNames(const MPStorageItems& items)
    {
        std::vector<std::string> names;
        for (const auto& item : items)
            names.push_back(item->name());
        // Sorted, so that the comparisons do not depend on the order in which the server or the
        // list gives the items.
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool tapRow(Stage& stage, platform::TableView& table, int row, int section = 0)
    {
        // A row that has no cell gives false, which the caller's assertion reports.
        auto cell = table.cellForRow(IndexPath::forRow(row, section));
        return cell && stage.tap(*cell);
    }

    // The sharing list's side of the sharing task: it offers uploads and
    // keeps the storage of the row chosen.
    struct Sharer : IMPSharingTableViewControllerDataSource, IMPSharingTableViewControllerDelegate {
        std::vector<unsigned> supportedTasks() override { return { kMPSharingTaskUploadToCloudStorage }; }
        void sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController&, unsigned task,
            const std::optional<MPSharingAdditionalInfo>& info) override
        {
            // Any other task is ignored, so `chosen` stays empty until an upload row has been
            // tapped.
            if (task == kMPSharingTaskUploadToCloudStorage)
                chosen = info;
        }
        std::optional<MPSharingAdditionalInfo> chosen;
    };

    // Declared before the keychain so that it is destroyed after it: the keychain's file keeps its
    // folder for as long as the keychain exists.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
};

// One continuous scenario in which every step needs the state left by the one before: the picker's
// entry becomes the account, its list supplies the PDF, the same object takes the upload, and what
// was saved has to survive the restart and then the deletion. Steps cannot be moved or left out on
// their own.
TEST_F(WebDAVWindow, AnAccountIsAddedBrowsedUploadedToListedKeptAndDeleted)
{
    for (auto idiom : kIdioms) {
        SCOPED_TRACE(idiomName(idiom));
        // Each round has its own server, so the files added and uploaded in the phone's round are
        // not in the tablet's listings.
        auto apache = startApache(testsupport::ApacheDAVOptions::Authentication::Basic);
        if (!apache)
            GTEST_SKIP() << "no Apache here";
        const std::string address = apache->url("/");
        // Registers the entry that the picker will offer, so it comes before the screens are
        // built.
        MPWebDAVStorage::registerAtStartup();
        std::vector<std::string> events;
        platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
        // The sink keeps a reference to `events`, which lives only for this round, so it is
        // replaced further down before the round ends. An event without an action is written with
        // "-".
        MPDocumentsStorageAnalytics::setScreensSink({ [&events](const std::string& category, const std::optional<std::string>& action) {
                                                         events.push_back(category + "/" + action.value_or("-"));
                                                     },
            {} });

        // Documents: the cloud section's add-account row opens the picker,
        // whose one entry is the WebDAV server's "Other". The tablet's files
        // screen is the sources list of the split screen.
        cloud_window_testing::FilesScreen filesScreen(idiom);
        // The screen has to be in the stage's window before shown() is called.
        Stage stage(idiom, filesScreen.root);
        filesScreen.shown();
        auto files = filesScreen.files;
        // Null on the phone. The later steps use it to tell the two layouts apart.
        auto split = filesScreen.split;
        ASSERT_TRUE(files->view()->window());
        auto* filesNavigation = files->navigationController();
        ASSERT_TRUE(filesNavigation);
        // Asks again at each call, because the top controller changes as screens come and go.
        const auto top = [&] { return filesNavigation->topViewController(); };
        auto cloud = std::dynamic_pointer_cast<MPCloudStoragesTableViewSection>(files->sections().at(2));
        ASSERT_TRUE(cloud);
        // Without an account, the cloud section has only the row that adds one.
        ASSERT_EQ(files->tableView()->numberOfRowsInSection(2), 1);
        ASSERT_TRUE(tapRow(stage, *files->tableView(), 0, 2));
        auto picker = std::dynamic_pointer_cast<MPAccountProviderPickerViewController>(filesNavigation->viewControllers().back());
        ASSERT_TRUE(picker);
        ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), 1);
        auto other = picker->tableView()->cellForRow(IndexPath::forRow(0, 0));
        EXPECT_EQ(other->textLabel().text(), localized("cOther"));
        // This object is followed through the rest of the round: once configured it is the account
        // itself and keeps its identifier, "KELWebdavCloudStorage_0".
        auto entry = std::dynamic_pointer_cast<MPWebDAVStorage>(picker->configurableAccountProvidersOfType(MPAccountProvider::kProviderTypeDownload).at(0));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->registryIdentifier(), "KELWebdavCloudStorage_0");

        // The form: typed in, Done; the footer while the server answers.
        ASSERT_TRUE(tapRow(stage, *picker->tableView(), 0));
        auto form = shownForm(entry);
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->view()->window()) << "the form is on screen";
        fillForm(stage, *form, "Home files", "s3cret", address);
        ASSERT_TRUE(form->logInButton()->isEnabled());
        ASSERT_TRUE(tapView(stage, form->logInButton()->customView()));
        // Checked before the first wait, while the log-in is still under way; after it the form is
        // gone.
        EXPECT_EQ(form->tableView()->tableFooterView(), form->activityProgressView());
        // Pictures are compared only when the stage can make one. The other checks do not depend
        // on them.
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "webdav-window-logging-in-" + idiomName(idiom) + ".png");
        // Being configured is not enough: the configuration must also have ended before the form
        // can be expected to be gone.
        ASSERT_TRUE(spinUntil([&] { return entry->isConfigured() && !entry->configurationStarted(); }, kDeadline));
        stage.settle();
        EXPECT_FALSE(form->view()->window()) << "the form went";
        EXPECT_EQ(entry->providerName(), "Home files");
        EXPECT_EQ(entry->storageURL()->absoluteString(), apache->url("/"));
        EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), 1u);
        // Turning the entry into an account uses it up, so a new one with the next number has to
        // be registered, or no second server could be added.
        const auto identifiers = MPAccountProvidersRegistry::registeredAccountProvidersClasses();
        EXPECT_TRUE(identifiers.count("KELWebdavCloudStorage_1")) << "the next entry for another server";
        EXPECT_EQ(top(), files.get()) << "back on the files screen";

        // The account's row; its folder listed from the server.
        ASSERT_EQ(files->tableView()->numberOfRowsInSection(2), 2);
        // The account has taken row 0, where the row for adding one was before.
        ASSERT_TRUE(tapRow(stage, *files->tableView(), 0, 2));
        auto browser = dynamic_cast<MPCloudDocumentsStorageController*>(top());
        ASSERT_TRUE(browser);
        auto list = std::dynamic_pointer_cast<MPCloudDocumentTableViewController>(browser->contentController());
        ASSERT_TRUE(list);
        // The listing arrives from the server after the screen is shown, so the rows have to be
        // waited for.
        ASSERT_TRUE(spinUntil([&] { return list->items().size() == 2; }, kDeadline));
        stage.settle();
        // Finds a row by name, so the test does not rely on the list's order. It gives -1 when
        // there is none, which has to be ruled out before the value is used as an index.
        const auto rowNamed = [&](const std::string& name) {
            for (std::size_t i = 0; i < list->items().size(); ++i)
                if (list->items()[i]->name() == name)
                    return static_cast<int>(i);
            return -1;
        };
        EXPECT_EQ(sortedNames(list->items()), (std::vector<std::string> { "Docs", "report.pdf" }));
        int reportRow = rowNamed("report.pdf");
        ASSERT_GE(reportRow, 0);
        // A file not fetched yet shows no progress bar: cloud items report none.
        auto reportCell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(
            list->tableView()->cellForRow(IndexPath::forRow(reportRow, 0)));
        ASSERT_TRUE(reportCell);
        EXPECT_FALSE(reportCell->progressView()) << "no download progress for a file that was never fetched";
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "webdav-window-folder-" + idiomName(idiom) + ".png");

        // Pull to refresh: a file put in the server's folder behind the
        // list's back shows up once the list is pulled down and let go,
        // after a new listing of the folder.
        writeFile(apache->documents() + "/minutes.txt", "minutes\n");
        // The same fixed date as report.pdf, so a picture that shows this file does not change
        // from run to run.
        const struct timespec minutesTimes[2] = { { 1797328800, 0 }, { 1797328800, 0 } };
        (void)::utimensat(AT_FDCWD, (apache->documents() + "/minutes.txt").c_str(), minutesTimes, 0);
        // Taken before the pull, as the count to compare with afterwards. Opening the folder has
        // already made at least one listing.
        const std::size_t listings = folderListings(*apache);
        ASSERT_GE(listings, 1u);
        ASSERT_TRUE(list->pullToRefreshFunctionalityEnabled());
        auto table = list->tableView();
        // Pulled 10 beyond the height of the header, so that letting go sets off the refresh.
        ASSERT_TRUE(stage.pullDown(*table, list->pullHeaderView()->frame().size.height + 10)) << "the list follows the finger";
        // Waits for the loading to end as well as for the third item, since the next steps need a
        // list at rest.
        ASSERT_TRUE(spinUntil([&] { return list->items().size() == 3 && !list->isLoading(); }, kDeadline));
        stage.settle();
        EXPECT_EQ(sortedNames(list->items()), (std::vector<std::string> { "Docs", "minutes.txt", "report.pdf" }));
        EXPECT_EQ(table->numberOfRowsInSection(0), 3);
        EXPECT_EQ(folderListings(*apache), listings + 1) << "one more listing of the folder";

        // Search: the search bar pulled into view and tapped, a part of a
        // name typed in another case; only the matching file is shown, and
        // the server is not asked.
        const std::size_t requests = apache->accessLog().size();
        ASSERT_TRUE(list->searchFunctionalityEnabled());
        auto bar = list->searchBar();
        // This pull is only meant to uncover the search bar. A refresh here would add requests to
        // the log and break the count taken just before.
        ASSERT_TRUE(stage.pullDown(*table, bar->frame().size.height + 4)) << "the search bar pulled into view";
        ASSERT_TRUE(stage.tap(*bar->searchTextField())) << "the search bar on screen";
        stage.window->typeText("REP");
        auto display = list->searchController();
        // The search does not have to be finished when the typing returns, so both the found
        // documents and the rows of the results table are waited for.
        ASSERT_TRUE(spinUntil([&] { return list->searchedDocuments() && display->tableView()->numberOfRowsInSection(0) == 1; }, kDeadline));
        stage.settle();
        // "REP" is in "report.pdf" when case is ignored, and in neither "Docs" nor "minutes.txt".
        EXPECT_EQ(sortedNames(*list->searchedDocuments()), (std::vector<std::string> { "report.pdf" }));
        EXPECT_EQ(display->contentView(), display->tableView()) << "the results are shown";
        EXPECT_TRUE(display->tableView()->window()) << "the results are on screen";
        EXPECT_EQ(apache->accessLog().size(), requests) << "a search is not a request";
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "webdav-window-search-" + idiomName(idiom) + ".png");
        // Cancelled: the whole list again.
        ASSERT_TRUE(stage.tap(*bar->cancelButton()));
        // No found documents at all, which is different from a search that found none: the list is
        // back to showing its own items.
        EXPECT_FALSE(list->searchedDocuments());
        EXPECT_FALSE(display->tableView()->window()) << "the results are gone";
        EXPECT_EQ(table->numberOfRowsInSection(0), 3);
        EXPECT_EQ(apache->accessLog().size(), requests);
        // Looked up again, because the refresh added minutes.txt and the row found earlier may
        // have moved.
        reportRow = rowNamed("report.pdf");
        ASSERT_GE(reportRow, 0);
        // The PDF: downloaded and handed to the document browser.
        ASSERT_TRUE(tapRow(stage, *list->tableView(), reportRow));
        auto report = std::dynamic_pointer_cast<MPCloudStorageFile>(list->items()[static_cast<std::size_t>(reportRow)]);
        // The download and the browser are waited for one after the other: the file has its local
        // path first, and the browser that shows it may come later.
        ASSERT_TRUE(spinUntil([&] { return report->downloadedFilePath().has_value(); }, kDeadline));
        // The phone's task shows it over the list, the tablet's split screen
        // on its right.
        auto task = cloud->taskControllerForCloudStorage(entry);
        ASSERT_TRUE(task);
        // Asked again on every turn of the wait, since the browser does not exist until the
        // document is shown.
        const auto shown = [&] { return split ? split->browserController() : task->browserController(); };
        ASSERT_TRUE(spinUntil([&] { return shown() != nullptr; }, kDeadline));
        EXPECT_EQ(shown()->documentItem(), report);
        stage.settle();
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "webdav-window-document-" + idiomName(idiom) + ".png");
        auto copied = platform::FileManager::contentsOfFile(*report->downloadedFilePath());
        ASSERT_TRUE(copied.ok());
        // The first eight bytes show that the copy is the PDF itself and not, say, an error page
        // saved under its name.
        EXPECT_EQ(std::string(copied.value().begin(), copied.value().begin() + 8), "%PDF-1.4");
        // Drops the task that shows the document before the sharing list is pushed.
        cloud->removeTaskControllers();

        // A saved document shared to the account: the sharing list offers
        // it by name; the row chosen, the upload screen, then the file on
        // the server.
        const std::string documents = platform::Container::documentsDirectory();
        writeFile(documents + "/notes.pdf", platform::testing::pdfTestFileContents({ platform::testing::PDFTestPage {} }));
        auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        // The document is taken from a local folder made over the container's documents directory,
        // so it is a stored document like those of the app and not a cloud item.
        const MPStorageItems shared { local->childWithName("notes.pdf") };
        auto sharer = std::make_shared<Sharer>();
        auto sharing = std::make_shared<MPSharingTableViewController>(shared);
        // The sharer plays both parts: it says that uploads are offered, and it records the row
        // that is tapped.
        sharing->setDataSource(sharer);
        sharing->setDelegate(sharer);
        filesNavigation->pushViewController(sharing, false);
        stage.settle();
        // The account by its name, and the entry for another server.
        std::vector<std::string> offered;
        for (const auto& cell : sharing->sharingCells())
            offered.push_back(cell.title);
        ASSERT_EQ(offered, (std::vector<std::string> { "Home files", localized("cOther") }));
        ASSERT_TRUE(tapRow(stage, *sharing->tableView(), 0));
        // The row must lead to the very object that was configured above, not to the entry for
        // another server.
        ASSERT_TRUE(sharer->chosen && sharer->chosen->cloudStorage == entry);
        // What the sharing task does with the row: the storage uploads.
        auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
        issuer->root = stage.navigation;
        // The sharer only records the choice, so the test starts the upload itself.
        entry->uploadDocumentItems(shared, issuer);
        auto uploadScreen = entry->uploadToCloudStorageViewController();
        ASSERT_TRUE(uploadScreen);
        // The file can be on the server before the app has dealt with the answer, so the message
        // is waited for separately.
        ASSERT_TRUE(spinUntil([&] { return platform::FileManager::fileExists(apache->documents() + "/notes.pdf"); }, kDeadline));
        // Built from the localized format with the account's name, so the check holds in any
        // language the test runs in.
        const std::string completed = NSString_MPExtension::stringWithPositionalArguments(localized("cUploadTo%@Completed_Message"), { "Home files" });
        ASSERT_TRUE(spinUntil([&] { return entry->uploadStatusMessage() == completed; }, kDeadline));
        EXPECT_FALSE(entry->alertController()) << "no failure";
        // Only the split screen's layout is expected to show it.
        if (split)
            EXPECT_TRUE(uploadScreen->shownCheckMark()) << "the tablet's check mark";
        stage.settle();

        // The sink is taken away before `events` goes out of scope, so the later restart and
        // deletion are not recorded.
        MPDocumentsStorageAnalytics::setScreensSink({});
        // One event each for the account made, the PDF opened and the document uploaded, in that
        // order. The refresh and the search must not have added any.
        EXPECT_EQ(events, (std::vector<std::string> { "Success create account/WebDAV", "Download document from/WebDAV", "Perform drop document to/WebDAV" }));

        // A restart: the account is there again, linked from the keychain.
        restart();
        // Looked up in the registry again, because the restart unregistered `entry`, which this
        // test still holds.
        auto again = accounts();
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0]->providerName(), "Home files");
        // The number is kept over the restart, and the free entry is again the one after it.
        EXPECT_EQ(again[0]->registryIdentifier(), "KELWebdavCloudStorage_0");
        EXPECT_EQ(again[0]->account()->accountIdentifier(), "ann");
        EXPECT_TRUE(MPAccountProvidersRegistry::registeredAccountProvidersClasses().count("KELWebdavCloudStorage_1"));

        // Settings, Accounts: the account's row, deleted through edit mode.
        auto accountsList = cloud_storage_testing::showAccountsList(stage, *filesNavigation);
        ASSERT_TRUE(accountsList) << "an account: the list";
        auto accountsTable = accountsList->tableView();
        // One row only: the entry waiting for another server is not an account and must not be
        // listed.
        ASSERT_EQ(accountsTable->numberOfRowsInSection(0), 1);
        auto row = std::dynamic_pointer_cast<MPDefaultStyleTableViewCell>(accountsTable->cellForRow(IndexPath::forRow(0, 0)));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title(), "Home files");
        // The second line is the user name, which tells apart accounts that have the same title.
        EXPECT_EQ(row->details(), "ann");
        if (auto image = stage.picture())
            platform::testing::expectMatchesReference(*image, "webdav-window-accounts-" + idiomName(idiom) + ".png");
        // A failed assertion inside the helper ends only the helper. This wrapper ends the test as
        // well, so the checks below do not run on an account that was not deleted.
        ASSERT_NO_FATAL_FAILURE(cloud_storage_testing::deleteAccountInSettings(stage, *accountsList, 0));
        // Gone from the registry, the saved list and the credential storage.
        EXPECT_TRUE(accounts().empty());
        // The saved list and the credentials are checked as well as the registry, because what
        // stays behind in them would outlive the running app.
        EXPECT_TRUE(MPWebDAVStorage::favouriteCloudStorages().empty());
        EXPECT_TRUE(MPWebDAVCredentialStorage::sharedCredentialStorage().credentialsByHostURL().empty());
        // The first checks could pass on memory alone; a second restart shows that the deletion
        // was saved too.
        restart();
        EXPECT_TRUE(accounts().empty()) << "still gone after a restart";
        // Gives the next round a clean registry and credential storage. SetUp has to follow,
        // because the test framework calls TearDown once more after the test body.
        TearDown();
        SetUp();
    }
}

// The server refuses the log-in, so no account may be made, and the user must be told and left
// with a form that can be used again.
TEST_F(WebDAVWindow, AWrongPasswordMakesNoAccount)
{
    // `message` is the key of a localized text; an empty one would mean that no alert is expected.
    struct Case {
        const char* what;
        testsupport::ApacheDAVOptions::Authentication authentication;
        std::string password;
        std::optional<std::string> message; // of the alert
    };
    const Case cases[] = {
        { "wrong password", testsupport::ApacheDAVOptions::Authentication::Basic, "wrong", "cTheUserNameOrPasswordYou_Message" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto apache = startApache(c.authentication);
        if (!apache)
            GTEST_SKIP() << "no Apache here";
        MPWebDAVStorage::registerAtStartup();
        // The picker is the stage's own root here, since this test needs neither the files screen
        // nor an account's row.
        auto picker = std::make_shared<MPAccountProviderPickerViewController>(MPAccountProvider::kProviderTypeAny);
        Stage stage(UserInterfaceIdiom::Phone, picker);
        ASSERT_EQ(picker->tableView()->numberOfRowsInSection(0), 1);
        // The entry is kept so that its state can be read after the log-in has failed.
        auto entry = std::dynamic_pointer_cast<MPWebDAVStorage>(picker->configurableAccountProvidersOfType(MPAccountProvider::kProviderTypeAny).at(0));
        ASSERT_TRUE(tapRow(stage, *picker->tableView(), 0));
        auto form = shownForm(entry);
        ASSERT_TRUE(form);
        fillForm(stage, *form, "Home files", c.password, apache->url("/"));
        ASSERT_TRUE(tapView(stage, form->logInButton()->customView()));
        // The log-in ends: the form is usable again, still on screen.
        ASSERT_TRUE(spinUntil([&] { return form->isEditingEnabled(); }, kDeadline));
        stage.settle();
        // The opposite of the successful log-in: the form stays, the progress footer is gone, and
        // the entry is not configured but still in the middle of its configuration.
        EXPECT_TRUE(form->view()->window());
        EXPECT_EQ(form->tableView()->tableFooterView(), nullptr);
        EXPECT_FALSE(entry->isConfigured());
        EXPECT_TRUE(entry->configurationStarted()) << "the form can try again";
        // Neither the saved list nor the registry may hold anything, or the refused account would
        // turn up at the next launch.
        EXPECT_TRUE(MPWebDAVStorage::favouriteCloudStorages().empty());
        EXPECT_TRUE(accounts().empty());
        if (c.message) {
            // Ends the test when there is no alert, since the following lines read from it.
            ASSERT_TRUE(entry->alertController());
            EXPECT_EQ(entry->alertController()->title(), localized("cCannotAddAccount"));
            EXPECT_EQ(entry->alertController()->message(), localized(*c.message));
            // The alert is answered with its first action before the form's own close button is
            // tapped.
            entry->alertController()->choose(entry->alertController()->actions().front());
            stage.settle();
        } else {
            EXPECT_FALSE(entry->alertController());
        }
        // Closing the form is what ends the configuration; the refusal alone did not.
        ASSERT_TRUE(tapView(stage, form->closeButton()->customView()));
        EXPECT_FALSE(entry->configurationStarted());
        // As in the long test, a clean state for a further case, with SetUp last because the
        // framework's own TearDown is still to come.
        TearDown();
        SetUp();
    }
}

} // namespace webdav_window_test
